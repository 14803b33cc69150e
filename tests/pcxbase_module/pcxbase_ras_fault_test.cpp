// The RAS unmask thread when a chip's enable read fails. The register layer cannot fail a read of a
// mapped chip on its own, and the running module has no unmapped chip: the read fails only for a
// chip past env_chips, the thread walks no further than env_chips (read-only, checked at load), and
// a window that cannot be mapped fails the load. A bus read cannot fail either (a refused read is an
// external abort; all ones passes the check). So this binary is linked with the AP MG read wrapped
// (--wrap): an interceptor that fails the read of one chip's AP MG 0x10 and otherwise falls through.
#include <atomic>
#include <cstdint>
#include <string>

#include "pcxbase_ras_fixture.h"

// The module parameter; the fixture sets it to the chips it maps.
extern "C" {
unsigned int env_chips = 2;
}

namespace {

std::atomic<int> g_failing_chip{-1};

}  // namespace

extern "C" int __real_zorv_pcie_ap_mg_reg_rd(u32 chip_id, u32 offset, u32 *val);
extern "C" int __wrap_zorv_pcie_ap_mg_reg_rd(u32 chip_id, u32 offset, u32 *val);
extern "C" int __wrap_zorv_pcie_ap_mg_reg_rd(u32 chip_id, u32 offset, u32 *val) {
    if (static_cast<int>(chip_id) == g_failing_chip.load() && offset == 0x10) {
        return -1;
    }
    return __real_zorv_pcie_ap_mg_reg_rd(chip_id, offset, val);
}

namespace {

using namespace pcxbase_ras;

class PcxbaseRasFault : public PcxbaseRasFixture {
  protected:
    PcxbaseRasFault() : PcxbaseRasFixture(2) {}
    void TearDown() override {
        g_failing_chip = -1;
        PcxbaseRasFixture::TearDown();
    }
    // Reads of chip's AP MG 0x10 in its access log.
    std::size_t enable_reads(unsigned chip) {
        std::size_t n = 0;
        for (const hwbus::Access &a : log(chip)) {
            n += !a.is_write && a.addr == sim::pcie_chip_base(chip) + kApNfe ? 1 : 0;
        }
        return n;
    }
    static std::size_t count(const std::string &text) {
        std::string all = hk::log_text();
        std::size_t n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
            ++n;
        }
        return n;
    }
};

TEST_F(PcxbaseRasFault, AFailingChip0ReadSkipsChip1ButNotThePortChecks) {
    g_failing_chip = 0;
    soc.pcie(1).poke(kApNfe, 0xFFFFF);  // chip 1's two enables are off
    soc.pcie(1).poke(kNfeMask1, 0x5);   // chip 1 port 24's group (position 4) is masked
    ASSERT_EQ(pcie_ras_check_chip_info_init(0, 1), 0);
    ASSERT_EQ(pcie_ras_check_chip_info_init(1, 1), 0);
    ASSERT_EQ(pcie_ras_check_port_info_init(24, 1), 0);
    ASSERT_EQ(pcie_ras_int_unmask_thread_init(), 0);  // passes at 0, 1000, 2000 ... ms
    sleep_until_ms(3500);

    // Four passes: each logged chip 0's failure and left chip 1's enables unread and unchanged.
    EXPECT_EQ(count("[ERROR]: pcie_ap_ras_check_cs: "), 4u) << hk::log_text();
    EXPECT_EQ(count(": chip_id:0 read unf_ena failed\n"), 4u);
    EXPECT_EQ(count("chip_id:1"), 0u);
    EXPECT_EQ(enable_reads(1), 0u);
    EXPECT_EQ(soc.pcie(1).peek(kApNfe), 0xFFFFFu);
    // The port checks ran in the same passes: the group was unmasked in the third.
    EXPECT_EQ(soc.pcie(1).peek(kNfeMask1), 0u);
    EXPECT_EQ(count(": port:24 ,nfe_mask_1 umask val:0x0\n"), 1u);

    // Once chip 0 reads again, chip 1 is examined and its enables come back in its third pass.
    g_failing_chip = -1;
    sleep_until_ms(5500);
    EXPECT_EQ(enable_reads(1), 2u);
    EXPECT_EQ(soc.pcie(1).peek(kApNfe), 0xFFFFFu);
    sleep_until_ms(6500);
    EXPECT_EQ(soc.pcie(1).peek(kApNfe), 0x3FFFFFu);
    EXPECT_EQ(count("chip_id:0 read unf_ena failed"), 4u);
}

}  // namespace
