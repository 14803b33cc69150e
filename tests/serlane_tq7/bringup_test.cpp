// Four-step bring-up of the 30G-class macros over their models: clock-slice calibration by the
// calibration image, PLL lock, lane calibration, the saved plans and the adaptation image.
#include <atomic>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "faulty_access.h"
#include "tq7_bringup_fixture.h"

namespace {

using namespace serlane_tq7_test;

constexpr std::uint32_t kCsApiCsr10 = 0x1FFFA;  // CORECLK_FREQM100_API
constexpr std::uint32_t kCsCsr17 = 0x0022;      // PLL1PWRDB [15]

TEST_F(Tq7BringupTest, AllLanesOfChipZeroComeUpInFourSteps) {
    ASSERT_EQ(ClockInit(), 0u);
    ASSERT_EQ(ParInitAll(), 0u) << hk::log_text();
    struct Expect {
        u32 macro;
        u32 pll0, pll1;
        std::uint16_t coreclk;
    };
    for (const Expect &e : {Expect{3, 11, 12, 32226}, Expect{2, 10, 12, 31250}, Expect{1, 5, 0, 27083},
                            Expect{0, 5, 0, 27083}}) {
        SCOPED_TRACE(e.macro);
        EXPECT_EQ(Saved(e.macro, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), e.pll0);
        EXPECT_EQ(Saved(e.macro, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1), e.pll1);
        EXPECT_EQ(Saved(e.macro, TAVIX_SAVE_TYPE_FW_VERSION, 0), 6u);
        EXPECT_EQ(Macro(e.macro).peek(kCpCsr8) & 1u, 1u);  // MCURSTB: the adaptation image runs
        EXPECT_EQ(Macro(e.macro).firmware(), sim::Serdes30Firmware::Adapt);
        EXPECT_EQ(Macro(e.macro).peek(kCsApiCsr10), e.coreclk);
        EXPECT_TRUE(Macro(e.macro).pll_locked(0));
        EXPECT_EQ(Macro(e.macro).pll_locked(1), e.pll1 != 0);
        EXPECT_EQ((Macro(e.macro).peek(kCsCsr17) >> 15) & 1u, e.pll1 != 0 ? 1u : 0u);
    }
    for (u32 lane = 0; lane < 28; ++lane) {
        SCOPED_TRACE(lane);
        const u32 plan = lane < 8 ? 12 : lane < 12 ? 10 : 5;
        const u32 macro = lane < 4 ? 3 : lane < 12 ? 2 : lane < 20 ? 1 : 0;
        const u32 ds = lane < 4 ? lane : lane < 12 ? lane - 4 : (lane - 12) % 8;
        EXPECT_EQ(Saved(macro, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, ds), plan);
    }
    // Step-major: every macro finishes step 0 before any starts step 1.
    const std::string log = hk::log_text();
    const std::size_t last_step0 = log.rfind("bandgap_calib_en=");
    const std::size_t first_step2 = log.find("macro_initialized_flag=");
    ASSERT_NE(last_step0, std::string::npos);
    ASSERT_NE(first_step2, std::string::npos);
    EXPECT_LT(last_step0, first_step2);
}

TEST_F(Tq7BringupTest, OutOfBandReferenceClockFailsTheLockOfStepOne) {
    Macro(2).set_board_clocks(100000, 100000);
    ASSERT_EQ(ClockInit(), 0u);
    EXPECT_NE(ParInitAll(), 0u);
    EXPECT_TRUE(LogHas("\nmacro_id2 pll0 calib done but not lock !\n"));
    EXPECT_TRUE(LogHas(" chip0 macro2 par_init fail in step 1 ret: 0x212 \n")) << hk::log_text();
}

TEST_F(Tq7BringupTest, FrequencySearchMovesAtMostTwoHalfStepsTowardTheSmallerError) {
    ASSERT_EQ(ClockInit(), 0u);
    ASSERT_EQ(ParInitAll(), 0u);
    struct Case {
        std::vector<int> errors;  // positive: VCO above its ideal position (sign 1)
        u32 code;
        int freqcal_move;
        u32 half_bit;
    };
    const Case cases[] = {
        {{40, 30, 35}, 1, -1, 1},   {{40, 50}, 2, 0, 0},      {{-40, -30, -20}, 4, 1, 0},
        {{-40, -30, -35}, 3, 0, 1}, {{40, 30, 30}, 0, -1, 0},  // an equal error is no worse
    };
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const u32 f0 = (Macro(2).peek(0x0018) >> 5) & 0x1F;
        Macro(2).script_lld_errors(c.errors);
        ASSERT_EQ(tavsd_vco_hw_calib_adjust(&ctx, 0), 0u);
        EXPECT_EQ(Macro(2).peek(0x0020) & 7u, c.code);                        // PLL0SPARE
        EXPECT_EQ((Macro(2).peek(0x0018) >> 5) & 0x1F, f0 + c.freqcal_move);  // PLL0VCOFREQCAL
        EXPECT_EQ((Macro(2).peek(0x001A) >> 11) & 1, c.half_bit);             // PLL0VCODIVSPARE bit 1
        Macro(2).poke(0x0018, static_cast<std::uint16_t>((Macro(2).peek(0x0018) & ~0x03E0) | (f0 << 5)));
        Macro(2).poke(0x001A, 0);
    }
    hk::clear_log();
    EXPECT_EQ(tavsd_vco_hw_calib_adjust(&ctx, 2), 1u);
    EXPECT_TRUE(LogHas("(pll_id >= 2)\r\n"));
}

