// Chip 0 of the 30G-class test fixture with the clock selects the module load sets on a CS chip and
// the per-lane init values merged, ready for the four-step bring-up of macros 0 to 3.
#ifndef SERLANE_TQ7_BRINGUP_FIXTURE_H
#define SERLANE_TQ7_BRINGUP_FIXTURE_H

#include <ostream>

#include "chip0_lane_ops.h"
#include "tq7_fixture.h"

namespace serlane_tq7_test {

// A PLL's dividers: FBDIVS, FBDIVP, VCODIVKA, VCODIVNA, REFCLKDIV and HSCLKDIV.
struct PllDividers {
    u32 fbdivs, fbdivp, ka, na, refdiv, hsdiv;
    bool operator==(const PllDividers &) const = default;
};
inline void PrintTo(const PllDividers &d, std::ostream *os) {
    *os << "{S " << d.fbdivs << ", P " << d.fbdivp << ", KA " << d.ka << ", NA " << d.na << ", REFDIV "
        << d.refdiv << ", HSDIV " << d.hsdiv << "}";
}
// From a word in the layout of CS_CSR0 (S 3:0, P 8:4, KA 10:9, NA 12:11), the reference divider and a
// word in the layout of CS_CSR1 (HSCLKDIV 13:10).
inline PllDividers Dividers(u32 csr0, u32 refdiv, u32 csr1) {
    return {csr0 & 0xF, (csr0 >> 4) & 0x1F, (csr0 >> 9) & 3, (csr0 >> 11) & 3, refdiv, (csr1 >> 10) & 0xF};
}
// What a plan's divider words set: the reference divider is CS_CSR1 bits 6:5 of the plan.
inline PllDividers PlanDividers(u32 plan) {
    const TAVIX_SERDES_PLAN_S &p = g_chip0_serdes_plan[plan];
    return Dividers(p.cs_cfg.cs_div_csr0, (p.cs_cfg.cs_div_csr1 >> 5) & 3, p.cs_cfg.cs_div_csr1);
}

class Tq7BringupTest : public Tq7Test {
  protected:
    // PLL0 in CS_CSR0 (0x0) and CS_CSR1 (0x2, REFCLKDIV 6:5); PLL1 in CS_CSR3 (0x6, REFCLKDIV 14:13)
    // and CS_CSR4 (0x8).
    PllDividers HardwareDividers(unsigned macro, u32 pll) {
        if (pll == 0) {
            const u32 csr1 = Macro(macro).peek(0x2);
            return Dividers(Macro(macro).peek(0x0), (csr1 >> 5) & 3, csr1);
        }
        const u32 csr3 = Macro(macro).peek(0x6);
        return Dividers(csr3, (csr3 >> 13) & 3, Macro(macro).peek(0x8));
    }

    void SetUp() override {
        Tq7Test::SetUp();
        // As the module load does on a CS chip: the clock selects of macros 0 to 3.
        const u32 clk_sel_cs[4] = {0, 0, 1, 1};
        for (u32 m = 0; m < 4; ++m) {
            saved_clk_sel_[m] = g_chip0_serdes_reuse_cfg[m].clk_cfg[0].value;
            g_chip0_serdes_reuse_cfg[m].clk_cfg[0].value = clk_sel_cs[m];
        }
        ASSERT_EQ(chip0_serdes_get_init_value(0, 0, CHIP0_SERDES_ALL_LANE_NUM, g_tavix_serdes_init_value[0]),
                  0u);
        hk::clear_log();
    }

    void TearDown() override {
        for (u32 m = 0; m < 4; ++m) {
            g_chip0_serdes_reuse_cfg[m].clk_cfg[0].value = saved_clk_sel_[m];
        }
        Tq7Test::TearDown();
    }

    u32 ClockInit() {
        u32 ret = 0;
        for (u32 m = 0; m < 4; ++m) {
            ret |= chip0_serdes_clock_init(0, m, nullptr);
        }
        return ret;
    }
    // Product rows 0 to 27: the lanes of macros 3, 2, 1 and 0.
    u32 ParInitAll() { return chip0_serdes_par_init(0, 28, g_tavix_serdes_init_value[0]); }
    // Macro 2 alone: its eight lanes are product rows 4 to 11.
    u32 BringUpMacro2() {
        return chip0_serdes_clock_init(0, 2, nullptr) |
               chip0_serdes_par_init(0, 8, &g_tavix_serdes_init_value[0][4]);
    }

    u32 saved_clk_sel_[4] = {};
};

// Macro 2 brought up alone; the tests work on its lane 4 (physical lane 8).
class Tq7Macro2LaneTest : public Tq7BringupTest {
  protected:
    static constexpr unsigned kLane = 4;
    static std::uint32_t LaneReg(std::uint32_t lane0_addr) { return lane0_addr + 512 * kLane; }

    void SetUp() override {
        Tq7BringupTest::SetUp();
        ASSERT_EQ(BringUpMacro2(), 0u) << hk::log_text();
        ctx = Ctx(2, kLane);
        Macro(2).clear_log();
        hk::clear_log();
    }
    std::uint16_t Reg(std::uint32_t lane0_addr) { return Macro(2).peek(LaneReg(lane0_addr)); }

    CHIP_SERDES_INFO_ALL_S ctx{};
};

}  // namespace serlane_tq7_test

#endif
