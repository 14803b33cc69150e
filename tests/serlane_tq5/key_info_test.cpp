// The key-register report of a brought-up 16G lane: its brief line, its PCIe link log line and the
// full report whose lines all carry the macro and lane.
#include <sstream>

#include "lane_report_cut.h"
#include "tq5_fixture.h"

namespace serlane_tq5_test {
namespace {

constexpr u32 kBrief = 1u << 30, kPcieLog = 3u << 30, kKeyInfo = 2u << 30;

class Tq5KeyInfo : public Tq5BroughtUp {
  protected:
    std::string Report(u32 lane, u32 selector, u32 *status) {
        std::vector<char> text(4096);
        u32 off = 0;
        *status =
            tavsd_get_key_info_tq5r2(&ctx, lane, selector, text.data(), static_cast<u32>(text.size()), &off);
        return std::string(text.data(), off);
    }
};

TEST_F(Tq5KeyInfo, FullReportLinesCarryMacroAndLane) {
    u32 status = 99;
    const std::string text = Report(3, kKeyInfo, &status);
    EXPECT_EQ(status, 0u);
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    ASSERT_EQ(lines.size(), 10u) << text;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("M5DS3", 0), 0u) << lines[i];
    }
    EXPECT_EQ(lines[0], "M5DS3 tx_prbx_type: DISABLE");
    EXPECT_EQ(lines[3].substr(0, 46), "M5DS3 ALOS=0 LPBK=0 CTLE:ACTGN=3777 BST=710 PA");
    EXPECT_EQ(lines[8], "M5DS3 HVCC:1200 mV, LVCC:900 mV");
    EXPECT_EQ(lines[9], std::string(144, '-'));
    // A TX pattern shows by its name.
    ASSERT_EQ(tavsd_set_tx_prbs_tq5r2(&ctx, 3, static_cast<SERDES_PRBS_TYPE_E>(8), 0, 0), 0u);
    EXPECT_EQ(Report(3, kKeyInfo, &status).substr(0, 28), "\nM5DS3 tx_prbx_type: PRBS31\n");
    // A generator code beyond the named types.
    Macro(5).poke(LaneReg(0x4008, 3), 0x001C);  // PRBSGENEN, pattern code 12
    EXPECT_EQ(Report(3, kKeyInfo, &status).substr(0, 31), "\nM5DS3 tx_prbx_type: Undefined\n");
}

TEST_F(Tq5KeyInfo, BriefAndPcieLogLines) {
    u32 status = 99;
    EXPECT_EQ(Report(1, kBrief, &status), "[0x0000,0x0000,0x0000,0x0000,0xa000]");
    EXPECT_EQ(status, 0u);
    // Eye height and width from the firmware's record: up 5 - down -6, right 7 - left -8.
    Macro(5).poke(0x1FCE8 + 28 * 1 + 0x12, 0x0005);
    Macro(5).poke(0x1FCE8 + 28 * 1 + 0x10, 0xFA07);
    Macro(5).poke(0x1FCE8 + 28 * 1 + 0x0E, 0xF800);
    Macro(5).poke(0x1FC56 + 12 * 1, 0x3412);  // first link-log word, byte-swapped: 0x1234
    // The rest as the firmware keeps it: one calibration, PCIe mode at half rate, then lane 2's
    // first three words (one adaptation, one calibration, no soft reset).
    EXPECT_EQ(Report(1, kPcieLog, &status),
              "\n[m05d1]0000 0000 0 a000 0040 0 3777 710 666   0_  0 011 015 4660 001 000 000 000 001 001 "
              "001 000 00 00 "
              "00");
    EXPECT_EQ(status, 0u);
    // A sink already full receives nothing; the reads still count.
    char full[4] = {};
    u32 off = 4;
    EXPECT_EQ(tavsd_get_key_info_tq5r2(&ctx, 1, kKeyInfo, full, 4, &off), 0u);
    EXPECT_EQ(off, 4u);
}

