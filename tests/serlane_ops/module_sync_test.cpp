// The load-time sync runs inside module load: with no model filling the sync slot, every chip's walk
// stops at its first macro with the slot's empty-slot status, and the load still succeeds.
#include <gtest/gtest.h>

#include <regex>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

namespace {

TEST(ModuleSync, EachChipsSyncStopsAtTheFirstMacroWithoutFailingTheLoad) {
    sim::ArmSoc soc(sim::ChipVersion::Cs);
    hk::Kernel kernel(soc.bus(), PLATFORM_MODULE_DIR);
    ASSERT_EQ(kernel.insmod("ksafemem"), 0);
    hk::clear_log();
    ASSERT_EQ(kernel.insmod("serlane", "chipn=2"), 0);
    const std::string log = hk::log_text();
    const std::regex stop(
        "Serdes call null function tavix_cfg_func->tavsd_sync_from_hw! \r\n"
        "Serdes chk err chip0_serdes_software_sync_hw \\d+: ret ret 0xe\r\n"
        "Serdes chk err chip0_serdes_software_sync_all \\d+: chip0_serdes_software_sync_general\\(chip_id, "
        "3, "
        "REFCLK1FREQKHZ, REFCLK0FREQKHZ, TAVIX_USE_MODE_ETH\\) ret 0xe1\r\n");
    auto n = std::distance(std::sregex_iterator(log.begin(), log.end(), stop), std::sregex_iterator());
    EXPECT_EQ(n, 2) << log;
    EXPECT_EQ(kernel.rmmod("serlane"), 0);
    EXPECT_EQ(kernel.live_allocations(), 0u);
}

}  // namespace