TEST_F(Tq7BringupTest, ReinitialisingBothPllsCalibratesTheLastOneByHardware) {
    ASSERT_EQ(ClockInit(), 0u);
    ASSERT_EQ(ParInitAll(), 0u);
    TAVIX_MACRO_INIT_S rec{};
    rec.macro_init_flag = 1;
    rec.macro_cs_init_flag = 1;
    rec.macro_initialized_flag = 1;
    const u32 plan_of[2] = {10, 12};
    for (u32 p = 0; p < 2; ++p) {
        const TAVIX_SERDES_PLAN_S &plan = g_chip0_serdes_info.chip_serdes_plan[plan_of[p]];
        rec.cs_info[p].serdes_rate_type = plan_of[p];
        rec.cs_info[p].refclk_khz = plan.info.refclk_khz;
        rec.cs_info[p].ref_clock_sel = TAVIX_REFCLK_1;
        rec.cs_info[p].cs_div_csr0 = plan.cs_cfg.cs_div_csr0;
        rec.cs_info[p].cs_div_csr1 = plan.cs_cfg.cs_div_csr1;
    }
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(2);
    hk::clear_log();
    ASSERT_EQ(tavsd_macro_step_init_tq7(&ctx, 0, &rec), 0u);
    EXPECT_EQ(Macro(2).peek(0x1FFEC), 0x3DEF);          // case 6: both VCOs, nothing else
    EXPECT_EQ(Macro(2).peek(0x0074) & 0x3FFF, 0x1000);  // the hardware calibration runs for PLL1 only
    EXPECT_EQ(Macro(2).peek(0x01E0) >> 4, 782);         // timers from 156250 kHz
    EXPECT_EQ(Macro(2).peek(0x01A4) >> 5 & 0x3FF, 782);
    EXPECT_EQ(Macro(2).peek(0x0062) >> 8 & 0x7F, 25);
    EXPECT_TRUE(LogHas("macro2 cs has been initialized\n"));
    ASSERT_EQ(tavsd_macro_step_init_tq7(&ctx, 1, &rec), 0u);
    EXPECT_EQ(Macro(2).peek(0x1FFEC), 0);
    EXPECT_TRUE(Macro(2).pll_locked(0));
    EXPECT_TRUE(Macro(2).pll_locked(1));
    EXPECT_EQ(Macro(2).firmware(), sim::Serdes30Firmware::Adapt);
    // Steps past the last do nothing.
    Macro(2).clear_log();
    EXPECT_EQ(tavsd_macro_step_init_tq7(&ctx, 4, &rec), 0u);
    EXPECT_EQ(tavsd_macro_step_init_tq7(&ctx, 9, &rec), 0u);
    EXPECT_TRUE(Macro(2).log().empty());
}