TEST_F(Tq5KeyInfo, LaneReportsNameTheirStates) {
    ASSERT_EQ(tavsd_set_rx_prbs_tq5r2(&ctx, 3, static_cast<SERDES_PRBS_TYPE_E>(9)), 0u);
    // With the MCU held the lane's task word stays as written: 15 is no state.
    ASSERT_EQ(tavsd_set_mcu_reset_tq5r2(&ctx, SERDES_RESET), 0u);
    Macro(5).poke(LaneApi(11, 3), 0xF000);
    std::vector<char> text(4096);
    u32 off = 0;
    ASSERT_EQ(tavsd_get_rx_cfg_tq5r2(&ctx, 3, text.data(), static_cast<u32>(text.size()), &off), 0u);
    const std::string rx(text.data(), off);
    EXPECT_NE(rx.find("\nmcu_reset 0 TOPAPI_CSR0: 0x8000  DS_TOP_FSM_API: 15 [ERR FSM VALUE!] "),
              std::string::npos)
        << rx;
    EXPECT_NE(rx.find("\n Rx pattern is Custom!  PRBS Chk en is Enable"), std::string::npos) << rx;
    off = 0;
    ASSERT_EQ(tavsd_get_tx_cfg_tq5r2(&ctx, 3, text.data(), static_cast<u32>(text.size()), &off), 0u);
    EXPECT_EQ(std::string(text.data(), off).substr(0, 70),
              "    USE MODE: PCIE mode\n TX rst: UNDO_RESET RX rst: UNDO_RESET\n TXFIRP");
}

// Reads of the lane's registers at the given addresses (lane 0 addresses), in order.
std::vector<std::uint32_t> ReadsOf(sim::Serdes16Macro &m, unsigned lane,
                                   const std::vector<std::uint32_t> &addrs) {
    std::vector<std::uint32_t> out;
    for (const hwbus::Access &a : m.log()) {
        for (std::uint32_t addr : addrs) {
            if (!a.is_write && a.addr == LaneReg(addr, lane)) {
                out.push_back(addr);
            }
        }
    }
    return out;
}

// The RX report's CTLE and DFE lines come from one read of the ten raw registers (DS_RX_CSR41, then
// DS_RX_CSR1 to DS_RX_CSR9).
TEST_F(Tq5KeyInfo, RxReportReadsTheRawCtleRegistersOnce) {
    const std::vector<std::uint32_t> raw = {0x40D2, 0x4082, 0x4084, 0x4086, 0x4088,
                                            0x408A, 0x408C, 0x408E, 0x4090, 0x4092};
    Macro(5).clear_log();
    std::vector<char> text(4096);
    u32 off = 0;
    ASSERT_EQ(tavsd_get_rx_cfg_tq5r2(&ctx, 3, text.data(), static_cast<u32>(text.size()), &off), 0u);
    EXPECT_EQ(ReadsOf(Macro(5), 3, raw), raw);
    const std::string rx(text.data(), off);
    EXPECT_NE(rx.find("\nCTLE    Gain1-4 :  3   7   7   7  "), std::string::npos) << rx;
}

