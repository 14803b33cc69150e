// Eye scans, the clock-slice report and the register dumps of the 30G class over a brought-up
// macro 2: sweep shapes and limits, TAP1 end states, the divider arithmetic and resumable dumps.
#include <string>
#include <vector>

#include "tq7_bringup_fixture.h"

namespace {

using namespace serlane_tq7_test;

class Tq7EyeTest : public Tq7Macro2LaneTest {
  protected:
    void SetRate(unsigned rate) {
        Macro(2).poke(LaneReg(kRxCsr12),
                      static_cast<std::uint16_t>((Reg(kRxCsr12) & ~0x1C00) | (rate << 10)));
    }
    u32 Records(TAVIX_SERDES_EYE_SCAN_MODE_E mode, u32 tap1_type, u32 buf_len, u32 *valid) {
        points.assign(buf_len, TAVIX_FULL_EYE_POINT_S{9, 9, 9, 9, 9});
        TAVIX_EYE_MODE_SEL_S sel{mode, 25781250, {1, tap1_type}};
        return tavsd_eye_scan_full_data_tq7(&ctx, kLane, &sel, points.data(), buf_len, valid);
    }
    std::vector<TAVIX_FULL_EYE_POINT_S> points;
};

TEST_F(Tq7EyeTest, VerticalSweepAtFullRateMeasuresThirtyThreePhasesPerWindow) {
    SetRate(0);
    u32 valid = 0;
    ASSERT_EQ(Records(TAVIX_SERDES_AUTO_INNER_EYE_SCAN_VER, 0, 400, &valid), 0u) << hk::log_text();
    ASSERT_EQ(valid, 6u * 33u);
    for (u32 w = 0; w < 6; ++w) {
        for (u32 k = 0; k < 33; ++k) {
            const TAVIX_FULL_EYE_POINT_S &p = points[w * 33 + k];
            SCOPED_TRACE(w * 33 + k);
            EXPECT_EQ(p.scan_mode, 0u);  // inner vertical
            EXPECT_EQ(p.scan_win, 5 * (w + 1));
            EXPECT_EQ(p.phase, k <= 16 ? -static_cast<s32>(k) : static_cast<s32>(k - 16));
            // The default eye: 60 steps high at the centre, narrowing over 20 phases.
            const int h = 60 * (20 - std::abs(p.phase)) / 20;
            EXPECT_EQ(p.eye_cor0, -h);
            EXPECT_EQ(p.eye_cor1, h);
        }
    }
    // tap1_type 0: TAP1 enabled with polarity 0 at the end.
    EXPECT_EQ(Reg(kRxCsr12) & 0x30, 0x20);
    EXPECT_EQ(points[valid].scan_mode, 9u);  // nothing past the points
}

TEST_F(Tq7EyeTest, HorizontalSweepRecordsVoltageOffsetsInThePhaseField) {
    u32 valid = 0;
    ASSERT_EQ(Records(TAVIX_SERDES_AUTO_OUTER_EYE_SCAN_HOR, 1, 2000, &valid), 0u) << hk::log_text();
    ASSERT_EQ(valid, 1914u);
    for (u32 k = 0; k < 319; ++k) {
        EXPECT_EQ(points[k].phase, static_cast<s32>(k) - 159);
        EXPECT_EQ(points[k].scan_mode, 1u);
    }
    EXPECT_EQ(points[1913].scan_win, 30u);
    EXPECT_EQ(Reg(kRxCsr12) & 0x30, 0x30);  // tap1_type 1: polarity 1 stays
}

TEST_F(Tq7EyeTest, RecordFormStopsAtTheArraysEnd) {
    u32 valid = 0;
    EXPECT_EQ(Records(TAVIX_SERDES_AUTO_INNER_EYE_SCAN_VER, 2, 100, &valid), 0x84u);
    EXPECT_EQ(valid, 100u);
    EXPECT_EQ(Reg(kRxCsr12) & 0x30, 0x00);  // tap1_type 2: TAP1 off at the end of each point
    // Full on entry: nothing touched.
    Macro(2).clear_log();
    valid = 100;
    EXPECT_EQ(Records(TAVIX_SERDES_AUTO_INNER_EYE_SCAN_VER, 0, 100, &valid), 0x84u);
    EXPECT_EQ(valid, 100u);
    EXPECT_TRUE(Macro(2).log().empty());
    valid = 101;
    EXPECT_EQ(Records(TAVIX_SERDES_AUTO_INNER_EYE_SCAN_VER, 0, 100, &valid), 0x84u);
    EXPECT_TRUE(Macro(2).log().empty());
}

TEST_F(Tq7EyeTest, HalfRateRefusesTheIChannelsAndTheFourPointUsesChannelThree) {
    SetRate(1);
    std::string buf(4096, '\0');
    u32 off = 0;
    TAVIX_EYE_MODE_SEL_S sel{TAVIX_SERDES_AUTO_INNER_EYE_SCAN_VER, 25781250, {0, 0}};
    EXPECT_EQ(tavsd_eye_scan_full_tq7(&ctx, kLane, &sel, buf.data(), 4096, &off), 0x164u);
    EXPECT_EQ(off, 0u);
    EXPECT_TRUE(LogHas("\n ERROR: I/Ib cahnnel is not support in half rate mode!"));
    TAVIX_EYE_RESULT_S eye{1, 1, 1, 1};
    ASSERT_EQ(tavsd_eye_online_scan_tq7(&ctx, kLane, &eye, 25781250, 0), 0u) << hk::log_text();
    EXPECT_EQ((Reg(0x40A6) >> 7) & 3, 3);  // MONSLCSEL
    EXPECT_EQ(eye.iVn, -60);
    EXPECT_EQ(eye.iVp, 60);
    EXPECT_EQ(eye.iPn, -20);
    EXPECT_EQ(eye.iPp, 20);
    EXPECT_EQ(Reg(kRxCsr12) & 0x30, 0x20);  // TAP1 on, polarity 0
    hk::clear_log();
    EXPECT_EQ(tavsd_eye_online_scan_tq7(&ctx, kLane, &eye, 0, 1), 1u);
    EXPECT_EQ(hk::log_text(), " please enter data rate(khz)\n");
    SetRate(4);
    EXPECT_EQ(tavsd_eye_online_scan_tq7(&ctx, kLane, &eye, 25781250, 1), 0x13u);
    EXPECT_TRUE(LogHas("Illegal ratemode\n"));
}

TEST_F(Tq7EyeTest, AdmissionRefusesARateOfZeroAndAReceiverDownOrInReset) {
    struct Case {
        u32 rate;
        std::uint32_t addr;
        std::uint16_t bit;
        u32 status;
        const char *line;
    };
    for (const Case &c : {Case{0, 0, 0, 1, "\nchip_id0 macro 2 ds 4 please enter data rate(khz)\n"},
                          Case{1, LaneReg(0x40E0), 0x10, 3,
                               "\nchip_id0 macro 2 ds 4 can not get eye OR run adapt when rx power down\n"},
                          Case{1, LaneReg(kRxCsr12), 0x8000, 5,
                               "\nchip_id0 macro 2 ds 4 can not get eye OR run adapt when rx reset\n"}}) {
        const std::uint16_t v = c.addr ? Macro(2).peek(c.addr) : 0;
        if (c.addr) {
            Macro(2).poke(c.addr, static_cast<std::uint16_t>(v & ~c.bit));
        }
        hk::clear_log();
        EXPECT_EQ(tavsd_eye_rx_power_reset_check_tq7(&ctx, kLane, c.rate), c.status);
        EXPECT_EQ(hk::log_text(), c.line);
        if (c.addr) {
            Macro(2).poke(c.addr, v);
        }
    }
}

TEST_F(Tq7EyeTest, ClockReportShowsTheDividerArithmetic) {
    std::string buf(4096, '\0');
    u32 off = 0;
    CHIP_SERDES_INFO_ALL_S cs = Ctx(2);
    ASSERT_EQ(tavsd_get_clk_cfg_tq7(&cs, 0, 156250, buf.data(), 4096, &off), 0u);
    EXPECT_EQ(
        buf.substr(0, off),
        "\nPLL0 is locked\nDIV CSR is 0xca62  0x8610\nHSCLK = REF1 * Na_div * Nb / (S * M * Kb)\n"
        "      = 156250(khz) * 2 * 32 / (1 * 1 * 2)\n      = 5000000\n mclk = 500000   mclk_32b = 625000\n"
        "Serial clk = HSCLK * 2 * MODE");
    // VCODIVNA 3 counts as 2 and REFCLKDIV 0 as 1 (the caller's part); HSCLKDIV 7 gives kb 4.
    TAVIX_CLK_RLT_VAL_S r{};
    r.m = 1;
    r.Na_div = 2;
    tavsd_clk_calc_tq7(&cs, 0x0062, 7u << 10, 100000, &r);
    EXPECT_EQ(r.kb, 4u);
    EXPECT_EQ(r.Nb, 32u);
    EXPECT_EQ(r.hsclk, 32u * 2u * 100000u * 10u / 4u);
    EXPECT_EQ(r.mclk, r.hsclk / 20);  // j40b 10, q 2
    EXPECT_EQ(r.ka, 0u);
    // No sink: the arithmetic still runs, nothing is printed.
    EXPECT_EQ(tavsd_get_clk_cfg_tq7(&cs, 1, 156250, nullptr, 0, nullptr), 0u);
}

TEST_F(Tq7EyeTest, CombinedDumpResumesAcrossSections) {
    std::vector<char> buf(200000, '\0');
    u32 off = 0;
    u32 cur = 0;
    TAVIX_SERDES_DUMP_S whole{200000, buf.data(), &off, &cur, TAVIX_DUMP_LOG_ONLY_VALUE, 1};
    tavsd_dump_csds_reg_tq7(&ctx, kLane, &whole);
    const std::string all(buf.data(), off);
    EXPECT_EQ(cur, 0u);
    std::size_t at = 0;
    for (const char *h : {"\nChip0 Macro2 CS0 RegValue", "\nChip0 Macro2 DS4 RegValue",
                          "\nChip0 Macro2 CS0 APIValue", "\nChip0 Macro2 DS4 APIValue"}) {
        at = all.find(h, at);
        EXPECT_NE(at, std::string::npos) << h;
    }
    // Room for the clock slice and part of the lane section: the word stops in the lane section.
    const u32 lane_at = static_cast<u32>(all.find("\nChip0 Macro2 DS4 RegValue"));
    const u32 api_at = static_cast<u32>(all.find("\nChip0 Macro2 CS0 APIValue"));
    const u32 room = lane_at + (api_at - lane_at) / 2 + 533;
    std::vector<char> small(room, '\0');
    u32 soff = 0;
    TAVIX_SERDES_DUMP_S part{room, small.data(), &soff, &cur, TAVIX_DUMP_LOG_ONLY_VALUE, 1};
    tavsd_dump_csds_reg_tq7(&ctx, kLane, &part);
    EXPECT_GE(cur, 602u);
    EXPECT_LT(cur, 1472u);
    const std::string first(small.data(), soff);
    EXPECT_EQ(first.rfind("\nChip0 Macro2 CS0 RegValue", 0), 0u);
    EXPECT_EQ(first.find("APIValue"), std::string::npos);
    // Resumed with that word and ample room: the rest of the lane section, then the API sections.
    off = 0;
    tavsd_dump_csds_reg_tq7(&ctx, kLane, &whole);
    const std::string rest(buf.data(), off);
    EXPECT_EQ(cur, 0u);
    EXPECT_EQ(rest.rfind("\nChip0 Macro2 DS4 RegValue", 0), 0u);
    EXPECT_EQ(rest.find("CS0 RegValue"), std::string::npos);
    EXPECT_NE(rest.find("\nChip0 Macro2 CS0 APIValue"), std::string::npos);
    EXPECT_NE(rest.find("\nChip0 Macro2 DS4 APIValue"), std::string::npos);
}

TEST_F(Tq7EyeTest, RamDumpPrintsEightWordsPerLine) {
    Macro(2).poke(0x18002, 0xBEEF);
    std::vector<char> buf(200000, '\0');
    u32 off = 0;
    CHIP_SERDES_INFO_ALL_S cs = Ctx(2);
    ASSERT_EQ(tavsd_dump_ram_reg_tq7(&cs, buf.data(), 200000, &off), 0u);
    const std::string text(buf.data(), off);
    EXPECT_EQ(text.rfind("\n18000:", 0), 0u);
    EXPECT_EQ(text.find("\n18000:") + 7, text.find(" beef ") - 4);
    std::size_t lines = 0;
    std::size_t last = 0;
    for (std::size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1)) {
        ++lines;
        last = p;
    }
    EXPECT_EQ(lines, 2048u);
    EXPECT_EQ(text.substr(last, 7), "\n1fff0:");
    EXPECT_EQ(text.size() - last, 7u + 8u * 5u);
    // Without a sink every word is still read.
    Macro(2).clear_log();
    EXPECT_EQ(tavsd_dump_ram_reg_tq7(&cs, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(Macro(2).log().size(), 16384u);
    // A piece that does not fit fails the print.
    std::vector<char> tiny(10, '\0');
    u32 toff = 0;
    EXPECT_EQ(tavsd_dump_ram_reg_tq7(&cs, tiny.data(), 10, &toff), 1u);
}

TEST_F(Tq7EyeTest, KeyReportOfABroughtUpLane) {
    ASSERT_EQ(tavsd_set_tx_prbs_tq7(&ctx, kLane, SERDES_PRBS_TYPE_E(8), 0, 0), 0u);
    std::string buf(4096, '\0');
    u32 off = 0;
    ASSERT_EQ(tavsd_get_key_info_tq7(&ctx, kLane, (2u << 30) | 1250000, buf.data(), 4096, &off), 0u);
    // Lane 8's product row: TX taps pre1 0, main 63 and CTLE set B; the default eye.
    EXPECT_EQ(
        buf.substr(0, off),
        "\nM2DS4 tx_prbx_type: PRBS31\nM2DS4 TX_FFE: pre2=0,pre1=0,main=63,post1=0,post2=0"
        "\nM2DS4 ALOS=0 LPBK=0 CTLE:ACTGN=3340 BST=710 PASSGN=0 ZA=555 SQH=211 RMBAND=211 CMBAND=211 "
        "HFZEN=000\nM2DS4 DFE Fix:Tap1 cen=0,Tap1 edg=0,Tap2=0,Tap3=0,Tap4=0,Tap5=0,Tap6=0,Tap7=0,Tap8=0,"
        "Tap9=0\nM2DS4 four eye:upPoint:60,downPoint:-60,leftPoint:-20,rightPoint:20");
}

// A measurement that fails half-way leaves the monitor as it was, and the paused DFE adaptation is
// still switched back on.
TEST_F(Tq7EyeTest, FailedMeasurementStillResumesTheDfeAdaptation) {
    CHIP_SERDES_INFO_ALL_S c = ctx;
    ASSERT_EQ(tavsd_write_reg(&c, kLane, DSAPI_CSR0r, TQ7_DS_DFE_EN_APIf, 1), 0u);
    ASSERT_EQ(tavsd_write_reg(&c, kLane, DSAPI_CSR0r, TQ7_DS_SOFT_RESET_APIf, 0), 0u);
    Macro(2).set_lane_sequencer_silent(true);
    Macro(2).clear_log();
    TAVIX_EYE_RESULT_S eye{7, 7, 7, 7};
    EXPECT_EQ(tavsd_eye_online_scan_tq7(&ctx, kLane, &eye, 25781250, 1), 0x1233u);
    EXPECT_EQ(eye.iVn, 7);  // not written
    // DFE_EN cleared for the scan, then set again.
    std::vector<std::uint16_t> dfe;
    for (const auto &[addr, v] : Writes(2)) {
        if (addr == LaneApi0(kLane)) {
            dfe.push_back(v & 0x10);
        }
    }
    ASSERT_FALSE(dfe.empty());
    EXPECT_EQ(dfe.front(), 0);
    EXPECT_EQ(dfe.back(), 0x10);
    EXPECT_EQ(Reg(0x40A2) >> 15, 1);  // the monitor stays powered
    Macro(2).set_lane_sequencer_silent(false);
}

}  // namespace