TEST_F(Tq7BringupTest, LanePowerDownAndUpRecalibratesTheLane) {
    ASSERT_EQ(ClockInit(), 0u);
    ASSERT_EQ(ParInitAll(), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(2);
    ASSERT_EQ(tavsd_set_ds_power_tq7(&ctx, 0, SERDES_POWER_DOWN), 0u);
    SERDES_POWER_TYPE_E power = SERDES_POWER_UP;
    ASSERT_EQ(tavsd_get_rx_power_tq7(&ctx, 0, &power), 0u);
    EXPECT_EQ(power, SERDES_POWER_DOWN);
    EXPECT_EQ(Macro(2).peek(DsclkCsr0(0)) >> 15, 1);  // the lane clock stays powered
    ASSERT_EQ(tavsd_set_ds_power_tq7(&ctx, 0, SERDES_POWER_UP), 0u);
    ASSERT_EQ(tavsd_get_rx_power_tq7(&ctx, 0, &power), 0u);
    EXPECT_EQ(power, SERDES_POWER_UP);
    EXPECT_EQ(Macro(2).peek(LaneApi0(0)) & 0x80, 0);  // the calibration request is cleared again
    Macro(2).clear_log();
    EXPECT_EQ(tavsd_set_ds_power_tq7(&ctx, 0, static_cast<SERDES_POWER_TYPE_E>(7)), 5u);
    EXPECT_TRUE(Macro(2).log().empty());
}

// The bring-up powers the macro at its pins and gives the clock slice a millisecond: a macro the
// tool powered up before comes up the same.
TEST_F(Tq7BringupTest, MacroPoweredUpBeforeComesUpOnItsOwn) {
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(2);
    ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u);
    ASSERT_EQ(chip0_serdes_clock_init(0, 2, nullptr), 0u);
    EXPECT_EQ(chip0_serdes_par_init(0, 8, &g_tavix_serdes_init_value[0][4]), 0u);
    EXPECT_EQ(Saved(2, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), 10u);
    EXPECT_EQ(Saved(2, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1), 12u);
    EXPECT_EQ(Macro(2).firmware(), sim::Serdes30Firmware::Adapt);
}

// Two chips brought up at once from two threads: each bring-up holds only its own chip's words
// and reaches only its own macros.
TEST_F(Tq7BringupTest, TwoChipsComeUpSideBySideFromTwoThreads) {
    ASSERT_EQ(chip0_serdes_software_init(1, 0, nullptr, 0), 0u);
    ASSERT_EQ(chip0_serdes_get_init_value(1, 0, CHIP0_SERDES_ALL_LANE_NUM, g_tavix_serdes_init_value[1]), 0u);
    u32 status[2] = {1, 1};
    auto bring_up = [&](u32 chip) {
        u32 ret = 0;
        for (u32 m = 0; m < 4; ++m) {
            ret |= chip0_serdes_clock_init(chip, m, nullptr);
        }
        status[chip] = ret | chip0_serdes_par_init(chip, 28, g_tavix_serdes_init_value[chip]);
    };
    std::thread a(bring_up, 0u);
    std::thread b(bring_up, 1u);
    {
        vclock::OutsideWait w;
        a.join();
        b.join();
    }
    EXPECT_EQ(status[0], 0u);
    EXPECT_EQ(status[1], 0u);
    for (u32 chip = 0; chip < 2; ++chip) {
        for (u32 m = 0; m < 4; ++m) {
            EXPECT_EQ(bank.macro(chip, m).firmware(), sim::Serdes30Firmware::Adapt) << chip << " " << m;
        }
    }
    (void)chip0_serdes_software_uninit(1);
}

TEST_F(Tq7BringupTest, RecordWithoutClockSliceOrLaneFlagsTouchesOnlyThePower) {
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(1);
    ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u);
    Macro(1).clear_log();
    TAVIX_MACRO_INIT_S rec{};
    rec.macro_init_flag = 1;
    ASSERT_EQ(tavsd_macro_step_init_tq7(&ctx, 0, &rec), 0u);
    EXPECT_FALSE(Writes(1).empty());             // a new macro is powered before the flag is looked at
    EXPECT_EQ(Macro(1).peek(0x1FFE6) >> 15, 0);  // no calibration asked
    Macro(1).clear_log();
    for (u32 step = 1; step < 4; ++step) {
        EXPECT_EQ(tavsd_macro_step_init_tq7(&ctx, step, &rec), 0u) << step;
    }
    EXPECT_TRUE(Macro(1).log().empty());
    hk::clear_log();
    EXPECT_EQ(tavsd_macro_step_init_tq7(&ctx, 2, nullptr), 1u);
    EXPECT_TRUE(LogHas("macro_serdes_use_info == NULL\r\n"));
}