// The offsets line reads CPHSOFST, CTLEOFST1 to 7, MEVNSNSAMPOFST, MODDSNSAMPOFST, then EPHASE_SSC.
TEST_F(Tq5KeyInfo, OffsetsAreReadInTheirOrder) {
    // DS_RX_CSR12, 28 (x3), 29 (x3), 30, 35 (x2), 51.
    const std::vector<std::uint32_t> regs = {0x4098, 0x40B8, 0x40BA, 0x40BC, 0x40C6, 0x40E6};
    Macro(5).clear_log();
    u32 status = 99;
    (void)Report(3, kKeyInfo, &status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(ReadsOf(Macro(5), 3, regs),
              (std::vector<std::uint32_t>{0x4098, 0x40B8, 0x40B8, 0x40B8, 0x40BA, 0x40BA, 0x40BA, 0x40BC,
                                          0x40C6, 0x40C6, 0x40E6}));
}

// The TX report's taps are those the lane transmits with: on a PCIe lane (PCIE_SAS_PIN_EN 1) the
// training fields, pre2 and post2 0; otherwise the tap fields. Each tap line shows the raw tap field
// beside the signed tap. The lane runs rate mode 1, so its bring-up put the pre-tap -10 (0x1a) in
// TXFIRPRE2.
TEST_F(Tq5KeyInfo, TxReportShowsTheTapsTheLaneTransmitsWith) {
    constexpr std::uint32_t kTxCsr28 = 0x4038, kTxCsr48 = 0x4060;
    // TX_TRAINING_FIRPOST1 -2 (sign-magnitude 0x12), FIRMAIN 40, FIRPRE1 3.
    Macro(5).poke(kTxCsr28, (0x12u << 11) | (40u << 5) | 3u);
    struct Case {
        const char *what;
        bool pin_en;
        const char *taps;
    };
    const Case cases[] = {
        {"pins: training fields", true,
         "\n TXFIRPRE2:   0x1a(  0)\n TXFIRPRE1:   0x00(  3)\n TXFIRMAIN:   0x28(40)\n TXFIRPOST1:  0x00( -2)"
         "\n TXFIRPOST2:  0x00(  0)"},
        {"registers: tap fields", false,
         "\n TXFIRPRE2:   0x1a(-10)\n TXFIRPRE1:   0x00(  0)\n TXFIRMAIN:   0x35(53)\n TXFIRPOST1:  0x00(  0)"
         "\n TXFIRPOST2:  0x00(  0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint16_t csr48 = Macro(5).peek(kTxCsr48);
        Macro(5).poke(kTxCsr48, c.pin_en ? (csr48 | 0x4000) : (csr48 & ~0x4000));
        std::vector<char> text(4096);
        u32 off = 0;
        ASSERT_EQ(tavsd_get_tx_cfg_tq5r2(&ctx, 0, text.data(), static_cast<u32>(text.size()), &off), 0u)
            << hk::log_text();
        const std::string tx(text.data(), off);
        const std::size_t at = tx.find("\n TXFIRPRE2:");
        ASSERT_NE(at, std::string::npos) << tx;
        EXPECT_EQ(tx.substr(at, tx.find("\n Tx is", at) - at), c.taps);
    }
}

// A lane report that outgrows its text stops at the first piece that does not fit, even where a later,
// shorter piece would: the text ends there and the report fails with 1, composed by the steps above.
TEST_F(Tq5KeyInfo, LaneReportsStopAtTheFirstPieceThatDoesNotFit) {
    const serlane_test::LaneReportCut cases[] = {
        // The next piece, " RX rst: UNDO_RESET", fits in the 20 bytes left.
        {"tx taps", tavsd_get_tx_cfg_tq5r2, "\n TX rst", 20, 0x11,
         "Serdes chk err tavsd_get_tx_cfg_tq5r2 \\d+: tavsd_get_tx_ffe_cfg_tq5r2\\(chip_info, ds_id, "
         "out_str, "
         "str_len, str_offset\\) ret 0x1\r\n"},
        {"tx others", tavsd_get_tx_cfg_tq5r2, "\n TxClk", 1, 0x12,
         "Serdes chk err tavsd_get_tx_cfg_tq5r2 \\d+: tavsd_get_tx_other_cfg_tq5r2\\(chip_info, ds_id, "
         "out_str, "
         "str_len, str_offset\\) ret 0x1\r\n"},
        {"rx clocking", tavsd_get_rx_cfg_tq5r2, "\nA_Los", 1, 1, nullptr},
        {"rx ctle", tavsd_get_rx_cfg_tq5r2, "\nCTLE   Boost", 1, 0x13,
         "Serdes chk err tavsd_get_rx_cfg_tq5r2 \\d+: tavsd_get_rx_ctle_cfg_tq5r2\\(chip_info, ds_id, "
         "out_str, "
         "str_len, str_offset\\) ret 0x1\r\n"},
        {"rx others", tavsd_get_rx_cfg_tq5r2, "\n Loopback", 1, 0x14,
         "Serdes chk err tavsd_get_rx_cfg_tq5r2 \\d+: tavsd_get_rx_other_cfg_tq5r2\\(chip_info, ds_id, "
         "out_str, "
         "str_len, str_offset\\) ret 0x1\r\n"},
    };
    for (const serlane_test::LaneReportCut &c : cases) {
        serlane_test::ExpectLaneReportCut(&ctx, 3, c);
    }
}

// A read that fails in a part of a lane report, with room for its text, ends the report with the
// part's step: logged by the part, then by the report for the part's call.
TEST_F(Tq5KeyInfo, FailedReadEndsALaneReportWithItsPartsStep) {
    struct Case {
        const char *what;
        serlane_test::LaneReport report;
        std::uint32_t lane0_reg;  // the register whose reads fail
        u32 status;
        std::string lines;
    };
    const std::string part = "Serdes chk err tavsd_get_";
    const std::string call = "\\(chip_info, ds_id, out_str, str_len, str_offset\\) ret ";
    // The failed read answers 0x2432.
    const Case cases[] = {
        {"tx taps", tavsd_get_tx_cfg_tq5r2, 0x4002, 0x243231,
         part + "tx_ffe_cfg_tq5r2 \\d+: ret ret 0x2432\r\n" + part +
             "tx_cfg_tq5r2 \\d+: tavsd_get_tx_ffe_cfg_tq5r2" + call + "0x24323\r\n"},
        {"tx others", tavsd_get_tx_cfg_tq5r2, 0x4008, 0x243232,
         part + "tx_other_cfg_tq5r2 \\d+: ret ret 0x2432\r\n" + part +
             "tx_cfg_tq5r2 \\d+: tavsd_get_tx_other_cfg_tq5r2" + call + "0x24323\r\n"},
        {"rx clocking", tavsd_get_rx_cfg_tq5r2, 0x40F8, 0x24322,
         part + "rx_cfg_tq5r2 \\d+: ret ret 0x2432\r\n"},
        {"rx dsapi", tavsd_get_rx_cfg_tq5r2, 0x1FFCC, 0x243243,
         part + "rx_ctle_cfg_tq5r2 \\d+: ret ret 0x2432\r\n" + part +
             "rx_cfg_tq5r2 \\d+: tavsd_get_rx_ctle_cfg_tq5r2" + call + "0x24324\r\n"},
        {"rx others", tavsd_get_rx_cfg_tq5r2, 0x409C, 0x243214,
         part + "rx_other_cfg_tq5r2 \\d+: ret ret 0x2432\r\n" + part +
             "rx_cfg_tq5r2 \\d+: tavsd_get_rx_other_cfg_tq5r2" + call + "0x24321\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaultyAccess faulty;
        const std::uint32_t reg = c.lane0_reg >= 0x1F000 ? c.lane0_reg - 36 * 3 : LaneReg(c.lane0_reg, 3);
        faulty.fail([reg](bool w, u32, u32 r) { return !w && r == reg; });
        CHIP_SERDES_INFO_ALL_S f = faulty.Ctx(5);
        std::vector<char> text(4096);
        u32 off = 0;
        hk::clear_log();
        EXPECT_EQ(c.report(&f, 3, text.data(), static_cast<u32>(text.size()), &off), c.status);
        EXPECT_TRUE(LogMatches(c.lines)) << hk::log_text();
    }
}

// The key-register report cut by its text answers 1, whatever its reads gave: here the read of the
// lane's DSAPI_CSR11 fails, and with room the report answers that read's status.
TEST_F(Tq5KeyInfo, CutKeyReportsAnswerOneWhateverTheReadsGave) {
    struct Case {
        const char *what;
        u32 selector;
        const char *cut_before;  // the piece that does not fit
        u32 slack;               // text room from where that piece starts
    };
    const Case cases[] = {
        {"brief", kBrief, "[0x", 10},
        {"full", kKeyInfo, "\nM5DS3 pcs ffe", 10},
    };
    FaultyAccess faulty;
    const std::uint32_t api11 = LaneApi(11, 3);
    faulty.fail([api11](bool w, u32, u32 r) { return !w && r == api11; });
    CHIP_SERDES_INFO_ALL_S f = faulty.Ctx(5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> text(4096);
        u32 off = 0;
        ASSERT_EQ(
            tavsd_get_key_info_tq5r2(&f, 3, c.selector, text.data(), static_cast<u32>(text.size()), &off),
            0x2432u);
        const std::string full(text.data(), off);
        const std::size_t cut = full.find(c.cut_before);
        ASSERT_NE(cut, std::string::npos) << full;
        off = 0;
        EXPECT_EQ(
            tavsd_get_key_info_tq5r2(&f, 3, c.selector, text.data(), static_cast<u32>(cut + c.slack), &off),
            1u);
        EXPECT_EQ(std::string(text.data(), off), full.substr(0, cut));
    }
}

}  // namespace
}  // namespace serlane_tq5_test
