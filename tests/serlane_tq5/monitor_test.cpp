// Monitors over the 16G macro model: polarity and bit order, PLL lock, the three converters, the
// die temperature from the group's shared sensors, process corners, the DPM report and the lane
// supplies the firmware reports.
#include <cstring>

#include "tq5_fixture.h"

namespace serlane_tq5_test::monitor {
namespace {

// The first two addresses are used as they stand, while the 0x4000 ones have to go through LaneReg
// with a lane number before they name a register of that lane.
constexpr std::uint32_t kCsCsr58 = 0x0074, kTempRd = 0x01E6, kDsTxCsr2 = 0x4004, kDsRxCsr10 = 0x4094;

class Tq5Monitor : public Tq5Test {
  protected:
    void SetUp() override {
        Tq5Test::SetUp();
        // Macro 4 is brought up as well because the temperature tests, and the report that prints
        // a temperature, use its sensors although ctx names macro 5.
        PinsUp(4);
        PinsUp(5);
        ctx = Ctx(5);
    }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

TEST_F(Tq5Monitor, PolarityAndBitOrderByDirection) {
    struct Case {
        SERDES_DIRECTION_E dir;
        bool bit_order;
        std::uint32_t addr;
        std::uint16_t bit;
    };
    const Case cases[] = {
        {SERDES_DIRECTION_TX, false, kDsTxCsr2, 1u << 8},
        {SERDES_DIRECTION_RX, false, kDsRxCsr10, 1u << 8},
        {SERDES_DIRECTION_TX, true, kDsTxCsr2, 1u << 9},
        {SERDES_DIRECTION_RX, true, kDsRxCsr10, 1u << 9},
    };
    for (const Case &c : cases) {
        // The sum tells the four cases apart in a failure message: 16644, 16788, 16900 and 17044
        // in decimal.
        SCOPED_TRACE(c.addr + c.bit);
        const std::uint32_t addr = LaneReg(c.addr, 3);
        // The cases share two registers and are not reset between rounds, so the bit order cases
        // start with the polarity bit already set. Comparing with the earlier value therefore also
        // proves that writing bit 9 keeps bit 8 and the rest of the register.
        const std::uint16_t before = Macro(5).peek(addr);
        u32 got = 7;
        if (c.bit_order) {
            // Starts at a value the setter was not given, so a getter that returns 0 without
            // storing anything is caught by the check on got.
            SERDES_BITORDER_E order = SERDES_BITORDER_END;
            ASSERT_EQ(tavsd_set_bitorder_tq5r2(&ctx, 3, c.dir, SERDES_BITORDER_MSB), 0u);
            ASSERT_EQ(tavsd_get_bitorder_tq5r2(&ctx, 3, c.dir, &order), 0u);
            got = order;
        } else {
            ASSERT_EQ(tavsd_set_pn_change_tq5r2(&ctx, 3, c.dir, 5), 0u);  // any non-zero enable is 1
            ASSERT_EQ(tavsd_get_pn_change_tq5r2(&ctx, 3, c.dir, &got), 0u);
        }
        EXPECT_EQ(got, 1u);
        EXPECT_EQ(Macro(5).peek(addr), before | c.bit);
    }
    // Both directions at once is no direction: refused without an access or a line.
    Macro(5).clear_log();
    // Both logs still hold what the loop above caused, so they are emptied before the refusals are
    // checked for silence.
    hk::clear_log();
    u32 v = 0;
    SERDES_BITORDER_E order = SERDES_BITORDER_LSB;
    EXPECT_EQ(tavsd_set_pn_change_tq5r2(&ctx, 3, SERDES_DIRECTION_TX_RX, 1), 1u);
    EXPECT_EQ(tavsd_get_pn_change_tq5r2(&ctx, 3, SERDES_DIRECTION_TX_RX, &v), 1u);
    EXPECT_EQ(tavsd_set_bitorder_tq5r2(&ctx, 3, SERDES_DIRECTION_TX_RX, SERDES_BITORDER_MSB), 1u);
    EXPECT_EQ(tavsd_get_bitorder_tq5r2(&ctx, 3, SERDES_DIRECTION_TX_RX, &order), 1u);
    EXPECT_TRUE(Macro(5).log().empty());
    EXPECT_EQ(hk::log_text(), "");
}

TEST_F(Tq5Monitor, CdrFreezeAndPllLock) {
    ASSERT_EQ(tavsd_set_cdr_freeze_en_tq5r2(&ctx, 2, 1), 0u);
    EXPECT_EQ(Macro(5).peek(LaneReg(kDsRxCsr10, 2)) & 0x8u, 0x8u);
    // Starts as the opposite of the expected answer, so UNLOCK can only come from the call. The
    // PLL 1 check below works the same way, since status then holds UNLOCK.
    TAVIX_PLL_STATUS_TYPE_E status = TAVIX_PLL_LOCK;
    EXPECT_EQ(tavsd_status_get_tq5r2(&ctx, 0, &status), 0u);
    EXPECT_EQ(status, TAVIX_PLL_UNLOCK);
    Macro(5).set_pll_locked(1, true);
    EXPECT_EQ(tavsd_status_get_tq5r2(&ctx, 1, &status), 0u);
    EXPECT_EQ(status, TAVIX_PLL_LOCK);
}

TEST_F(Tq5Monitor, ConvertersAverageTheirInputAndRefuseWhatTheyCannotScale) {
    struct Case {
        const char *what;
        sim::Serdes16Adc adc;
        TAVIX_ADC_PARA_S para;
        std::uint16_t input;
        u32 status;
        u16 code;
        const char *line;
    };
    // The scaled codes fit 512 x 800 / 1024 = 400 and 256 x 1000 / 512 = 500, the divisor doubling
    // as the fourth value goes from 1 to 2. The raw case hands its input back unchanged, whatever
    // the 800 beside it. The last two cases differ only in the factor and must both be refused
    // with status 4.
    const Case cases[] = {
        {"scaled", sim::Serdes16Adc::kSs, {0, 9, 1, 2, 800, 3, 0}, 512, 0, 400, nullptr},
        {"raw", sim::Serdes16Adc::kCs, {1, 9, 0, 0, 800, 2, 1}, 1234, 0, 1234, nullptr},
        {"lane", sim::Serdes16Adc::kDs, {2, 9, 0, 1, 1000, 1, 0}, 256, 0, 500, nullptr},
        {"decm 4", sim::Serdes16Adc::kSs, {0, 0, 0, 4, 800, 1, 0}, 512, 4, 0, "(decm_factor > 3)"},
        {"decm 8", sim::Serdes16Adc::kSs, {0, 0, 0, 8, 800, 1, 0}, 512, 4, 0, "(decm_factor > 3)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Macro(5).set_adc_code(c.adc, 2, c.input);
        // The table is const and the converters take a pointer they may write through, so each
        // round works on its own copy, which is inspected after the call.
        TAVIX_ADC_PARA_S para = c.para;
        // A preset no case expects. The refused factors expect 0 here, so that refusal still
        // stores a code, unlike the one without an average at the end of the test.
        u16 code = 0xFFFF;
        hk::clear_log();
        u32 ret = c.adc == sim::Serdes16Adc::kCs   ? tavsd_cs_get_adc_data_tq5r2(&ctx, &para, &code)
                  : c.adc == sim::Serdes16Adc::kSs ? tavsd_ss_get_adc_data_tq5r2(&ctx, &para, &code)
                                                   : tavsd_ds_get_adc_data_tq5r2(&ctx, 2, &para, &code);
        EXPECT_EQ(ret, c.status);
        EXPECT_EQ(code, c.code);
        // Checked for the refused cases too: adc_freq must hold the converter's own number even
        // when the call returns 4.
        EXPECT_EQ(para.adc_freq, c.adc == sim::Serdes16Adc::kCs ? 1 : c.adc == sim::Serdes16Adc::kSs ? 0 : 2);
        if (c.line != nullptr) {
            EXPECT_TRUE(LogHas(c.line)) << hk::log_text();
        }
    }
    // No average to take: nothing is touched.
    TAVIX_ADC_PARA_S none = {0, 0, 0, 0, 800, 0, 0};
    // This refusal returns 1 and must leave the caller's value alone, so 77 has to survive.
    u16 code = 77;
    Macro(5).clear_log();
    EXPECT_EQ(tavsd_ss_get_adc_data_tq5r2(&ctx, &none, &code), 1u);
    EXPECT_EQ(code, 77);
    EXPECT_TRUE(Macro(5).log().empty());
}

// Macro 5 reads its temperature from macro 4's shared sensors.
TEST_F(Tq5Monitor, TemperatureFromTheFollowedSensorMacro) {
    int32 t = 99;
    ASSERT_EQ(tavsd_get_temperature_tq5r2(&ctx, &t), 0u);
    EXPECT_EQ(t, 25);
    // The values in this test fit TEMPRD / 2 - 273 in whole numbers: 596 gives 298 - 273 = 25, 546
    // gives 0, and 467 gives 233 - 273 = -40, the same as 466.
    EXPECT_EQ(Macro(4).peek(kTempRd), 596);
    Macro(4).set_die_temperature(-40);
    ASSERT_EQ(tavsd_get_temperature_tq5r2(&ctx, &t), 0u);
    EXPECT_EQ(t, -40);
    // With fine tuning on, TEMPRD is read as it stands.
    Macro(4).poke(kCsCsr58, 1u << 14);
    for (const auto &[temprd, celsius] : {std::pair{466, -40}, std::pair{467, -40}, std::pair{546, 0}}) {
        Macro(4).poke(kTempRd, static_cast<std::uint16_t>(temprd));
        ASSERT_EQ(tavsd_get_temperature_tq5r2(&ctx, &t), 0u);
        EXPECT_EQ(t, celsius) << temprd;
    }
}

TEST_F(Tq5Monitor, ProcessCornerFromTheMacrosOwnDetector) {
    struct Case {
        u32 mos_type;
        std::uint16_t p, n;
        int32 temperature;
        int32 corner;
    };
    // Each division drops its fraction before the next step, and the expected values depend on it.
    // Type 0 is (261 + 342) / 2 = 301, where exact fractions would end at 302. Type 1 is (-233 -
    // 360) / 2 = -296 instead of -297.
    const Case cases[] = {
        // ((100 x 450 - 42200 + 45 x 25) / 15 + (100 x 400 - 36200 + 40 x 25) / 14) / 2
        {0, 450, 400, 25, (3925 / 15 + 4800 / 14) / 2},
        // ((100 x 600 - 63220 - 52 x 10) / 16 + (100 x 500 - 55360 - 41 x 10) / 16) / 2, toward zero
        {1, 600, 500, -10, (-3740 / 16 + -5770 / 16) / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mos_type);
        // The codes go to macro 5 itself, not to the macro that supplies its temperature. The
        // temperature is an argument of the call below, so no sensor setting is needed here.
        Macro(5).set_mos_codes(c.mos_type, c.p, c.n);
        int32 corner = 0;
        ASSERT_EQ(tavsd_get_mos_corner_sw_tq5r2(&ctx, c.mos_type, c.temperature, &corner), 0u);
        EXPECT_EQ(corner, c.corner);
        EXPECT_EQ(Macro(5).peek(0x0052) & 0xC000u, 0u);  // MOSDETEN, MOSDETMOSTYPESEL back to 0
    }
}

TEST_F(Tq5Monitor, DpmReportOfAPoweredDownAndARunningMacro) {
    char buf[256] = {};
    u32 off = 0;
    EXPECT_EQ(tavsd_get_dpm_info_tq5r2(&ctx, buf, sizeof(buf), &off), 0u);
    EXPECT_STREQ(buf, " Macro 05 is power down\n");
    // Raised pins alone still give the power down text above; the full report is expected once PLL
    // 0 has power.
    ASSERT_EQ(tavsd_set_pll_power_up_tq5r2(&ctx, 0), 0u);
    // The running report prints a corner for both types, so both pairs of codes are set. Corners
    // are printed in hundredths: 301 appears as 3.01 and -195 as -1.95.
    Macro(5).set_mos_codes(0, 450, 400);
    Macro(5).set_mos_codes(1, 600, 500);
    // Taken back to 0 so that the second report is counted from the start of buf; the length check
    // below relies on it.
    off = 0;
    EXPECT_EQ(tavsd_get_dpm_info_tq5r2(&ctx, buf, sizeof(buf), &off), 0u);
    // type 0: (261 + 342) / 2 = 301; type 1 at 25 C: (-1920 / 16 + -4335 / 16) / 2 = (-120 - 270) / 2
    EXPECT_STREQ(buf, "\n Macro 05 temperature[25] (cmosCorner 3.01, type 0) (cmosCorner -1.95, type 1) ");
    EXPECT_EQ(off, std::strlen(buf));
    // A sink too small ends the report with 1.
    char small[20] = {};
    off = 0;
    EXPECT_EQ(tavsd_get_dpm_info_tq5r2(&ctx, small, sizeof(small), &off), 1u);
}

TEST_F(Tq5Monitor, SuppliesAsTheRunningFirmwareReportsThem) {
    // The order matters: the firmware is loaded first, then the MCU is released, and the supplies
    // are read only once the model says the firmware runs.
    ASSERT_EQ(tavsd_load_firmware_tq5r2(&ctx, 1), 0u);
    ASSERT_EQ(tavsd_release_mcu_tq5r2(&ctx), 0u);
    ASSERT_TRUE(Macro(5).firmware_running());
    u16 hvcc = 0, lvcc = 0;
    EXPECT_EQ(tavsd_get_hvcc_lvcc_tq5r2(&ctx, 2, &hvcc, &lvcc), 0u);
    EXPECT_EQ(hvcc, 1200);
    EXPECT_EQ(lvcc, 900);
    // Lane 2's words start at 0x1FCFC + 56 = 0x1FD34, 28 bytes being the step per lane. 1200 is
    // 0x04B0, which a register read returns with its bytes swapped as 0xB004.
    EXPECT_EQ(Macro(5).peek(0x1FCFC + 28 * 2), 0xB004);  // big-endian in MCU RAM
    Macro(5).set_supply_mv(2, 1100, 850);
    // Cleared so that 850 must come from the next call. hvcc needs no clearing: it still holds
    // 1200, which differs from the 1100 expected later.
    lvcc = 0;
    EXPECT_EQ(tavsd_get_hvcc_lvcc_tq5r2(&ctx, 2, nullptr, &lvcc), 0u);
    EXPECT_EQ(lvcc, 850);
    EXPECT_EQ(tavsd_get_hvcc_lvcc_tq5r2(&ctx, 2, &hvcc, nullptr), 0u);
    EXPECT_EQ(hvcc, 1100);
}

// A null out pointer drops only its value: both words are still read and a failed read of either
// one is still reported (the failed access 0x24 through the raw read, step 3).
TEST_F(Tq5Monitor, SuppliesReadBothWordsWhateverOutPointersAreGiven) {
    // For lane 2 these are 0x1FD34 and 0x1FD36, two neighbouring 16-bit words.
    const std::uint32_t high = 0x1FCFC + 28 * 2, low = high + 2;
    struct Case {
        const char *what;
        bool want_high, want_low;
        std::uint32_t failing;  // 0: none
        u32 status;
    };
    // No firmware is started in this test, so only statuses and accesses are compared, not
    // voltages. A failed read gives 0x243, the access error 0x24 shifted up one hex digit with
    // step 3 in the low one.
    const Case cases[] = {
        {"high only", true, false, 0, 0},
        {"low only", false, true, 0, 0},
        {"neither", false, false, 0, 0},
        {"high dropped, its read fails", false, true, high, 0x243},
        {"low dropped, its read fails", true, false, low, 0x243},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaultyAccess faulty;
        // Only reads of the one chosen word in macro 5 fail. The lambda refers to c, so faulty is
        // built anew in each round and used within it.
        faulty.fail(
            [&](bool is_write, u32 macro, u32 reg) { return !is_write && macro == 5 && reg == c.failing; });
        CHIP_SERDES_INFO_ALL_S fctx = faulty.Ctx(5);
        Macro(5).clear_log();
        u16 hvcc = 0, lvcc = 0;
        EXPECT_EQ(
            tavsd_get_hvcc_lvcc_tq5r2(&fctx, 2, c.want_high ? &hvcc : nullptr, c.want_low ? &lvcc : nullptr),
            c.status);
        std::vector<std::uint32_t> reads;
        for (const hwbus::Access &a : Macro(5).log()) {
            if (!a.is_write) {
                reads.push_back(static_cast<std::uint32_t>(a.addr));
            }
        }
        std::vector<std::uint32_t> expected;
        // A refused read never reaches the macro's log, so it is left out of the expected list.
        // With the high word failing, the low word at 0x1FD36 must still be read, which shows that
        // the first failure does not end the call early.
        for (std::uint32_t addr : {high, low}) {
            if (addr != c.failing) {
                expected.push_back(addr);
            }
        }
        EXPECT_EQ(reads, expected);
    }
}

}  // namespace
}  // namespace serlane_tq5_test::monitor
