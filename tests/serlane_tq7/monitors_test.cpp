// Lane status, monitors and the load-time sync of the 30G class over the macro model: temperature,
// ADC engine, supplies, process corners, top state, PLL clock and lock, the small lane controls,
// the key-register report, and the saved state a reload rebuilds from brought-up hardware.
#include <cstring>
#include <string>

#include "tq7_bringup_fixture.h"

namespace {

using namespace serlane_tq7_test;

constexpr std::uint32_t kCsCsr8 = 0x0010;  // PLL0PWRDB [15]
constexpr std::uint32_t kTempRd = 0x01E6;  // TEMPRD [9:0]
inline std::uint32_t LaneApi12(unsigned lane) {
    return 0x1FFDA - 36 * lane;
}

class Tq7MonitorTest : public Tq7Test {
  protected:
    void SetUp() override {
        Tq7Test::SetUp();
        ReleaseGlobalReset(1);
        ctx = Ctx(1, 2);
        Macro(1).clear_log();
    }
    std::string Text(u32 (*report)(CTX_S *, char *, u32, u32 *), u32 *status, u32 len = 4096) {
        std::string buf(len, '\0');
        u32 offset = 0;
        *status = report(&ctx, buf.data(), len, &offset);
        return buf.substr(0, offset);
    }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

TEST_F(Tq7MonitorTest, TemperatureCodeTruncatesTowardZero) {
    Macro(1).poke(kCsCsr58, 0x4000);  // background fine-tune running: the code is read as it is
    for (const auto &[code, celsius] : {std::pair{466, -40}, {467, -40}, {465, -40}, {464, -41}, {626, 40}}) {
        SCOPED_TRACE(code);
        Macro(1).poke(kTempRd, static_cast<std::uint16_t>(code));
        int32 t = 99;
        ASSERT_EQ(tavsd_get_temperature_tq7(&ctx, &t), 0u);
        EXPECT_EQ(t, celsius);
    }
    EXPECT_TRUE(Writes(1).empty());
    // Without it the measurement task runs on the clock slice.
    Macro(1).poke(kCsCsr58, 0);
    Macro(1).set_temperature(-12);
    int32 t = 99;
    ASSERT_EQ(tavsd_get_temperature_tq7(&ctx, &t), 0u);
    EXPECT_EQ(t, -12);
    EXPECT_EQ(Macro(1).peek(kTempRd), (-12 + 40) * 2 + 466);
    EXPECT_EQ(tavsd_get_temperature_tq7(&ctx, nullptr), 0u);
}

TEST_F(Tq7MonitorTest, AdcEngineRefusesBeforeTouchingTheAdcAndScalesTheAverage) {
    u16 out = 0xBEEF;
    TAVIX_ADC_PARA_S para{2, 6, 1, 2, 800, 0, 0};
    EXPECT_EQ(tavsd_ds_get_adc_data(&ctx, 2, &para, &out), 1u);
    para.avg_time = 1;
    para.decm_factor = 4;
    EXPECT_EQ(tavsd_ds_get_adc_data(&ctx, 2, &para, &out), 5u);
    EXPECT_TRUE(LogHas("Serdes para err tavsd_get_adc_data_tq7 "));
    EXPECT_TRUE(Macro(1).log().empty());
    EXPECT_EQ(out, 0xBEEF);
    // HVCC of 800 mV reaches the ADC halved: code 512 of 1024 steps, 400 of a scaled 800.
    sim::Serdes30AdcInputs in;
    in.hvcc_mv = 800;
    Macro(1).set_adc_inputs(in);
    for (const auto &[reg, field, value] : {std::tuple{DSCLK_CSR7r, TQ7_DSTOPLVLATBOUTENf, 1u},
                                            {DSCLK_CSR7r, TQ7_DSTOPATBCTRLf, 2u},
                                            {DS_TX_CSR16r, TQ7_TXDRVREGATBCTRLf, 5u},
                                            {DS_TX_CSR16r, TQ7_TXTOPATBCTRLf, 1u}}) {
        ASSERT_EQ(tavsd_write_reg(&ctx, 2, reg, field, value), 0u);
    }
    para.decm_factor = 2;
    para.avg_time = 3;
    ASSERT_EQ(tavsd_ds_get_adc_data(&ctx, 2, &para, &out), 0u);
    EXPECT_EQ(out, 400);
    para.return_type = 1;
    ASSERT_EQ(tavsd_ds_get_adc_data(&ctx, 2, &para, &out), 0u);
    EXPECT_EQ(out, 512);
    // The ADC is left powered down and held in reset.
    EXPECT_EQ((Macro(1).peek(0x410A + 512 * 2) >> 14) & 1, 0);
    EXPECT_EQ(Macro(1).peek(0x410C + 512 * 2) >> 15, 0);
}

TEST_F(Tq7MonitorTest, SuppliesAreRoutedMeasuredAndReleased) {
    sim::Serdes30AdcInputs in;
    in.hvcc_mv = 900;
    in.lvcc_mv = 800;
    Macro(1).set_adc_inputs(in);
    u16 hvcc = 0;
    u16 lvcc = 0;
    ASSERT_EQ(tavsd_get_hvcc_lvcc_tq7(&ctx, 2, &hvcc, &lvcc), 0u);
    EXPECT_EQ(hvcc, 900);                                    // 450 mV: code 576, 450 scaled, doubled
    EXPECT_EQ(lvcc, 798);                                    // 720 mV: code 921, 719 scaled, times 10 / 9
    EXPECT_EQ(Macro(1).peek(0x410E + 512 * 2) & 0xF800, 0);  // test bus released
    EXPECT_EQ(tavsd_get_hvcc_lvcc_tq7(&ctx, 2, nullptr, &lvcc), 0u);
}

TEST_F(Tq7MonitorTest, TopStateMapsTheFirmwareCodes) {
    struct Case {
        std::uint16_t code;
        u32 status;
        TAVIX_DS_TOP_FSM_E state;
    };
    for (const Case &c : {Case{0, 0, TAVIX_DS_TOP_FSM_CALIB_INIT}, Case{6, 0, TAVIX_DS_TOP_FSM_DFE_PAUSE},
                          Case{7, 0, TAVIX_DS_TOP_FSM_DPM_FSM}, Case{8, 0, TAVIX_DS_TOP_FSM_DPM_FSM},
                          Case{9, 0, TAVIX_DS_TOP_FSM_RX_TRAINING}, Case{10, 0, TAVIX_DS_TOP_FSM_DONE},
                          Case{11, 2, TAVIX_DS_TOP_FSM_END}}) {
        SCOPED_TRACE(c.code);
        Macro(1).poke(LaneApi12(2), static_cast<std::uint16_t>(c.code << 8));
        TAVIX_DS_TOP_FSM_E st = TAVIX_DS_TOP_FSM_END;
        EXPECT_EQ(tavsd_get_ds_top_status_tq7(&ctx, 2, &st), c.status);
        EXPECT_EQ(st, c.state);
    }
}

TEST_F(Tq7MonitorTest, PllClockAndLockOfAPllThatIsDownOrUnlocked) {
    u32 khz = 1234;
    Macro(1).poke(kCsCsr8, 0);
    hk::clear_log();
    EXPECT_EQ(tavsd_get_cs_clk_freq_tq7(&ctx, 0, 100000, 156250, &khz), 5u);
    EXPECT_EQ(khz, 0u);
    EXPECT_TRUE(
        LogMatches("\\[tavsd_get_cs_clk_freq_tq7\\]\\[\\d+\\], macro_id1 pll_id0 has been power down\n"));
    Macro(1).poke(kCsCsr8, 0x8000);
    khz = 1234;
    EXPECT_EQ(tavsd_get_cs_clk_freq_tq7(&ctx, 0, 100000, 156250, &khz), 6u);
    EXPECT_EQ(khz, 1234u);
    EXPECT_TRUE(LogHas("macro_id1 pll_id0 is out lock\n"));
    EXPECT_EQ(tavsd_get_cs_clk_freq_tq7(&ctx, 0, 100000, 156250, nullptr), 1u);
    // pll_id other than 0 is PLL1, both for the lock state and the clock.
    TAVIX_PLL_STATUS_TYPE_E st = TAVIX_PLL_LOCK;
    Macro(1).clear_log();
    ASSERT_EQ(tavsd_get_pll_status_tq7(&ctx, 7, &st), 0u);
    EXPECT_EQ(st, TAVIX_PLL_UNLOCK);
    ASSERT_EQ(Macro(1).log().size(), 1u);
    EXPECT_EQ(Macro(1).log()[0].addr, 0x000Au);  // CS_CSR5
}

TEST_F(Tq7MonitorTest, DirectionBeyondRxIsRefusedWithoutAnAccess) {
    u32 v = 0;
    SERDES_BITORDER_E bo = SERDES_BITORDER_LSB;
    hk::clear_log();
    EXPECT_EQ(tavsd_set_pn_change_tq7(&ctx, 2, SERDES_DIRECTION_TX_RX, 1), 1u);
    EXPECT_EQ(tavsd_get_pn_change_tq7(&ctx, 2, SERDES_DIRECTION_TX_RX, &v), 1u);
    EXPECT_EQ(tavsd_set_bitorder_tq7(&ctx, 2, SERDES_DIRECTION_TX_RX, SERDES_BITORDER_MSB), 1u);
    EXPECT_EQ(tavsd_get_bitorder_tq7(&ctx, 2, SERDES_DIRECTION_END, &bo), 1u);
    EXPECT_TRUE(Macro(1).log().empty());
    EXPECT_TRUE(LogHas("direction > 1\r\n"));
    // RX polarity and bit order are bits 8 and 9 of DS_RX_CSR12.
    ASSERT_EQ(tavsd_set_pn_change_tq7(&ctx, 2, SERDES_DIRECTION_RX, 1), 0u);
    ASSERT_EQ(tavsd_set_bitorder_tq7(&ctx, 2, SERDES_DIRECTION_RX, SERDES_BITORDER_MSB), 0u);
    EXPECT_EQ((Macro(1).peek(0x4098 + 1024) >> 8) & 3, 3);
    ASSERT_EQ(tavsd_get_bitorder_tq7(&ctx, 2, SERDES_DIRECTION_RX, &bo), 0u);
    EXPECT_EQ(bo, SERDES_BITORDER_MSB);
}

TEST_F(Tq7MonitorTest, DpmInfoOfAMacroWithBothPllsDown) {
    Macro(1).poke(kCsCsr8, 0);
    Macro(1).poke(0x0022, 0);  // CS_CSR17: PLL1PWRDB
    u32 status = 1;
    EXPECT_EQ(Text(tavsd_get_dpm_info_tq7, &status), " macro01 is power down\n");
    EXPECT_EQ(status, 0u);
}

TEST_F(Tq7MonitorTest, KeyReportPrintsOnlyForTheKeyType) {
    for (u32 type : {0u, 1u, 3u}) {
        std::string buf(256, 'x');
        u32 off = 0;
        Macro(1).clear_log();
        EXPECT_EQ(tavsd_get_key_info_tq7(&ctx, 2, (type << 30) | 25781250, buf.data(), 256, &off), 0u);
        EXPECT_EQ(off, 0u);
        EXPECT_TRUE(Macro(1).log().empty());
    }
    // The key type with no room: every read is made, nothing is appended.
    std::string buf(16, 'x');
    u32 off = 16;
    Macro(1).clear_log();
    (void)tavsd_get_key_info_tq7(&ctx, 2, (2u << 30) | 25781250, buf.data(), 16, &off);
    EXPECT_EQ(off, 16u);
    EXPECT_EQ(buf, std::string(16, 'x'));
    EXPECT_FALSE(Macro(1).log().empty());
}

// Process corners on the shared-sensor macro 3 after its bring-up, at a measured 25 degrees.
TEST_F(Tq7BringupTest, DpmInfoReportsBothCornersOfTheSharedSensorMacro) {
    ASSERT_EQ(chip0_serdes_clock_init(0, 3, nullptr), 0u);
    ASSERT_EQ(chip0_serdes_par_init(0, 4, g_tavix_serdes_init_value[0]), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(3);
    Macro(3).poke(kCsCsr58, static_cast<std::uint16_t>(Macro(3).peek(kCsCsr58) & ~0x4000));
    std::string buf(4096, '\0');
    u32 off = 0;
    ASSERT_EQ(tavsd_get_dpm_info_tq7(&ctx, buf.data(), 4096, &off), 0u) << hk::log_text();
    EXPECT_EQ(buf.substr(0, off),
              " macro03 cs_p = 0.08, cs_n = 0.07, cs_c = 0.07, temp = 25\n"
              " macro03 ss_p = -0.11, ss_n = 0.42, ss_c = 0.15, temp = 25\n");
    // The background fine-tune runs again afterwards.
    EXPECT_EQ(Macro(3).peek(kCsCsr58) & 0x4000, 0x4000);
    // Sums past 65535 wrap before the subtraction: PMOS code 700 gives (7389 - 44000) / 15.
    sim::Serdes30AdcInputs in;
    in.cs_pmos_mv = 547;
    Macro(3).set_adc_inputs(in);
    off = 0;
    ASSERT_EQ(tavsd_get_cs_mos_corner_sw_tq7(&ctx, buf.data(), 4096, &off), 0u);
    EXPECT_EQ(buf.substr(0, off).rfind(" macro03 cs_p = -24.40, ", 0), 0u) << buf.substr(0, off);
}

// A corner line ends at the first piece that does not fit: a shorter piece after it would fit the
// room left and be glued to the cut line.
TEST_F(Tq7BringupTest, CornerLinesEndAtAFailedPrint) {
    ASSERT_EQ(chip0_serdes_clock_init(0, 3, nullptr), 0u);
    ASSERT_EQ(chip0_serdes_par_init(0, 4, g_tavix_serdes_init_value[0]), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(3);
    using Report = u32 (*)(CTX_S *, char *, u32, u32 *);
    struct Case {
        const char *name;
        Report report;
        const char *kept;  // the room ends 6 characters after it, inside ", xx_n = "
    };
    const Case cases[] = {
        {"clock slice", tavsd_get_cs_mos_corner_sw_tq7, " macro03 cs_p = 0.08"},
        {"shared sensors", tavsd_get_ss_mos_corner_sw_tq7, " macro03 ss_p = -0.11"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const u32 len = static_cast<u32>(std::strlen(c.kept)) + 6;
        std::string buf(len, 'x');
        u32 off = 0;
        EXPECT_EQ(c.report(&ctx, buf.data(), len, &off), 1u);
        EXPECT_EQ(buf.substr(0, off), c.kept);
    }
}

// Module exit and load over brought-up hardware: the sync rebuilds plans and TX FIR from it. The
// product rows go in order, so macro 2's lanes 8 to 11 (PLL0, plan 10 named for both PLLs) follow
// lanes 4 to 7 (PLL1, plan 12) and must leave PLL1 on plan 12.
TEST_F(Tq7BringupTest, ReloadRecoversPlansAndTxFirFromTheHardware) {
    ASSERT_EQ(ClockInit(), 0u);
    TAVIX_API_SERDES_INIT_S *rows = g_tavix_serdes_init_value[0];
    ASSERT_EQ(chip0_serdes_par_init(0, 4, rows), 0u) << hk::log_text();
    ASSERT_EQ(chip0_serdes_par_init(0, 8, rows + 4), 0u) << hk::log_text();
    ASSERT_EQ(chip0_serdes_par_init(0, 16, rows + 12), 0u) << hk::log_text();
    (void)chip0_serdes_software_uninit(0);
    ASSERT_EQ(chip0_serdes_software_init(0, 0, nullptr, 0), 0u);
    struct Expect {
        u32 macro, pll0, pll1;
    };
    for (const Expect &e : {Expect{3, 11, 12}, Expect{2, 10, 12}, Expect{1, 5, 0}, Expect{0, 5, 0}}) {
        SCOPED_TRACE(e.macro);
        EXPECT_EQ(Saved(e.macro, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), e.pll0);
        EXPECT_EQ(Saved(e.macro, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1), e.pll1);
    }
    for (u32 lane = 0; lane < 28; ++lane) {
        SCOPED_TRACE(lane);
        const u32 macro = lane < 4 ? 3 : lane < 12 ? 2 : lane < 20 ? 1 : 0;
        const u32 ds = lane < 4 ? lane : lane < 12 ? lane - 4 : (lane - 12) % 8;
        EXPECT_EQ(Saved(macro, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, ds), lane < 8 ? 12u : lane < 12 ? 10u : 5u);
        TAVIX_SAVE_DATA_U fir{};
        ASSERT_EQ(
            g_chip0_serdes_info.save_process_ptr(0, macro, TAVIX_READ, TAVIX_SAVE_TYPE_DS_TX_PARA, ds, &fir),
            0u);
        const bool qolx8 = lane >= 8 && lane < 12;
        EXPECT_EQ(fir.tx_fir.fir_pre1, qolx8 ? 0 : -10);
        EXPECT_EQ(fir.tx_fir.fir_main, qolx8 ? 63u : 53u);
    }
    // Each running PLL's divider words are those of the plan saved for it.
    for (u32 macro = 0; macro < 4; ++macro) {
        for (u32 pll = 0; pll < 2; ++pll) {
            const u32 plan = Saved(macro, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, pll);
            if (plan == 0) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "macro " << macro << " pll " << pll << " plan " << plan);
            const PllDividers want = PlanDividers(plan);
            EXPECT_EQ(HardwareDividers(macro, pll), want);
        }
    }
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(2);
    u32 khz = 0;
    ASSERT_EQ(tavsd_get_cs_clk_freq_tq7(&ctx, 1, 100000, 156250, &khz), 0u);
    EXPECT_EQ(khz, 12890625u);
}

}  // namespace
