// Lane parameters of the 16G-class model over the macro model: TX FIR, swing, CTLE, DFE, CDR,
// impedance, PLL clock, spread spectrum and the saved state taken from the hardware.
#include <cstring>
#include <vector>

#include "tq5_fixture.h"

namespace serlane_tq5_test {
namespace {

// Addresses as lane 0 has them, two apart: DS_TX_CSRn is 0x4000 + 2n and DS_RX_CSRn is 0x4080 +
// 2n, which puts TX CSR35 at 0x4046 and RX CSR41 at 0x40D2. LaneReg turns them into another lane's
// address; used bare they mean lane 0.
constexpr std::uint32_t kDsTxCsr0 = 0x4000, kDsTxCsr1 = 0x4002, kDsTxCsr2 = 0x4004, kDsTxCsr10 = 0x4014,
                        kDsTxCsr15 = 0x401E, kDsTxCsr35 = 0x4046, kDsRxCsr1 = 0x4082, kDsRxCsr5 = 0x408A,
                        kDsRxCsr6 = 0x408C, kDsRxCsr41 = 0x40D2;

// Fixture for the lane parameter tests on macro 5. Most tests set a parameter and peek at the raw
// register, or poke the register and read the parameter back, so the packing is checked against
// fixed bit positions and not just against the driver's own inverse.
class Tq5LanePara : public Tq5Test {
  protected:
    void SetUp() override {
        Tq5Test::SetUp();
        PinsUp(5);
        ctx = Ctx(5);
    }
    // Arguments run from the outermost pre-tap to the outermost post-tap; fields not named here
    // stay zero.
    TAVIX_TX_FIR_PARA_S Fir(s16 pre2, s16 pre1, u16 main, s16 post1, s16 post2) {
        TAVIX_TX_FIR_PARA_S f{};
        f.fir_pre2 = pre2;
        f.fir_pre1 = pre1;
        f.fir_main = main;
        f.fir_post1 = post1;
        f.fir_post2 = post2;
        return f;
    }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

// The check goes post1, post2, main, pre1, pre2 and stops at the first bad one; its position is
// the high digit and the setter adds the 1. With all five taps too large the answer is 0x11; with
// post1 put right it is 0x21, then 0x31 once post2 is right too.
TEST_F(Tq5LanePara, TxFirRangeChecksNameTheFirstTapOutOfRange) {
    struct Case {
        TAVIX_TX_FIR_PARA_S fir;
        u32 status;
    };
    const Case cases[] = {
        {Fir(0, -15, 63, 0, 0), 0},     {Fir(0, 15, 0, 0, 0), 0},      {Fir(0, -16, 0, 0, 0), 0x41},
        {Fir(0, 16, 0, 0, 0), 0x41},    {Fir(0, 0, 64, 0, 0), 0x31},   {Fir(16, 16, 64, 16, 16), 0x11},
        {Fir(16, 16, 64, 0, 16), 0x21}, {Fir(16, 16, 64, 0, 0), 0x31}, {Fir(16, 0, 0, 0, 0), 0x51},
    };
    for (const Case &c : cases) {
        Macro(5).clear_log();
        EXPECT_EQ(tavsd_set_tx_fir_tq5r2(&ctx, 1, TAVIX_SERDES_FIR_MODE_MANUAL, &c.fir), c.status);
        if (c.status != 0) {
            // The check comes before any register write, so a refused set leaves the lane's old
            // taps whole.
            EXPECT_TRUE(WritesOf(5).empty());
        }
    }
    EXPECT_TRUE(
        LogMatches("Serdes para err tavsd_set_tx_fir_input_check_tq5r2 \\d+: "
                   "\\(ds_pre_post->fir_pre1 > 15\\) \\|\\| \\(ds_pre_post->fir_pre1 < -15\\)"));
    EXPECT_TRUE(LogMatches(
        "Serdes chk err tavsd_set_tx_fir_tq5r2 \\d+: tavsd_set_tx_fir_input_check_tq5r2\\(ds_pre_post\\) "
        "ret 0x4"));
}

// Rate mode 0 has all taps, 1 only the outer ones, 2 and 3 none; negative taps are sign-magnitude.
TEST_F(Tq5LanePara, TxFirTapsByRateMode) {
    struct Case {
        u16 rate_mode;
        TAVIX_TX_FIR_PARA_S fir;
        u16 csr0, csr1, tap_pwr;
    };
    // In row one pre1 -3 is 0x10 | 3 = 0x13 and pre2 2 sits at bit 5, giving 0x0053; main 40 at
    // bit 10, post1 -6 as 0x16 at bit 5 and post2 1 give 0xA2C1. Taps the rate mode lacks are
    // written as 0, not refused. In row three both outer taps are asked as 0 and the last column
    // loses bits 0 and 3, while it stays 0xFF in row four, where the mode zeroes them.
    const Case cases[] = {
        {0, Fir(2, -3, 40, -6, 1), 0x0053, 0xA2C1, 0xFF},
        {1, Fir(2, -4, 40, -6, 1), 0x0040, 0xA001, 0xFF},
        {1, Fir(0, -4, 40, -6, 0), 0x0000, 0xA000, 0xF6},
        {3, Fir(2, -4, 40, -6, 1), 0x0000, 0xA000, 0xFF},
    };
    for (const Case &c : cases) {
        // The driver takes the rate mode from the lane's own register, at bit 10, so it has to be
        // in place before the set.
        Macro(5).poke(LaneReg(kDsTxCsr2, 1), static_cast<std::uint16_t>(c.rate_mode << 10));
        ASSERT_EQ(tavsd_set_tx_fir_tq5r2(&ctx, 1, TAVIX_SERDES_FIR_MODE_MANUAL, &c.fir), 0u) << c.rate_mode;
        // Only the low twelve bits are compared; the top four are not tap bits.
        EXPECT_EQ(Macro(5).peek(LaneReg(kDsTxCsr0, 1)) & 0x0FFF, c.csr0) << c.rate_mode;
        EXPECT_EQ(Macro(5).peek(LaneReg(kDsTxCsr1, 1)), c.csr1) << c.rate_mode;
        EXPECT_EQ(Macro(5).peek(LaneReg(kDsTxCsr10, 1)), c.tap_pwr) << c.rate_mode;
    }
    // Read back in rate mode 0: the taps decoded, the mode from TXTERMCALMODE.
    Macro(5).poke(LaneReg(kDsTxCsr2, 1), 0);
    TAVIX_TX_FIR_PARA_S in = Fir(2, -3, 40, -6, 1);
    ASSERT_EQ(tavsd_set_tx_fir_tq5r2(&ctx, 1, TAVIX_SERDES_FIR_MODE_MANUAL, &in), 0u);
    TAVIX_TX_FIR_PARA_S out{};
    // Starts as the mode the set call was given, so FULL_AUTO can only have come from the
    // hardware.
    TAVIX_SERDES_FIR_MODE_E mode = TAVIX_SERDES_FIR_MODE_MANUAL;
    EXPECT_EQ(tavsd_get_tx_fir_tq5r2(&ctx, 1, &mode, &out), 0u);
    EXPECT_EQ(mode, TAVIX_SERDES_FIR_MODE_FULL_AUTO);
    EXPECT_EQ(out.fir_pre2, 2);
    EXPECT_EQ(out.fir_pre1, -3);
    EXPECT_EQ(out.fir_main, 40);
    EXPECT_EQ(out.fir_post1, -6);
    EXPECT_EQ(out.fir_post2, 1);
}

TEST_F(Tq5LanePara, TxFirReadOfATrainedLaneComesFromTheTrainingFields) {
    Macro(5).poke(LaneReg(0x4060, 2), 0x6000);                             // PCIE_SAS_PIN_EN
    // The training word has its own packing, post1 at bit 11, main at bit 5 and pre1 at bit 0:
    // 0x9000 | 0x03C0 | 0x0003 = 0x93C3.
    Macro(5).poke(LaneReg(0x4038, 2), (0x12u << 11) | (30u << 5) | 0x03);  // post1 -2, main 30, pre1 3
    // Filled with 9s so that the zeros expected in pre2 and post2, which the training word does
    // not hold, prove that they were stored.
    TAVIX_TX_FIR_PARA_S out = Fir(9, 9, 9, 9, 9);
    TAVIX_SERDES_FIR_MODE_E mode = TAVIX_SERDES_FIR_MODE_FS_BASE_ON_32;
    EXPECT_EQ(tavsd_get_tx_fir_tq5r2(&ctx, 2, &mode, &out), 0u);
    EXPECT_EQ(mode, TAVIX_SERDES_FIR_MODE_FS_BASE_ON_32);
    EXPECT_EQ(out.fir_pre2, 0);
    EXPECT_EQ(out.fir_pre1, 3);
    EXPECT_EQ(out.fir_main, 30);
    EXPECT_EQ(out.fir_post1, -2);
    EXPECT_EQ(out.fir_post2, 0);
    EXPECT_EQ(tavsd_get_tx_fir_tq5r2(&ctx, 2, &mode, nullptr), 1u);
    EXPECT_TRUE(LogMatches("Serdes para err tavsd_get_tx_fir_tq5r2 \\d+: ds_pre_post == NULL"));
}

TEST_F(Tq5LanePara, TapMapThatNeverCompletesFailsAfterEveryTapIsWritten) {
    sim::Serdes16Timing slow;
    // The model now takes 1 ms to finish the tap map, well past the 50 polls of 2 us named in the
    // logged wait.
    slow.tap_map = vclock::kMs;
    Macro(5).set_timing(slow);
    TAVIX_TX_FIR_PARA_S fir = Fir(1, -2, 50, 3, -1);
    EXPECT_EQ(tavsd_set_tx_fir_tq5r2(&ctx, 3, TAVIX_SERDES_FIR_MODE_MANUAL, &fir), 0x15u);
    // The taps are already in the register when the wait gives up, and the failure does not take
    // them back: 50, 3 and -1 (0x11) are all there.
    EXPECT_EQ(Macro(5).peek(LaneReg(kDsTxCsr1, 3)), (50u << 10) | (3u << 5) | 0x11);
    EXPECT_TRUE(LogMatches(
        "tavsd_wait_reg_value\\(chip_info, ds_id, DS_TX_CSR26r, TQ5_TXTAPMAPDONEf, 1, LOOP_CNT_50, "
        "TIMEOUT_2US\\) ret 0x1"));
}

TEST_F(Tq5LanePara, SwingKeepsOnlyItsLevelOnReadBack) {
    // 0x5F carries two values: the low five bits, 31, are the level and go to bit 6 of CSR15; the
    // two bits above, 2, go to bit 8 of CSR35. The getter returns the first part only, so 0x5F
    // comes back as 31.
    EXPECT_EQ(tavsd_set_tx_swing_tq5r2(&ctx, 4, 0x5F), 0u);
    EXPECT_EQ(Macro(5).peek(LaneReg(kDsTxCsr35, 4)), 0x0200);
    EXPECT_EQ(Macro(5).peek(LaneReg(kDsTxCsr15, 4)), 31u << 6);
    u32 amp = 0;
    EXPECT_EQ(tavsd_get_tx_swing_tq5r2(&ctx, 4, &amp), 0u);
    EXPECT_EQ(amp, 31u);
    // Wider than its fields: cut.
    EXPECT_EQ(tavsd_set_tx_swing_tq5r2(&ctx, 4, 0x3FF), 0u);
    // The upper part of 0x3FF is 31, of which two bits fit: 3 at bit 8.
    EXPECT_EQ(Macro(5).peek(LaneReg(kDsTxCsr35, 4)), 0x0300);
}

TEST_F(Tq5LanePara, CtleParametersRoundTrip) {
    TAVIX_SERDES_CTLE_FIELD_S in{};
    in.CTLEACTGN1 = 1;
    in.CTLEACTGN2 = 2;
    in.CTLEACTGN3 = 3;
    in.CTLEACTGN4 = 4;
    in.CTLEBST1 = 0xF;
    in.CTLECMBAND1 = 2;
    in.CTLERMBAND1 = 1;
    in.CTLEZA1 = 5;
    in.CTLESQH1 = 6;
    in.CTLESQH3 = 7;
    in.CTLEPASSGN = 3;
    // Set on purpose: the call must still succeed, and the field must come back as 0.
    in.RXCTLEREFSEL = 9;  // not the model's
    ASSERT_EQ(tavsd_set_rx_para_tq5r2(&ctx, 6, &in), 0u);
    // One hex digit per gain, with gain 1 in the top one.
    EXPECT_EQ(Macro(5).peek(LaneReg(kDsRxCsr41, 6)), 0x1234);
    EXPECT_EQ(Macro(5).peek(LaneReg(kDsRxCsr1, 6)), 0xF000 | (2u << 10) | (1u << 8) | (5u << 5) | (6u << 2));
    EXPECT_EQ(Macro(5).peek(LaneReg(0x4086, 6)), 7u << 2);
    TAVIX_SERDES_CTLE_FIELD_S out{};
    ASSERT_EQ(tavsd_get_rx_para_tq5r2(&ctx, 6, &out), 0u);
    // The whole record is compared byte for byte, so the one field that is not stored has to be
    // cleared first.
    in.RXCTLEREFSEL = 0;
    EXPECT_EQ(std::memcmp(&in, &out, sizeof(in)), 0);
}

// No range test: a value wider than its field is cut to it, and the read-back then tells.
TEST_F(Tq5LanePara, ValuesWiderThanTheirFieldsAreCut) {
    TAVIX_SERDES_CTLE_FIELD_S in{};
    in.CTLEBST1 = 0x1F;  // 4 bits
    // 0x1F is written as 0xF, and the setter's read-back then differs from what was asked. The
    // error comes after the write, so the cut value stays in the register.
    EXPECT_EQ(tavsd_set_rx_para_tq5r2(&ctx, 6, &in), 0x11u);
    EXPECT_EQ(Macro(5).peek(LaneReg(kDsRxCsr1, 6)), 0xF000);
    // Nine bits at bit 5 hold at most 0x1FF.
    EXPECT_EQ(tavsd_set_ssc_ppm_tq5r2(&ctx, 0, 0x3FF, 0, 0, 0), 0x11u);
    EXPECT_EQ(Macro(5).peek(0x01F0), 0x1FFu << 5);
}

// Slot 49: a tap whose magnitude reaches its field's sign bit is refused before any write.
TEST_F(Tq5LanePara, DfeTapsAreSignMagnitudeAndTooLargeOnesAreRefused) {
    TAVIX_SERDES_RX_TAP_S in{};
    // The top bit of the field is the sign: -63 in 7 bits is 0x40 | 0x3F = 0x7F, and -3 in 5 bits
    // is 0x10 | 3 = 0x13. A field of n bits therefore reaches 2^(n-1) - 1 either way.
    in.tap_value[0] = -63;  // DFEFXTAP1, 7 bits
    in.tap_value[1] = 31;   // DFEFXTAP2, 6 bits
    in.tap_value[2] = -3;   // DFEFXTAP3, 5 bits
    in.tap_value[10] = 15;  // DFEMVTAP6
    ASSERT_EQ(tavsd_set_rx_tap_tq5r2(&ctx, 0, &in), 0u);
    EXPECT_EQ(Macro(5).peek(LaneReg(kDsRxCsr5, 0)), (0x7Fu << 9) | 31u);
    EXPECT_EQ(Macro(5).peek(LaneReg(kDsRxCsr6, 0)), 0x13u << 10);
    TAVIX_SERDES_RX_TAP_S out{};
    ASSERT_EQ(tavsd_get_rx_tap_tq5r2(&ctx, 0, &out), 0u);
    EXPECT_EQ(std::vector<int>(out.tap_value, out.tap_value + 11),
              (std::vector<int>{-63, 31, -3, 0, 0, 0, 0, 0, 0, 0, 15}));
    // 64 is 0x40, the sign bit itself, and would read back as a negative zero; both signs are
    // tried because the limit is on the magnitude.
    for (int bad : {64, -64}) {
        TAVIX_SERDES_RX_TAP_S big = in;
        big.tap_value[0] = bad;
        Macro(5).clear_log();
        EXPECT_EQ(tavsd_set_rx_tap_tq5r2(&ctx, 0, &big), 1u) << bad;
        EXPECT_TRUE(Macro(5).log().empty()) << bad;
    }
    TAVIX_SERDES_RX_TAP_S big = in;
    // 15 is the most a 5-bit tap can hold. The last tap is refused like the first, so the whole
    // record is tested.
    big.tap_value[10] = 16;
    EXPECT_EQ(tavsd_set_rx_tap_tq5r2(&ctx, 0, &big), 1u);
}

TEST_F(Tq5LanePara, DfeTapReadThatFailsLeavesTheRecord) {
    FaultyAccess faulty;
    // CSR41 holds CTLE gains, not taps, yet its failure stops the tap read, because the taps are
    // taken from the joint CTLE and DFE read.
    faulty.fail([](bool w, u32, u32 r) { return !w && r == LaneReg(kDsRxCsr41, 0); });
    CHIP_SERDES_INFO_ALL_S f = faulty.Ctx(5);
    TAVIX_SERDES_RX_TAP_S out{};
    out.tap_value[0] = 77;
    EXPECT_EQ(tavsd_get_rx_tap_tq5r2(&f, 0, &out), 0x243212u);
    // The caller's record is filled only after the joint read has succeeded.
    EXPECT_EQ(out.tap_value[0], 77);
    EXPECT_TRUE(LogHas("tavsd_get_ctle_data_cfg_tq5r2(chip_info, ds_id, &serdes_ctle_cfg)"));
}

TEST_F(Tq5LanePara, CdrImpedanceSpineAlosAndFirmwareState) {
    // The last two values are wider than their fields. Unlike the CTLE setter this one answers 0
    // for a cut value, so only a read-back shows it.
    TAVIX_SERDES_CDR_S cdr{0x20, 0x81, 0x0F, 0x03};
    EXPECT_EQ(tavsd_set_cdr_cfg_tq5r2(&ctx, 7, cdr), 0u);
    TAVIX_SERDES_CDR_S back{};
    EXPECT_EQ(tavsd_get_cdr_cfg_tq5r2(&ctx, 7, &back), 0u);
    EXPECT_EQ(back.cphsofst, 0x20);
    EXPECT_EQ(back.ephsofst, 0x81);
    EXPECT_EQ(back.phsgn, 0x07);           // 3-bit field
    EXPECT_EQ(back.freqgn_cdrmode, 0x01);  // 1-bit field
    // Bit 14 is the direction and the low bits are the code, 0x15.
    Macro(5).poke(LaneReg(0x40C8, 7), 0x4015);
    TAVIX_SERDES_RX_IMPEDANCE_S rx{};
    EXPECT_EQ(tavsd_get_rx_impedance_tq5r2(&ctx, 7, &rx), 0u);
    EXPECT_EQ(rx.rxtermcaldir, 1);
    EXPECT_EQ(rx.rxtermcal, 0x15);
    // The down code is the upper half of the low byte and the up code the lower half.
    Macro(5).poke(LaneReg(kDsTxCsr35, 7), 0x00A5);
    TAVIX_SERDES_TX_IMPEDANCE_S tx{};
    EXPECT_EQ(tavsd_get_tx_impedance_tq5r2(&ctx, 7, &tx), 0u);
    EXPECT_EQ(tx.ncaldn, 0xA);
    EXPECT_EQ(tx.ncalup, 0x5);
    Macro(5).poke(LaneReg(0x4100, 7), 0x2000);
    u32 v = 9;
    EXPECT_EQ(tavsd_get_ds_spine_sel_tq5r2(&ctx, 7, &v), 0u);
    EXPECT_EQ(v, 1u);
    Macro(5).set_lane_signal(7, false);
    EXPECT_EQ(tavsd_get_alos_status_tq5r2(&ctx, 7, &v), 0u);
    EXPECT_EQ(v, 1u);
    // The state is the top hex digit of API word 11: 0xE is 14, the done state.
    Macro(5).poke(LaneApi(11, 7), 0xE000);
    TAVIX_DS_TOP_FSM_E st = TAVIX_DS_TOP_FSM_NO_HANDLING;
    EXPECT_EQ(tavsd_get_ds_top_status_tq5r2(&ctx, 7, &st), 0u);
    EXPECT_EQ(st, TAVIX_DS_TOP_FSM_DONE);
}

TEST_F(Tq5LanePara, PllClockFromItsDividers) {
    Macro(5).set_pll_locked(0, true);
    // Packs to 0x0882. Bit 14, the reference clock select, stays 0.
    Macro(5).poke(0x0000, (1u << 11) | (8u << 4) | 2u);  // VCODIVNA 1, VCODIVKA 0, FBDIVP 8, FBDIVS 2
    Macro(5).poke(0x0002, 1u << 5);                      // REFCLKDIV 1, HSCLKDIV 0
    Macro(5).poke(0x0010, 0x8000);                       // PLL0PWRDB
    u32 khz = 0;
    EXPECT_EQ(tavsd_get_cs_clk_freq_tq5r2(&ctx, 0, 100000, 156250, &khz), 0u);
    EXPECT_EQ(khz, 8000000u);
    EXPECT_EQ(tavsd_get_cs_clk_freq_tq5r2(&ctx, 0, 100000, 156250, nullptr), 1u);
    Macro(5).set_pll_locked(0, false);
    // A mark: an unlocked PLL must leave the result alone, while a powered-down one stores 0 over
    // it.
    khz = 5;
    EXPECT_EQ(tavsd_get_cs_clk_freq_tq5r2(&ctx, 0, 100000, 156250, &khz), 4u);
    EXPECT_EQ(khz, 5u);
    EXPECT_TRUE(LogHas("[tavsd_get_cs_clk_freq_tq5r2]["));
    EXPECT_TRUE(LogHas("], macro_id5 pll_id0 is out lock\n"));
    // Powered down wins over out of lock.
    Macro(5).poke(0x0010, 0);
    // The PLL is still unlocked here, so status 3 in place of 4 shows that power is tested first.
    EXPECT_EQ(tavsd_get_cs_clk_freq_tq5r2(&ctx, 0, 100000, 156250, &khz), 3u);
    EXPECT_EQ(khz, 0u);
    EXPECT_TRUE(LogHas("], macro_id5 pll_id0 has been power down\n"));
}

TEST_F(Tq5LanePara, SpreadSpectrumFieldsOfEachPll) {
    EXPECT_EQ(tavsd_set_ssc_ppm_tq5r2(&ctx, 0, 47, 2, 33, 0), 0u);
    EXPECT_EQ(Macro(5).peek(0x01F0), 47u << 5);
    EXPECT_EQ(Macro(5).peek(0x01F8), 2u << 12);
    EXPECT_EQ(Macro(5).peek(0x01F2), 33u << 6);
    // PLL 1 has its own three registers, but not at one fixed distance: the first two lie 6 above
    // those of PLL 0 and the third 8 above. The last argument lands at bit 14 of the first.
    EXPECT_EQ(tavsd_set_ssc_ppm_tq5r2(&ctx, 1, 16, 2, 101, 1), 0u);
    EXPECT_EQ(Macro(5).peek(0x01F6), (1u << 14) | (16u << 5));
    EXPECT_EQ(Macro(5).peek(0x01FE), 2u << 12);
    EXPECT_EQ(Macro(5).peek(0x01FA), 101u << 6);
}

TEST_F(Tq5LanePara, SyncFromHardwareFillsTheSavedState) {
    Macro(5).poke(0x0000, 0x4000);                        // PLL0REFCLKSEL
    Macro(5).poke(LaneReg(kDsTxCsr2, 3), 0x01C5);         // TXPOLARITY, TXCLKSEL 3, TXALIGNMODE 5
    Macro(5).poke(LaneReg(kDsTxCsr0, 3), 0x8000 | 0x13);  // TXFIRPRE1 -3
    Macro(5).poke(LaneReg(kDsRxCsr41, 3), 0x1234);
    // A stale value that the sync has to replace with the hardware's 0.
    Save(5, TAVIX_SAVE_TYPE_RXTERMCAL, 0, 9);
    ASSERT_EQ(tavsd_sync_from_hw_tq5r2(&ctx), 0u);
    // Item 0 is PLL 0, whose select bit was poked; PLL 1 was left at 0.
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_CS_REFCLK_SEL, 0), 1u);
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_CS_REFCLK_SEL, 1), 0u);
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_RXTERMCAL, 0), 0u);
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_TX_PN, 3), 1u);
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_TX_CLK_SEL, 3), 3u);
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_ALIGNMODE, 3), 5u);
    // A union: the member read must match the item type asked for, and the second call reuses it,
    // so the FIR is checked before the CTLE is fetched.
    TAVIX_SAVE_DATA_U data{};
    ASSERT_EQ(g_chip0_serdes_info.save_process_ptr(0, 5, TAVIX_READ, TAVIX_SAVE_TYPE_DS_TX_PARA, 3, &data),
              0u);
    EXPECT_EQ(data.tx_fir.fir_pre1, -3);
    ASSERT_EQ(g_chip0_serdes_info.save_process_ptr(0, 5, TAVIX_READ, TAVIX_SAVE_TYPE_DS_RX_PARA, 3, &data),
              0u);
    EXPECT_EQ(data.ctle_data.CTLEACTGN1, 1);
    EXPECT_EQ(data.ctle_data.CTLEACTGN4, 4);
}