TEST_F(Tq7BringupTest, UnrequestedLanesAreCalibratedWithTheLastRequestedLanesSettingsThenPoweredDown) {
    // Macro 3 (four lanes, the shared sensors) with lanes 0 and 2 only, and no adaptation image.
    TAVIX_API_SERDES_INIT_S rows[2] = {g_tavix_serdes_init_value[0][0], g_tavix_serdes_init_value[0][2]};
    rows[0].dpm_bypass_en = 1;
    rows[1].dpm_bypass_en = 1;
    rows[0].tx_pn_cross_en = 0;
    rows[1].tx_pn_cross_en = 1;
    // The load-time sync keeps lane 0's termination-floating flag (1 out of reset) as the
    // termination-calibrated item; cleared, this bring-up is the macro's first calibration.
    Save(3, TAVIX_SAVE_TYPE_RXTERMCAL, 0, 0);
    ASSERT_EQ(chip0_serdes_clock_init(0, 3, nullptr), 0u);
    ASSERT_EQ(chip0_serdes_par_init(0, 2, rows), 0u) << hk::log_text();
    for (u32 ds = 0; ds < 4; ++ds) {
        SCOPED_TRACE(ds);
        const bool requested = ds == 0 || ds == 2;
        EXPECT_EQ(Saved(3, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, ds), requested ? 12u : 0u);
        SERDES_POWER_TYPE_E power = SERDES_POWER_UP;
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(3);
        ASSERT_EQ(tavsd_get_rx_power_tq7(&ctx, ds, &power), 0u);
        EXPECT_EQ(power, requested ? SERDES_POWER_UP : SERDES_POWER_DOWN);
        // Lanes 1 and 3 took lane 2's settings: their transmitter polarity is swapped too.
        EXPECT_EQ((Macro(3).peek(0x4004 + 512 * ds) >> 8) & 1, ds == 0 ? 0 : 1);
    }
    EXPECT_EQ(Saved(3, TAVIX_SAVE_TYPE_DS_TX_PN, 2), 1u);
    EXPECT_TRUE(LogHas("bandgap_calib_en=1\r\n"));  // the shared-sensor macro's first calibration
    EXPECT_EQ(Macro(3).peek(kCpCsr8) & 1u, 0u);     // no adaptation image: the MCU stays held
    EXPECT_FALSE(LogHas("start load TAVIX_FIRMWARE_RAM_CTLE_DFE"));
}

TEST_F(Tq7BringupTest, ClockSliceTimersFollowTheReferenceClock) {
    ASSERT_EQ(ClockInit(), 0u);
    ASSERT_EQ(ParInitAll(), 0u);
    struct Case {
        u32 macro;
        std::uint16_t timer, prediv, coreclk;
    };
    // Macro 1: 100000 kHz, no shared sensors; macro 2: 156250 kHz.
    for (const Case &c : {Case{1, 501, 16, 10000}, Case{2, 782, 25, 15625}}) {
        SCOPED_TRACE(c.macro);
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(c.macro);
        ASSERT_EQ(tavsd_cs_set_time_value_tq7(&ctx), 0u);
        EXPECT_EQ(Macro(c.macro).peek(0x01E0), (c.timer << 4) | 3);  // MISC_CALIB_TIMER, divider 3
        EXPECT_EQ(Macro(c.macro).peek(0x01A4) & 0x7FFC, (c.timer << 5) | (3 << 2));  // CS_TIMER
        EXPECT_EQ((Macro(c.macro).peek(0x0062) >> 8) & 0x7F, c.prediv);
        EXPECT_EQ(Macro(c.macro).peek(0x1FFFA), c.coreclk);
        EXPECT_EQ((Macro(c.macro).peek(0x000C) >> 2) & 3, 0);  // LIFECLK2DIGDIV
    }
}

// The record the core builds for macro 2 from its product rows, taken from the class's step slot
// at step 0 (which then fails, so no step runs); the core has powered the macro up by then.
TAVIX_MACRO_INIT_S g_macro2_record;

u32 TakeRecord(CTX_S *, u32, TAVIX_MACRO_INIT_S *r) {
    g_macro2_record = *r;
    return 0xE;
}

