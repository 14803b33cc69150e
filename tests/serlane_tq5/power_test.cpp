// Power sequencing of the 16G-class model over the macro model: macro power-up, reset and
// power-down, PLL power, lane power and their orders, read-back and failure steps.
#include <vector>

#include "tq5_fixture.h"

namespace serlane_tq5_test::power {
namespace {

constexpr std::uint32_t kDsclkCsr30 = 0x413C;
constexpr std::uint32_t kDsclkCsr0 = 0x4100;
constexpr std::uint32_t kCsCsr8 = 0x0010;
constexpr std::uint32_t kCsCsr17 = 0x0022;
constexpr std::uint64_t kPwrdbPin = 0x2A14;
constexpr std::uint64_t kGrstbPin = 0x2A18;
constexpr std::uint64_t kLrstbPins = 0x2A20;

class Tq5Power : public Tq5Test {
  protected:
    // Lanes whose DSPWRDNB the writes set to `on`, in order.
    std::vector<unsigned> LanesSwitched(unsigned m, bool on) {
        std::vector<unsigned> lanes;
        std::vector<bool> seen(8, false);
        for (const auto &w : WritesOf(m)) {
            for (unsigned l = 0; l < 8; ++l) {
                if (w.first == LaneReg(kDsclkCsr30, l) && ((w.second & 0x8000) != 0) == on && !seen[l] &&
                    (Macro(m).peek(LaneReg(kDsclkCsr30, l)) & 0x8000) == (on ? 0x8000 : 0)) {
                    seen[l] = true;
                    lanes.push_back(l);
                }
            }
        }
        return lanes;
    }
    u32 PowerUp(unsigned m) {
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(m);
        return tavsd_set_macro_powerup_tq5r2(&ctx);
    }
};

// Lanes power up from the north boundary outward and down in the reverse order.
TEST_F(Tq5Power, MacroLaneOrdersOnEightAndFourLaneMacros) {
    struct Case {
        unsigned macro;
        std::vector<unsigned> up, down;
    };
    const Case cases[] = {
        {5, {4, 5, 6, 7, 3, 2, 1, 0}, {7, 6, 5, 4, 0, 1, 2, 3}},
        {4, {0, 1, 2, 3}, {3, 2, 1, 0}},
    };
    for (const Case &c : cases) {
        Macro(c.macro).clear_log();
        ASSERT_EQ(PowerUp(c.macro), 0u) << c.macro;
        EXPECT_EQ(LanesSwitched(c.macro, true), c.up) << c.macro;
        Macro(c.macro).clear_log();
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(c.macro);
        ASSERT_EQ(tavsd_macro_ds_powerdown_tq5r2(&ctx), 0u) << c.macro;
        EXPECT_EQ(LanesSwitched(c.macro, false), c.down) << c.macro;
    }
}

TEST_F(Tq5Power, MacroPowerUpReleasesThePinsAndPowersEveryLaneWithBleedersBackOn) {
    ASSERT_EQ(PowerUp(5), 0u);
    EXPECT_EQ(soc.cfg(0, 5).peek(kPwrdbPin), 1u);
    EXPECT_EQ(soc.cfg(0, 5).peek(kGrstbPin) & 1u, 1u);
    for (unsigned l = 0; l < 8; ++l) {
        EXPECT_EQ(Macro(5).peek(LaneReg(kDsclkCsr30, l)), 0xD000) << l;  // DSPWRDNB, RXTXPWRDNB, done
        EXPECT_EQ(Macro(5).peek(LaneReg(0x4106, l)), 0x0001) << l;       // DSCLKVREGBLEEDB
        EXPECT_EQ(Macro(5).peek(LaneReg(0x40D0, l)), 0x8000) << l;       // SSCDRREGBLEED
        EXPECT_EQ(Macro(5).peek(LaneReg(0x4046, l)), 0x0400) << l;       // TXDRVREGBLEEDB
    }
    EXPECT_EQ(Macro(5).peek(0x001C), 0x2020);  // PLL0 bleeders on, PLLs still off
    EXPECT_EQ(Macro(5).peek(kCsCsr8), 0x0000);
}

TEST_F(Tq5Power, MacroPowerDownPulsesEveryLaneResetAndEndsInGlobalReset) {
    ASSERT_EQ(PowerUp(4), 0u);
    soc.cfg(0, 4).poke(kLrstbPins, 0xF);  // every lane out of its reset
    Macro(4).set_lrstb_pins(0xF);
    std::vector<std::uint32_t> lrstb;
    soc.cfg(0, 4).on_write(kLrstbPins, [&lrstb, this](std::uint32_t v) {
        lrstb.push_back(v);
        Macro(4).set_lrstb_pins(v);
    });
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(4);
    EXPECT_EQ(tavsd_set_macro_powerdown_tq5r2(&ctx), 0u);
    soc.cfg(0, 4).on_write(kLrstbPins, nullptr);
    // Lane 3, 2, 1 and 0 each pulsed low and back.
    EXPECT_EQ(lrstb, (std::vector<std::uint32_t>{0x7, 0xF, 0xB, 0xF, 0xD, 0xF, 0xE, 0xF}));
    EXPECT_EQ(soc.cfg(0, 4).peek(kPwrdbPin), 0u);
    EXPECT_EQ(soc.cfg(0, 4).peek(kGrstbPin) & 1u, 0u);
}

TEST_F(Tq5Power, MacroResetLeavesBothPllsAndAllLanesPowered) {
    ASSERT_EQ(PowerUp(5), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    ASSERT_EQ(tavsd_set_pll_power_up_tq5r2(&ctx, 0), 0u);
    EXPECT_EQ(tavsd_macro_reset_tq5r2(&ctx), 0u);
    EXPECT_EQ(Macro(5).peek(kCsCsr8), 0x8000);
    EXPECT_EQ(Macro(5).peek(kCsCsr17), 0x8000);
    for (unsigned l = 0; l < 8; ++l) {
        EXPECT_EQ(Macro(5).peek(LaneReg(kDsclkCsr30, l)) & 0x8000, 0x8000) << l;
        EXPECT_EQ(Macro(5).peek(LaneReg(kDsclkCsr0, l)) & 0x0180, 0x0180) << l;  // both clock buffers
    }
}

TEST_F(Tq5Power, PllPowerUpOfARunningPll0TouchesNoLaneBuffer) {
    ASSERT_EQ(PowerUp(5), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    ASSERT_EQ(tavsd_set_pll_power_up_tq5r2(&ctx, 0), 0u);
    Macro(5).clear_log();
    EXPECT_EQ(tavsd_set_pll_power_up_tq5r2(&ctx, 0), 0u);
    EXPECT_TRUE(WritesOf(5).empty());
    // PLL1 down keeps PLL0's buffers.
    ASSERT_EQ(tavsd_set_pll_power_up_tq5r2(&ctx, 1), 0u);
    ASSERT_EQ(tavsd_set_pll_power_down_tq5r2(&ctx, 1), 0u);
    EXPECT_EQ(Macro(5).peek(kCsCsr8), 0x8000);
    EXPECT_EQ(Macro(5).peek(kCsCsr17), 0x0000);
    EXPECT_EQ(Macro(5).peek(LaneReg(kDsclkCsr0, 2)) & 0x0180, 0x0100);
}

TEST_F(Tq5Power, LanePowerSlotsAndTheirReadBack) {
    ASSERT_EQ(PowerUp(5), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    SERDES_POWER_TYPE_E got = SERDES_POWER_UP;
    EXPECT_EQ(tavsd_set_ds_power_tq5r2(&ctx, 2, SERDES_POWER_DOWN), 0u);
    EXPECT_EQ(tavsd_get_ds_power_tq5r2(&ctx, 2, &got), 0u);
    EXPECT_EQ(got, SERDES_POWER_DOWN);
    // The receiver bit stays 1, yet a lane that is down reads as down.
    EXPECT_EQ(Macro(5).peek(LaneReg(0x4080, 2)) & 0x8000, 0x8000);
    got = SERDES_POWER_UP;
    EXPECT_EQ(tavsd_get_rx_power_tq5r2(&ctx, 2, &got), 0u);
    EXPECT_EQ(got, SERDES_POWER_DOWN);
    EXPECT_EQ(tavsd_set_ds_power_tq5r2(&ctx, 2, SERDES_POWER_UP), 0u);
    EXPECT_EQ(tavsd_get_ds_power_tq5r2(&ctx, 2, &got), 0u);
    EXPECT_EQ(got, SERDES_POWER_UP);
    // Receiver and transmitter: reset asserted before power-down, released after power-up.
    EXPECT_EQ(tavsd_set_rx_power_tq5r2(&ctx, 2, SERDES_POWER_DOWN), 0u);
    EXPECT_EQ(Macro(5).peek(LaneReg(0x4094, 2)) & 0x8000, 0x0000);
    EXPECT_EQ(tavsd_get_rx_power_tq5r2(&ctx, 2, &got), 0u);
    EXPECT_EQ(got, SERDES_POWER_DOWN);
    EXPECT_EQ(tavsd_set_rx_power_tq5r2(&ctx, 2, SERDES_POWER_UP), 0u);
    EXPECT_EQ(Macro(5).peek(LaneReg(0x4094, 2)) & 0x8000, 0x8000);
    EXPECT_EQ(Macro(5).peek(LaneReg(0x40D0, 2)), 0x0000);  // its bleeder stays off
    EXPECT_EQ(tavsd_set_tx_power_tq5r2(&ctx, 2, SERDES_POWER_DOWN), 0u);
    EXPECT_EQ(tavsd_get_tx_power_tq5r2(&ctx, 2, &got), 0u);
    EXPECT_EQ(got, SERDES_POWER_DOWN);
    EXPECT_EQ(tavsd_set_tx_power_tq5r2(&ctx, 2, SERDES_POWER_UP), 0u);
    EXPECT_EQ(Macro(5).peek(LaneReg(0x4004, 2)) & 0x8000, 0x8000);
    EXPECT_EQ(tavsd_set_tx_reset_tq5r2(&ctx, 2, SERDES_RESET), 0u);
    EXPECT_EQ(Macro(5).peek(LaneReg(0x4004, 2)) & 0x8000, 0x0000);
    EXPECT_EQ(tavsd_set_rx_reset_tq5r2(&ctx, 2, SERDES_RESET), 0u);
    EXPECT_EQ(Macro(5).peek(LaneReg(0x4094, 2)) & 0x8000, 0x0000);
}

TEST_F(Tq5Power, LanePowerRefusesTypesAboveUpAndLeavesALaneThatIsAlreadyThere) {
    ASSERT_EQ(PowerUp(5), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    Macro(5).clear_log();
    for (auto slot : {tavsd_set_ds_power_tq5r2, tavsd_set_rx_power_tq5r2, tavsd_set_tx_power_tq5r2}) {
        EXPECT_EQ(slot(&ctx, 1, SERDES_POWER_DOWN_WITH_DSCLK), 1u);
    }
    EXPECT_TRUE(Macro(5).log().empty());
    EXPECT_TRUE(LogMatches("Serdes para err tavsd_set_ds_power_tq5r2 \\d+: power_type > SERDES_POWER_UP"));
    EXPECT_EQ(tavsd_set_ds_power_tq5r2(&ctx, 1, SERDES_POWER_UP), 0u);
    // PWRSEQMODE written with its read-back, then the power bit read.
    const std::uint32_t csr30 = LaneReg(kDsclkCsr30, 1);
    std::vector<std::pair<bool, std::uint32_t>> seen;
    for (const hwbus::Access &a : Macro(5).log()) {
        seen.emplace_back(a.is_write, static_cast<std::uint32_t>(a.addr));
    }
    EXPECT_EQ(seen, (std::vector<std::pair<bool, std::uint32_t>>{
                        {false, csr30}, {true, csr30}, {false, csr30}, {false, csr30}}));
}

// A sequencer that never finishes fails the step that waits for it.
TEST_F(Tq5Power, StuckOrSilentSequencersFailTheirSteps) {
    ASSERT_EQ(PowerUp(5), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    Macro(5).set_lane_sequencer_stuck(true);
    EXPECT_EQ(tavsd_set_ds_power_tq5r2(&ctx, 3, SERDES_POWER_DOWN), 0x13u);
    EXPECT_TRUE(LogHas("wait TX_PWRDN_DONE turn to 0x1 fail,real value 0x0!"));
    // The lane's sequence never ended, so the next one finds it busy.
    Macro(5).set_lane_sequencer_stuck(false);
    EXPECT_EQ(tavsd_set_ds_power_tq5r2(&ctx, 3, SERDES_POWER_UP), 0x12u);
    EXPECT_EQ(tavsd_macro_ds_powerdown_tq5r2(&ctx), 0x112u);  // lane 3 is a south lane
    Macro(4).set_cs_sequencer_silent(true);
    EXPECT_EQ(PowerUp(4), 0x15u);
}

}  // namespace
}  // namespace serlane_tq5_test::power