TEST_F(Tq5LanePara, SyncOfAMacroWithoutLanesStoresOnlyTheClockItems) {
    FaultyAccess noLanes;
    // No failure rule is set; the object only supplies a macro description whose lane count can be
    // changed. With zero lanes the per-lane part must not run even once.
    noLanes.macro(5).ds_num = 0;
    CHIP_SERDES_INFO_ALL_S f = noLanes.Ctx(5);
    Macro(5).clear_log();
    EXPECT_EQ(tavsd_sync_from_hw_tq5r2(&f), 0u);
    EXPECT_EQ(Macro(5).log().size(), 2u);  // the two reference-clock selects
}

TEST_F(Tq5LanePara, ReinitDataReadsTapsCtleAndTermination) {
    Macro(5).poke(LaneReg(kDsTxCsr1, 2), 45u << 10);
    Macro(5).poke(LaneReg(kDsRxCsr41, 2), 0x7000);
    Macro(5).poke(LaneReg(0x4080, 2), 0xA000);  // RXCAPBYPASS
    TAVIX_API_SERDES_INIT_S init{};
    // Set by the caller beforehand; the call fills in what it reads from the lane and must leave
    // this as it was.
    init.phy_sds_id = 38;
    ASSERT_EQ(tavsd_get_reinit_data_tq5r2(&ctx, 2, &init), 0u);
    EXPECT_EQ(init.tx_pre_cfg.fir_main, 45);
    EXPECT_EQ(init.rx_ctle_cfg.CTLEACTGN1, 7);
    EXPECT_EQ(init.rxtermfloating, 1u);
    EXPECT_EQ(init.phy_sds_id, 38u);
}

}  // namespace
}  // namespace serlane_tq5_test
