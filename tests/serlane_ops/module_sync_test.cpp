// The load-time sync runs inside module load: with both model classes filling their sync slots,
// every chip's walk reaches all eleven macros; on a SoC whose PLLs are all down each PLL is
// reported powered down, no plan is found, and the load succeeds.
#include <gtest/gtest.h>

#include <regex>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

namespace {

TEST(ModuleSync, EachChipsSyncWalksEveryMacroWithoutFailingTheLoad) {
    sim::ArmSoc soc(sim::ChipVersion::Cs);
    hk::Kernel kernel(soc.bus(), PLATFORM_MODULE_DIR);
    ASSERT_EQ(kernel.insmod("ksafemem"), 0);
    hk::clear_log();
    ASSERT_EQ(kernel.insmod("serlane", "chipn=2"), 0);
    const std::string log = hk::log_text();
    const std::regex down(
        "\\[tavsd_get_cs_clk_freq_tq[57]r?2?\\]\\[\\d+\\], macro_id(\\d+) pll_id[01] has been power down\n");
    auto n = std::distance(std::sregex_iterator(log.begin(), log.end(), down), std::sregex_iterator());
    EXPECT_EQ(n, 2 * 11 * 2) << log;  // two chips, eleven macros, two PLLs
    EXPECT_EQ(log.find("chip0_serdes_software_sync_all"), std::string::npos) << log;
    EXPECT_EQ(log.find("Serdes call null function"), std::string::npos) << log;
    EXPECT_EQ(kernel.rmmod("serlane"), 0);
    EXPECT_EQ(kernel.live_allocations(), 0u);
}

}  // namespace
