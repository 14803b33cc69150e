// Core-clock gather and rate-up of the 30G-class model: the fields they leave in the clock slice and
// the firmware's clock words.
#include "tq7_fixture.h"

namespace serlane_tq7_test {
namespace {

// Runs the core-clock functions against macro 0 and checks what they leave in its registers. The
// inputs, rate plans and reference clocks, go into the saved records through Save before a call,
// because the functions look them up there rather than take them as arguments. A test then
// compares the status and the fields read back through Field; where a call is refused it also
// checks that no register was written. Gather and rate-up meet in one config struct: gather fills
// it from pins and saved clocks, while the rate-up tests fill it by hand so that a case fully
// controls the choice.
class Tq7CoreClock : public Tq7Test {
  protected:
    void SetUp() override {
        Tq7Test::SetUp();
        ReleaseGlobalReset(0);
        ctx = Ctx(0);
    }
    // Starts from 0xFFFF, a value no test here expects, so a read that leaves v alone cannot pass
    // as a real result. The status check is EXPECT because gtest's ASSERT macros need a function
    // returning void.
    u32 Field(u32 id) {
        u32 v = 0xFFFF;
        EXPECT_EQ(tavsd_read_reg(&ctx, 0, 0, id, &v), 0u);
        return v;
    }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

struct RateUpCase {
    const char *name;
    u32 plan0, plan1;
    // With coreClkSelextPin 1 and coreClkSelEn 0, coreClkSelPin decides: 0 gives the life clock, 1
    // the word clock. With the two swapped, the faster clock wins.
    TAVIX_TOP_CORECLK_CFG_S cfg;
    // Expected fields. coreclk is the chosen clock in units of 10 kHz: a 312500 kHz word clock
    // gives 31250, while in life1 the 400000 kHz life clock beats it and gives select 0 and 40000.
    // freq0 and freq1 follow the plan of their PLL, not the reference clock: plan 1 gives 15000,
    // plan 9 gives 5000, plan 0 gives 0.
    u32 div, sel40b, sel32b, wordclk_sel, coreclk_sel, coreclk, freq0, freq1;
};

TEST_F(Tq7CoreClock, RateUpPicksTheFastestWordClockWithinTheLimit) {
    const RateUpCase cases[] = {
        // clang-format off
        // Both PLLs at 30G: PLL0 / 3 = 312500 kHz beats the 100000 kHz life clock.
        {.name = "e1_e1", .plan0 = 1, .plan1 = 1,
         .cfg = {.refclk0_khz = 100000, .refclk1_khz = 100000, .coreClkSelextPin = 0, .coreClkSelPin = 0, .lifeClk2DigSelPin = 0,
                 .coreClkSelEn = 1},
         .div = 2, .sel40b = 0, .sel32b = 0, .wordclk_sel = 1, .coreclk_sel = 1, .coreclk = 31250, .freq0 = 15000, .freq1 = 15000},
        // PLL0 / 1 = 156250 is taken first; PLL1 / 3 = 312500 beats it.
        {.name = "e9_e1", .plan0 = 9, .plan1 = 1,
         .cfg = {.refclk0_khz = 100000, .refclk1_khz = 100000, .coreClkSelextPin = 0, .coreClkSelPin = 0, .lifeClk2DigSelPin = 0,
                 .coreClkSelEn = 1},
         .div = 2, .sel40b = 1, .sel32b = 1, .wordclk_sel = 1, .coreclk_sel = 1, .coreclk = 31250, .freq0 = 5000, .freq1 = 15000},
        // The external select pin chooses the life clock although the word clock is faster.
        {.name = "selext_life", .plan0 = 1, .plan1 = 1,
         .cfg = {.refclk0_khz = 100000, .refclk1_khz = 100000, .coreClkSelextPin = 1, .coreClkSelPin = 0, .lifeClk2DigSelPin = 0,
                 .coreClkSelEn = 0},
         .div = 2, .sel40b = 0, .sel32b = 0, .wordclk_sel = 1, .coreclk_sel = 0, .coreclk = 10000, .freq0 = 15000, .freq1 = 15000},
        {.name = "selext_word", .plan0 = 1, .plan1 = 1,
         .cfg = {.refclk0_khz = 100000, .refclk1_khz = 100000, .coreClkSelextPin = 1, .coreClkSelPin = 1, .lifeClk2DigSelPin = 0,
                 .coreClkSelEn = 0},
         .div = 2, .sel40b = 0, .sel32b = 0, .wordclk_sel = 1, .coreclk_sel = 1, .coreclk = 31250, .freq0 = 15000, .freq1 = 15000},
        // The life clock of reference clock 1 is used when its pin says so.
        {.name = "life1", .plan0 = 1, .plan1 = 1,
         .cfg = {.refclk0_khz = 100000, .refclk1_khz = 400000, .coreClkSelextPin = 0, .coreClkSelPin = 0, .lifeClk2DigSelPin = 1,
                 .coreClkSelEn = 1},
         .div = 2, .sel40b = 0, .sel32b = 0, .wordclk_sel = 1, .coreclk_sel = 0, .coreclk = 40000, .freq0 = 15000, .freq1 = 15000},
        // No plan: no candidate, word clock 0, the life clock stays.
        {.name = "no_plan", .plan0 = 0, .plan1 = 0,
         .cfg = {.refclk0_khz = 100000, .refclk1_khz = 100000, .coreClkSelextPin = 0, .coreClkSelPin = 0, .lifeClk2DigSelPin = 0,
                 .coreClkSelEn = 1},
         .div = 0, .sel40b = 0, .sel32b = 0, .wordclk_sel = 0, .coreclk_sel = 0, .coreclk = 10000, .freq0 = 0, .freq1 = 0},
        // clang-format on
    };
    // The cases share one macro without a reset between them, so a field must be written even when
    // its new value is 0: no_plan expects a divider of 0 where life1 has just left 2.
    for (const RateUpCase &c : cases) {
        Save(0, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, c.plan0);
        Save(0, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, c.plan1);
        // A failed call ends the test here, since the field checks below would then compare values
        // left by the previous case.
        ASSERT_EQ(tavsd_coreclk_rate_up_tq7(&ctx, &c.cfg), 0u) << c.name;
        EXPECT_EQ(Field(TQ7_WORDCLK2DIGDIVf), c.div) << c.name;
        EXPECT_EQ(Field(TQ7_WORDCLK40BSELf), c.sel40b) << c.name;
        EXPECT_EQ(Field(TQ7_WORDCLK32BSELf), c.sel32b) << c.name;
        EXPECT_EQ(Field(TQ7_WORDCLKSELf), c.wordclk_sel) << c.name;
        EXPECT_EQ(Field(TQ7_LIFECLK2DIGDIVf), 0u) << c.name;
        EXPECT_EQ(Field(TQ7_CORECLKSELf), c.coreclk_sel) << c.name;
        EXPECT_EQ(Field(TQ7_CORECLK_FREQM100_APIf), c.coreclk) << c.name;
        EXPECT_EQ(Field(TQ7_REFCLK0_FREQM100_APIf), c.freq0) << c.name;
        EXPECT_EQ(Field(TQ7_REFCLK1_FREQM100_APIf), c.freq1) << c.name;
    }
}

TEST_F(Tq7CoreClock, PlanBeyondTheTableWritesNothing) {
    Save(0, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 1);
    // The plan count used as an id is one past the last plan. Slot 0 holds a valid plan, so a
    // function that wrote PLL0's part before checking slot 1 would show up in the write log.
    Save(0, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, CHIP0_SERDES_PLAN_NUM);
    TAVIX_TOP_CORECLK_CFG_S cfg{.refclk0_khz = 100000,
                                .refclk1_khz = 100000,
                                .coreClkSelextPin = 0,
                                .coreClkSelPin = 0,
                                .lifeClk2DigSelPin = 0,
                                .coreClkSelEn = 1};
    // Drops the accesses made by the setup, so that the write list covers the call alone.
    Macro(0).clear_log();
    EXPECT_EQ(tavsd_coreclk_rate_up_tq7(&ctx, &cfg), 4u);
    EXPECT_TRUE(Writes(0).empty());
    EXPECT_EQ(hk::log_text(), "");
}

TEST_F(Tq7CoreClock, GatherCopiesThePinsAndRefusesAMissingLifeClock) {
    u32 match = 0;
    CHIP_SERDES_INFO_ALL_S c = ctx;
    ASSERT_EQ(tavsd_set_top_set_uint32(&c, TAVIX_TOP_SET_CORE_CLK_SELEXT_PIN, 0, &match, 1), 0u);
    ASSERT_EQ(tavsd_set_top_set_uint32(&c, TAVIX_TOP_SET_CORE_CLK_SEL_PIN, 0, &match, 1), 0u);
    ASSERT_EQ(tavsd_set_top_set_uint32(&c, TAVIX_TOP_SET_LIFECLK2DIG_SEL_PIN, 0, &match, 1), 0u);
    Save(0, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0, 100000);
    // The life-clock pin selects reference clock 1, so a zero there must be refused although
    // reference clock 0 is valid.
    Save(0, TAVIX_SAVE_TYPE_REFCLK_KHZ, 1, 0);
    TAVIX_TOP_CORECLK_CFG_S cfg{};
    Macro(0).clear_log();
    EXPECT_EQ(tavsd_get_top_coreclk_cfg_tq7(&ctx, &cfg), 1u);
    EXPECT_TRUE(Writes(0).empty());
    EXPECT_EQ(hk::log_text(), "lifeClk2DigSelPin=1,refclk0_khz=100000,lifeClk2DigSelPin=1,refclk1_khz=0\n");

    // With the selected clock present the same call succeeds, and only now do the pins reach the
    // API fields.
    Save(0, TAVIX_SAVE_TYPE_REFCLK_KHZ, 1, 156250);
    EXPECT_EQ(tavsd_get_top_coreclk_cfg_tq7(&ctx, &cfg), 0u);
    EXPECT_EQ(cfg.refclk1_khz, 156250u);
    EXPECT_EQ(cfg.coreClkSelEn, 0u);
    EXPECT_EQ(Field(TQ7_CORE_CLK_SELEXT_PIN_APIf), 1u);
    EXPECT_EQ(Field(TQ7_CORE_CLK_SEL_PIN_APIf), 1u);
    EXPECT_EQ(Field(TQ7_LIFECLK2DIG_SEL_PIN_APIf), 1u);
    EXPECT_EQ(Field(TQ7_CORECLK_SEL_EN_APIf), 0u);
}

// Loading for calibration fills the same two words that rate-up fills from the plans, but with the
// saved clocks divided by 10: 156250 kHz becomes 15625.
TEST_F(Tq7CoreClock, CalibrationClockWordsAreTheReferenceClocksInTenKilohertz) {
    Save(0, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0, 156250);
    Save(0, TAVIX_SAVE_TYPE_REFCLK_KHZ, 1, 100000);
    EXPECT_EQ(tavsd_clk_firmware_set_tq7(&ctx, TAVIX_FIRMWARE_RAM_CALIB), 0u);
    EXPECT_EQ(Field(TQ7_REFCLK0_FREQM100_APIf), 15625u);
    EXPECT_EQ(Field(TQ7_REFCLK1_FREQM100_APIf), 10000u);
}

}  // namespace
}  // namespace serlane_tq7_test
