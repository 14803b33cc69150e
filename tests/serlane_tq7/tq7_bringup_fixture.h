// Chip 0 of the 30G-class test fixture with the clock selects the module load sets on a CS chip and
// the per-lane init values merged, ready for the four-step bring-up of macros 0 to 3.
#ifndef SERLANE_TQ7_BRINGUP_FIXTURE_H
#define SERLANE_TQ7_BRINGUP_FIXTURE_H

#include "chip0_lane_ops.h"
#include "tq7_fixture.h"

namespace serlane_tq7_test {

class Tq7BringupTest : public Tq7Test {
  protected:
    void SetUp() override {
        Tq7Test::SetUp();
        // As the module load does on a CS chip: the clock selects of macros 0 to 3.
        const u32 clk_sel_cs[4] = {0, 0, 1, 1};
        for (u32 m = 0; m < 4; ++m) {
            saved_clk_sel_[m] = g_chip0_serdes_reuse_cfg[m].clk_cfg[0].value;
            g_chip0_serdes_reuse_cfg[m].clk_cfg[0].value = clk_sel_cs[m];
        }
        ASSERT_EQ(chip0_serdes_get_init_value(0, 0, CHIP0_SERDES_ALL_LANE_NUM, g_tavix_serdes_init_value[0]), 0u);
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
        return chip0_serdes_clock_init(0, 2, nullptr) | chip0_serdes_par_init(0, 8, &g_tavix_serdes_init_value[0][4]);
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