// The first calibration's lane API set-up writes DS_POWER_MODE_API, the bypass list (case 1) and
// DS_CALIB_EN_API; a failure of either API write is reported after both, as step 2 of the set-up,
// while a failed bypass row ends the set-up at once (step 1), before the calibration request. The
// failing lane ends step 2 (step 8): no other lane's API words are written.
TEST_F(Tq7BringupTest, LaneApiSetUpReportsAFailedApiWriteAfterBoth) {
    TAVIX_CFG_FUN_REGISTER_S *table = tavsd_cfg_fun_ptr_get(TAVIX_SERDES_MODEL_TQ7BP_V200);
    const TAVIX_CFG_FUN_REGISTER_S real = *table;
    table->tavsd_macro_step_init = TakeRecord;
    (void)BringUpMacro2();
    *table = real;
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(2);
    ASSERT_EQ(tavsd_macro_step_init_tq7(&ctx, 0, &g_macro2_record), 0u) << hk::log_text();
    ASSERT_EQ(tavsd_macro_step_init_tq7(&ctx, 1, &g_macro2_record), 0u) << hk::log_text();
    const std::uint32_t csr0 = LaneApi0(0), csr2 = LaneApi0(0) + 4, csr3 = LaneApi0(0) + 6;
    struct Case {
        const char *what;
        bool fail_power_mode, fail_calib_en, fail_first_bypass_row;
        u32 status;
        std::uint16_t csr0, csr2, csr3;  // DSAPI_CSR0, 2 and 3 of lane 0 afterwards
    };
    // The failed access 0x24 through the field write (step 3), then the set-up's step and step 8.
    // Case 1 bypasses only bit 11 of DSAPI_CSR2 and bits 13, 12 and 9 of DSAPI_CSR3, and leaves
    // DSAPI_CSR3 bits 8:0 alone; DS_CALIB_EN_API is bit 7, DS_POWER_MODE_API bits 1:0.
    const Case cases[] = {
        {"power mode", true, false, false, 0x24328, 0x0080, 0x0800, 0x33FF},
        {"calibration request", false, true, false, 0x24328, 0x0003, 0x0800, 0x33FF},
        {"both", true, true, false, 0x24328, 0x0000, 0x0800, 0x33FF},
        {"first bypass row", false, false, true, 0x243118, 0x0003, 0xFFFF, 0xFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Macro(2).poke(csr0, 0);
        Macro(2).poke(csr2, 0xFFFF);
        Macro(2).poke(csr3, 0xFFFF);
        serlane_test::FaultyAccess faulty;
        unsigned csr0_writes = 0;
        unsigned csr2_writes = 0;
        faulty.fail([&](bool is_write, u32 macro, u32 reg) {
            if (!is_write || macro != 2) {
                return false;
            }
            if (reg == csr0) {
                const unsigned n = csr0_writes++;
                return (n == 0 && c.fail_power_mode) || (n == 1 && c.fail_calib_en);
            }
            return reg == csr2 && csr2_writes++ == 0 && c.fail_first_bypass_row;
        });
        Macro(2).clear_log();
        hk::clear_log();
        CHIP_SERDES_INFO_ALL_S fctx = faulty.Ctx(2);
        EXPECT_EQ(tavsd_macro_step_init_tq7(&fctx, 2, &g_macro2_record), c.status) << hk::log_text();
        EXPECT_EQ(Macro(2).peek(csr0), c.csr0);
        EXPECT_EQ(Macro(2).peek(csr2), c.csr2);
        EXPECT_EQ(Macro(2).peek(csr3), c.csr3);
        EXPECT_EQ(csr0_writes, c.fail_first_bypass_row ? 1u : 2u);
        for (const hwbus::Access &a : Macro(2).log()) {
            EXPECT_FALSE(a.is_write && a.addr >= LaneApi0(7) && a.addr < LaneApi0(0)) << std::hex << a.addr;
        }
    }
}

// Step 2's lane set-up names the failed call, with the caller's name, and its own step: a requested
// lane, a lane taking the last requested lane's settings (lanes 6 and 7 here), and a requested lane
// of a macro calibrated before. The first write fails of DS_RX_CSR0 (the lane configuration) or of
// DSAPI_CSR0 (the lane's API set-up, or the adaptation clear of a calibrated macro).
TEST_F(Tq7BringupTest, LaneSetUpFailureNamesItsCallAndStep) {
    TAVIX_CFG_FUN_REGISTER_S *table = tavsd_cfg_fun_ptr_get(TAVIX_SERDES_MODEL_TQ7BP_V200);
    const TAVIX_CFG_FUN_REGISTER_S real = *table;
    table->tavsd_macro_step_init = TakeRecord;
    (void)BringUpMacro2();
    *table = real;
    TAVIX_MACRO_INIT_S rec = g_macro2_record;
    rec.ds_info[6].serdes_rate_type = 0;
    rec.ds_info[7].serdes_rate_type = 0;
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(2);
    ASSERT_EQ(tavsd_macro_step_init_tq7(&ctx, 0, &rec), 0u) << hk::log_text();
    ASSERT_EQ(tavsd_macro_step_init_tq7(&ctx, 1, &rec), 0u) << hk::log_text();
    struct Case {
        u32 initialized;
        unsigned lane;
        bool rx_csr0;  // else DSAPI_CSR0
        u32 status;
        std::string log;
    };
    const std::string write =
        "Serdes chk err tavsd_write_reg_by_addr N: chip_info->chip_macro_info[macro_id]."
        "write_reg_ptr(chip_id, macro_id, reg_addr, value) ret 0x24\r\n";
    const std::string rxo =
        write +
        "Serdes chk err tavsd_ds_before_calib_rxoclk_tq7 N: ret ret 0x243\r\n"
        "Serdes chk err tavsd_ds_before_calib_tq7 N: ret ret 0x2432\r\n"
        "Serdes chk err tavsd_macro_cfg_before_ds_calib_tq7 N: tavsd_ds_before_calib_tq7(chip_info, "
        "ds_id, &macro_serdes_use_info->ds_info[";
    const std::string api =
        write +
        "Serdes chk err tavsd_ds_api_cfg_tq7 N: ret ret 0x243\r\n"
        "Serdes chk err tavsd_macro_cfg_before_ds_calib_tq7 N: tavsd_ds_api_cfg_tq7(chip_info, "
        "ds_id) ret 0x2432\r\n";
    const std::string clear = write +
                              "Serdes chk err tavsd_reset_ds_clr_adapt N: ret ret 0x243\r\n"
                              "Serdes chk err tavsd_macro_cfg_before_ds_calib_tq7 N: "
                              "tavsd_reset_ds_clr_adapt(chip_info, ds_id) ret 0x2431\r\n";
    const Case cases[] = {
        {0, 0, true, 0x243267, rxo + "ds_id]) ret 0x24326\r\n"},
        {0, 0, false, 0x24328, api},
        {0, 6, true, 0x24326A, rxo + "ds_index]) ret 0x24326\r\n"},
        {0, 6, false, 0x2432B, api},
        {1, 0, false, 0x24316, clear},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.initialized << " lane " << c.lane << " " << c.rx_csr0);
        rec.macro_initialized_flag = c.initialized;
        const std::uint32_t reg = c.rx_csr0 ? 0x4080 + 512 * c.lane : LaneApi0(c.lane);
        serlane_test::FaultyAccess faulty;
        unsigned writes = 0;
        faulty.fail([&](bool is_write, u32 macro, u32 r) {
            return is_write && macro == 2 && r == reg && writes++ == 0;
        });
        hk::clear_log();
        CHIP_SERDES_INFO_ALL_S fctx = faulty.Ctx(2);
        EXPECT_EQ(tavsd_macro_step_init_tq7(&fctx, 2, &rec), c.status);
        EXPECT_EQ(LogLinesOf("Serdes chk err"), c.log);
    }
}

