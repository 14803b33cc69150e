// TX and RX lane parameters of the 30G class over the macro model: FIR taps with their checks and
// the post-cursor split, swing, CTLE fields, DFE taps and CDR words.
#include <cstring>
#include <string>
#include <vector>

#include "lane_report_cut.h"
#include "tq7_fixture.h"

namespace {

using namespace serlane_tq7_test;

constexpr unsigned kLane = 2;
inline std::uint32_t LaneReg(std::uint32_t lane0_addr) {
    return lane0_addr + 512 * kLane;
}
constexpr std::uint32_t kTxCsr0 = 0x4000;
constexpr std::uint32_t kTxCsr1 = 0x4002;
constexpr std::uint32_t kTxCsr11 = 0x4016;
constexpr std::uint32_t kTxCsr13 = 0x401A;

class Tq7LaneParamTest : public Tq7Test {
  protected:
    void SetUp() override {
        Tq7Test::SetUp();
        ReleaseGlobalReset(1);
        ctx = Ctx(1, kLane);
    }
    std::uint16_t Reg(std::uint32_t lane0_addr) { return Macro(1).peek(LaneReg(lane0_addr)); }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

TEST_F(Tq7LaneParamTest, TxFirSplitsThePostCursorAndMasksUnusedTaps) {
    struct Case {
        TAVIX_TX_FIR_PARA_S fir;
        std::uint16_t csr0_taps;  // PRE2 [9:5], PRE1 [4:0]
        std::uint16_t csr1;       // MAIN [15:10], POST1 [9:5], POST1X [4:0]
        std::uint16_t mask;
        TAVIX_TX_FIR_PARA_S read;
    };
    const Case cases[] = {
        {{0, 0, 40, -30, 0, 0, 0}, 0x0000, (40 << 10) | (0x1F << 5) | 0x1F, 0xFC, {0, 0, 40, -30, 0, 0, 0}},
        {{0, 0, 40, 0, 0, 0, 0}, 0x0000, 40 << 10, 0xF0, {0, 0, 40, 0, 0, 0, 0}},
        {{-3, 2, 30, 20, 0, 0, 0},
         (0x13 << 5) | 2,
         (30 << 10) | (15 << 5) | 5,
         0xFF,
         {-3, 2, 30, 20, 0, 0, 0}},
        {{0, 0, 63, -7, 0, 0, 0}, 0x0000, (63 << 10) | (0x17 << 5), 0xF4, {0, 0, 63, -7, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fir.fir_post1);
        ASSERT_EQ(tavsd_set_tx_fir_tq7(&ctx, kLane, TAVIX_SERDES_FIR_MODE_MANUAL, &c.fir), 0u);
        EXPECT_EQ(Reg(kTxCsr0) & 0x3FF, c.csr0_taps);
        EXPECT_EQ(Reg(kTxCsr1), c.csr1);
        EXPECT_EQ(Reg(kTxCsr11) & 0xFF, c.mask);
        TAVIX_SERDES_FIR_MODE_E mode = TAVIX_SERDES_FIR_MODE_FULL_AUTO;
        TAVIX_TX_FIR_PARA_S got{};
        ASSERT_EQ(tavsd_get_tx_fir_tq7(&ctx, kLane, &mode, &got), 0u);
        EXPECT_EQ(mode, TAVIX_SERDES_FIR_MODE_AUTO_MAPPING_ONLY);  // whatever mode was asked
        EXPECT_EQ(got.fir_pre2, c.read.fir_pre2);
        EXPECT_EQ(got.fir_pre1, c.read.fir_pre1);
        EXPECT_EQ(got.fir_main, c.read.fir_main);
        EXPECT_EQ(got.fir_post1, c.read.fir_post1);
        EXPECT_EQ(got.fir_post2, 0);
        // The value read back passes the set's checks: a saved value restores.
        EXPECT_EQ(tavsd_set_tx_fir_tq7(&ctx, kLane, TAVIX_SERDES_FIR_MODE_MANUAL, &got), 0u);
    }
}

TEST_F(Tq7LaneParamTest, TxFirOutOfRangeIsRefusedBeforeAnyWrite) {
    struct Case {
        TAVIX_TX_FIR_PARA_S fir;
        u32 status;
        const char *cond;
    };
    const Case cases[] = {
        {{16, 0, 0, 0, 0, 0, 0}, 17, "((ds_pre_post->fir_pre2 > 15) || (ds_pre_post->fir_pre2 < -15))"},
        {{0, -16, 0, 0, 0, 0, 0}, 33, "((ds_pre_post->fir_pre1 > 15) || (ds_pre_post->fir_pre1 < -15))"},
        {{0, 0, 64, 0, 0, 0, 0}, 49, "(ds_pre_post->fir_main > 63)"},
        {{0, 0, 0, 31, 0, 0, 0}, 65, "((ds_pre_post->fir_post1 > 30) || (ds_pre_post->fir_post1 < -30))"},
        {{0, 0, 0, 0, 1, 0, 0}, 81, "(ds_pre_post->fir_post2 != 0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        Macro(1).clear_log();
        hk::clear_log();
        EXPECT_EQ(tavsd_set_tx_fir_tq7(&ctx, kLane, TAVIX_SERDES_FIR_MODE_MANUAL, &c.fir), c.status);
        EXPECT_TRUE(Writes(1).empty());
        EXPECT_TRUE(LogHas(std::string("Serdes para err tavsd_set_tx_fir_input_check ")));
        EXPECT_TRUE(LogHas(std::string(c.cond) + "\r\n"));
    }
}

TEST_F(Tq7LaneParamTest, TapMappingThatNeverFinishesFailsStepThree) {
    // A transmitter that is down never maps its taps.
    Macro(1).poke(LaneReg(kTxCsr0), static_cast<std::uint16_t>(Reg(kTxCsr0) & ~0x8000));
    const TAVIX_TX_FIR_PARA_S fir{0, 0, 40, 3, 0, 0, 0};
    EXPECT_EQ(tavsd_set_tx_fir_tq7(&ctx, kLane, TAVIX_SERDES_FIR_MODE_MANUAL, &fir) & 0xF, 3u);
    EXPECT_EQ(Reg(kTxCsr1), (40 << 10) | (3 << 5));  // the taps stay written
}

TEST_F(Tq7LaneParamTest, SwingAndCdrAreCutToTheirFields) {
    ASSERT_EQ(tavsd_set_tx_swing_tq7(&ctx, kLane, 16), 0u);
    EXPECT_EQ((Reg(kTxCsr13) >> 9) & 0xF, 0);
    ASSERT_EQ(tavsd_set_tx_swing_tq7(&ctx, kLane, 9), 0u);
    u32 swing = 0;
    ASSERT_EQ(tavsd_get_tx_swing_tq7(&ctx, kLane, &swing), 0u);
    EXPECT_EQ(swing, 9u);
    ASSERT_EQ(tavsd_set_cdr_cfg_tq7(&ctx, kLane, TAVIX_SERDES_CDR_S{200, 0x12, 0x0B, 0x0F}), 0u);
    TAVIX_SERDES_CDR_S cdr{};
    ASSERT_EQ(tavsd_get_cdr_cfg_tq7(&ctx, kLane, &cdr), 0u);
    EXPECT_EQ(cdr.cphsofst, 200);
    EXPECT_EQ(cdr.ephsofst, 0x12);
    EXPECT_EQ(cdr.phsgn, 0x03);           // 3-bit field
    EXPECT_EQ(cdr.freqgn_cdrmode, 0x07);  // 3-bit field
}

TEST_F(Tq7LaneParamTest, CtleFieldsRoundTripAndClearTheDfeTaps) {
    Macro(1).poke(LaneReg(0x408E), 0x1234);  // DS_RX_CSR7: fixed taps 3 and 4
    Macro(1).poke(LaneReg(0x40E6), 0x8181);  // DS_RX_CSR51: tap 1 centre and edge
    TAVIX_SERDES_CTLE_FIELD_S in{};
    in.CTLEACTGN1 = 1;
    in.CTLEACTGN2 = 2;
    in.CTLEACTGN3 = 3;
    in.CTLEACTGN4 = 7;
    in.CTLEBST1 = 4;
    in.CTLEZA2 = 6;
    in.CTLESQH3 = 2;
    in.CTLECMBAND1 = 1;
    in.CTLERMBAND3 = 3;
    in.RXCTLEREFSEL = 5;
    in.CTLEPASSGN = 4;
    in.CTLEHFZEN2 = 1;
    in.RXCTLEIBIASTUNE = 7;  // not written by the set
    ASSERT_EQ(tavsd_set_rx_para_tq7(&ctx, kLane, &in), 0u);
    TAVIX_SERDES_CTLE_FIELD_S out{};
    ASSERT_EQ(tavsd_get_rx_para_tq7(&ctx, kLane, &out), 0u);
    TAVIX_SERDES_CTLE_FIELD_S want = in;
    want.CTLEACTGN4 = 0;
    want.RXCTLEIBIASTUNE = static_cast<u8>((Reg(0x40C8) >> 5) & 7);
    EXPECT_EQ(std::memcmp(&out, &want, sizeof(out)), 0);
    TAVIX_SERDES_RX_TAP_S taps{};
    for (int &t : taps.tap_value) {
        t = 99;
    }
    ASSERT_EQ(tavsd_get_rx_tap_tq7(&ctx, kLane, &taps), 0u);
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_EQ(taps.tap_value[i], 0) << i;
    }
    EXPECT_EQ(taps.tap_value[16], 99);  // beyond this class's taps: left alone
}

// The CTLE fields are written without read-back: a value wider than its field is cut to it and the
// set still succeeds (the 16G class's read-back reports the same cut).
TEST_F(Tq7LaneParamTest, CtleValueWiderThanItsFieldIsCutWithoutReadBack) {
    TAVIX_SERDES_CTLE_FIELD_S in{};
    in.CTLEBST1 = 0xF;  // CTLEBOOSTC1: 3 bits
    in.CTLEACTGN1 = 5;
    hk::clear_log();
    EXPECT_EQ(tavsd_set_rx_para_tq7(&ctx, kLane, &in), 0u);
    EXPECT_EQ(Reg(0x4082), 0x7005);  // DS_RX_CSR1: CTLEBOOSTC1 [14:12], CTLEACTGN1 [2:0]
    EXPECT_EQ(hk::log_text(), "");
}

std::string Report(u32 (*report)(CTX_S *, u32, char *, u32, u32 *), CTX_S *ctx, u32 *status, u32 len = 4096) {
    std::string buf(len, '\0');
    u32 offset = 0;
    *status = report(ctx, kLane, buf.data(), len, &offset);
    return buf.substr(0, offset);
}

TEST_F(Tq7LaneParamTest, TxReportShowsBothPostCursorFieldsAndNamesOutOfRangeCodes) {
    const TAVIX_TX_FIR_PARA_S fir{-2, 0, 44, 20, 0, 0, 0};
    ASSERT_EQ(tavsd_set_tx_fir_tq7(&ctx, kLane, TAVIX_SERDES_FIR_MODE_MANUAL, &fir), 0u);
    Macro(1).poke(LaneReg(0x4004), static_cast<std::uint16_t>((6u << 10) | (2u << 6) | (1u << 3) | 3u));
    Macro(1).poke(LaneReg(0x4008), 0x001C);  // PRBS generator on, pattern 12
    u32 status = 1;
    EXPECT_EQ(Report(tavsd_get_tx_cfg_tq7, &ctx, &status),
              "\n TXFIRPRE2:   -2\n TXFIRPRE1:    0\n TXFIRMAIN:  44\n TXFIRPOST1:  15\n TXFIRPOST1X:  5"
              "\n Tx is : power up, NotSupported! 1x DataWidth!\n TxClk Select MCLK, PN is 0 "
              "\n Tx pattern is undefined! PRBS EN is Enable!\n Tx BITORDER is LSB for CPRI/SCPRI/GE!"
              "\n Tx DEADBAND_SEL is 8UI!\n Tx ALIGNMODE is Freeze mode!");
    EXPECT_EQ(status, 0u);
    // No room: nothing printed, the reads still made.
    std::string buf(8, 'x');
    u32 offset = 8;
    Macro(1).clear_log();
    EXPECT_EQ(tavsd_get_tx_cfg_tq7(&ctx, kLane, buf.data(), 8, &offset), 0u);
    EXPECT_EQ(offset, 8u);
    EXPECT_EQ(buf, std::string(8, 'x'));
    EXPECT_FALSE(Macro(1).log().empty());
}

TEST_F(Tq7LaneParamTest, RxReportNamesTheLoopbackAndThePattern) {
    Macro(1).poke(LaneReg(0x4046),
                  static_cast<std::uint16_t>(Reg(0x4046) | 0x0800));  // serial loopback, pre-driver
    Macro(1).poke(LaneReg(0x40A0), 0x002B);                           // checker on, pattern 11
    u32 status = 1;
    const std::string text = Report(tavsd_get_rx_cfg_tq7, &ctx, &status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(text.rfind("\nPll sel : 0\nALOS : ", 0), 0u) << text;
    EXPECT_NE(text.find("\nLoopback is tx2rx_ser_pre_drv"), std::string::npos) << text;
    EXPECT_NE(text.find("\nRx pattern is Custom  PRBS Chk en is Enable"), std::string::npos) << text;
    EXPECT_NE(text.find("\nCTLE Gain1~3:"), std::string::npos) << text;
    SERDES_LOOPBACK_TYPE_E lb = SERDES_LOOPBACK_TYPE_E(0);
    ASSERT_EQ(tavsd_get_loopback_tq7(&ctx, kLane, &lb), 0u);
    EXPECT_EQ(static_cast<u32>(lb), 5u);
}

// A lane report that outgrows its text stops at the first piece that does not fit, even where a later,
// shorter piece would: the text ends there and the report fails with 1, composed by the steps above.
TEST_F(Tq7LaneParamTest, LaneReportsStopAtTheFirstPieceThatDoesNotFit) {
    auto failed = [](const char *report, const char *step) {
        return std::string("Serdes chk err ") + report + " \\d+: " + step +
               "\\(chip_info, ds_id, out_str, str_len, str_offset\\) ret 0x1\r\n";
    };
    const std::string tx_ffe = failed("tavsd_get_tx_cfg_tq7", "tavsd_get_tx_ffe_cfg_tq7");
    const std::string tx_other = failed("tavsd_get_tx_cfg_tq7", "tavsd_get_tx_other_cfg_tq7");
    const std::string rx_ctle = failed("tavsd_get_rx_cfg_tq7", "tavsd_get_rx_ctle_cfg_tq7");
    const std::string rx_other = failed("tavsd_get_rx_cfg_tq7", "tavsd_get_rx_other_cfg_tq7");
    const serlane_test::LaneReportCut cases[] = {
        {"tx taps", tavsd_get_tx_cfg_tq7, "\n TXFIRPOST1X", 1, 0x11, tx_ffe.c_str()},
        // The next piece, "\n TxClk Select MCLK, PN is 0 ", fits in the 30 bytes left.
        {"tx others", tavsd_get_tx_cfg_tq7, "\n Tx is", 30, 0x12, tx_other.c_str()},
        {"rx clocking", tavsd_get_rx_cfg_tq7, "\nPll sel", 1, 1, nullptr},
        {"rx ctle", tavsd_get_rx_cfg_tq7, "\nCTLE Gain1~3", 1, 0x12, rx_ctle.c_str()},
        {"rx others", tavsd_get_rx_cfg_tq7, "\nLoopback", 1, 0x13, rx_other.c_str()},
    };
    for (const serlane_test::LaneReportCut &c : cases) {
        serlane_test::ExpectLaneReportCut(&ctx, kLane, c);
    }
}

// Slot 49 clears every DFE tap whatever values it is given: DS_RX_CSR51 and DS_RX_CSR7 to 11 whole,
// only the DFEFXTAP2 field [6:0] of DS_RX_CSR6; slot 50 then reads 0 in entries 0 to 15 and leaves
// entries 16 to 19 as they were.
TEST_F(Tq7Test, SetRxTapClearsEveryTapWhateverItIsGiven) {
    ReleaseGlobalReset(1);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(1);
    constexpr unsigned kTapLane = 2;
    auto reg = [](std::uint32_t lane0) { return lane0 + 512 * kTapLane; };
    const std::uint32_t whole[] = {0x40E6, 0x408E, 0x4090, 0x4092, 0x4094, 0x4096};  // CSR51, CSR7 to CSR11
    for (std::uint32_t a : whole) {
        Macro(1).poke(reg(a), 0x5AA5);
    }
    Macro(1).poke(reg(0x408C), 0x80FF);  // RXDFEMAINPWRDB and DFEFXTAP2 -127
    TAVIX_SERDES_RX_TAP_S taps{};
    for (int &v : taps.tap_value) {
        v = 5;
    }
    ASSERT_EQ(tavsd_set_rx_tap_tq7(&ctx, kTapLane, &taps), 0u);
    for (std::uint32_t a : whole) {
        EXPECT_EQ(Macro(1).peek(reg(a)), 0u) << std::hex << a;
    }
    EXPECT_EQ(Macro(1).peek(reg(0x408C)), 0x8080u);
    for (int &v : taps.tap_value) {
        v = 99;
    }
    ASSERT_EQ(tavsd_get_rx_tap_tq7(&ctx, kTapLane, &taps), 0u);
    for (unsigned i = 0; i < 20; ++i) {
        EXPECT_EQ(taps.tap_value[i], i < 16 ? 0 : 99) << i;
    }
}

}  // namespace