// A first bring-up of macro 2's lanes 4 to 7 with only PLL1 requested: PLL0 comes up with PLL1's
// parameters and stays powered and locked, only PLL1's plan is recorded, the requested lanes have
// signal detection on (the values of its 16 fields) and the other four lanes, calibrated with them,
// have their transmitter and receiver powered down again.
TEST_F(Tq7BringupTest, FirstBringUpWithOnlyPllOneRequested) {
    std::vector<TAVIX_API_SERDES_INIT_S> rows(&g_tavix_serdes_init_value[0][4],
                                              &g_tavix_serdes_init_value[0][8]);
    for (TAVIX_API_SERDES_INIT_S &r : rows) {
        r.serdes_rate_type[0] = 0;
    }
    ASSERT_EQ(chip0_serdes_clock_init(0, 2, nullptr), 0u);
    ASSERT_EQ(chip0_serdes_par_init(0, 4, rows.data()), 0u) << hk::log_text();
    sim::Serdes30Macro &m = Macro(2);
    EXPECT_EQ(m.peek(0x0010) >> 15, 1u);  // PLL0PWRDB
    EXPECT_EQ(m.peek(0x0022) >> 15, 1u);  // PLL1PWRDB
    EXPECT_TRUE(m.pll_locked(0));
    EXPECT_TRUE(m.pll_locked(1));
    EXPECT_EQ(HardwareDividers(2, 0), PlanDividers(12));
    EXPECT_EQ(HardwareDividers(2, 1), PlanDividers(12));
    EXPECT_EQ(Saved(2, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), 0u);
    EXPECT_EQ(Saved(2, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1), 12u);
    struct Field {
        std::uint32_t reg, mask, value;
    };
    // (register of lane 0, bits written, their values)
    const Field sigdet[] = {
        {0x40CC, 0xF600,
         0x8000 | (3u << 13) | 0x0400 | 0x0200},    // PWRDB, CLKDIV 3, DLYSEL 0, CALPWRDB, CLKBUFEN
        {0x40CE, 0x3F00, (2u << 10) | (2u << 8)},   // VTHRES 2, HYST 2
        {0x40D0, 0x2F7F, 0x2000 | (6u << 8) | 1u},  // TXRXSTAT, WIN 6, PMAMODE/MANUAL/THRSELMAN 0, EN
        {0x40D2, 0x7000, 0},                        // THRCFGSEL 0
        {0x40D6, 0x07FF, 0x20},                     // THRS3 32
        {0x419C, 0x0010, 0x0010},                   // RXTXEEEEN
    };
    for (unsigned ds = 0; ds < 8; ++ds) {
        SCOPED_TRACE(ds);
        EXPECT_EQ(m.peek(DsclkCsr0(ds)) >> 15, 1u);  // DSPWRDB: the lane's clock
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(2);
        SERDES_POWER_TYPE_E tx = SERDES_POWER_DOWN, rx = SERDES_POWER_DOWN;
        ASSERT_EQ(tavsd_get_tx_power_tq7(&ctx, ds, &tx), 0u);
        ASSERT_EQ(tavsd_get_rx_power_tq7(&ctx, ds, &rx), 0u);
        EXPECT_EQ(tx, ds < 4 ? SERDES_POWER_UP : SERDES_POWER_DOWN);
        EXPECT_EQ(rx, ds < 4 ? SERDES_POWER_UP : SERDES_POWER_DOWN);
        if (ds < 4) {
            EXPECT_EQ(Saved(2, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, ds), 12u);
            for (const Field &f : sigdet) {
                EXPECT_EQ(m.peek(f.reg + 512 * ds) & f.mask, f.value) << std::hex << f.reg;
            }
        }
    }
}

// A first bring-up waits for each PLL's lock at most 200 polls 10 ms apart after the firmware's
// calibration. The lock delay runs from that calibration, the first poll follows it within a
// millisecond: a PLL locking 1990 ms after it is seen at the last poll, one locking at 2000 ms is not.
struct LockCase {
    const char *name;
    u32 pll;
    vclock::Nanos delay;
    bool locks;
};
// The test's name carries the case, not its bytes (padding and a pointer among them).
void PrintTo(const LockCase &c, std::ostream *os) {
    *os << c.name;
}

class Tq7PllLockBudget : public Tq7BringupTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(Tq7PllLockBudget, SlowPllLockInsideOrOutsideTheBudget) {
    const LockCase &c = GetParam();
    const u32 plan[2] = {10, 12};  // macro 2's plans
    Macro(2).set_pll_lock_delay(c.pll, c.delay);
    const u32 status = BringUpMacro2();
    EXPECT_EQ(status == 0, c.locks) << hk::log_text();
    const std::string not_locked = "\nmacro_id2 pll" + std::to_string(c.pll) + " calib done but not lock !\n";
    EXPECT_EQ(LogHas(not_locked), !c.locks);
    EXPECT_EQ(Saved(2, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, c.pll), c.locks ? plan[c.pll] : 0u);
}

INSTANTIATE_TEST_SUITE_P(Budget, Tq7PllLockBudget,
                         ::testing::Values(LockCase{"Pll0LocksAtTheLastPoll", 0, 1990 * vclock::kMs, true},
                                           LockCase{"Pll0LocksTooLate", 0, 2000 * vclock::kMs, false},
                                           LockCase{"Pll1LocksAtTheLastPoll", 1, 1990 * vclock::kMs, true},
                                           LockCase{"Pll1LocksTooLate", 1, 2000 * vclock::kMs, false}),
                         [](const ::testing::TestParamInfo<LockCase> &p) {
                             return std::string(p.param.name);
                         });

}  // namespace
