// The key-register report of a brought-up 16G lane: its brief line, its PCIe link log line and the
// full report whose lines all carry the macro and lane.
#include <sstream>

#include "tq5_fixture.h"

namespace serlane_tq5_test {
namespace {

constexpr u32 kBrief = 1u << 30, kPcieLog = 3u << 30, kKeyInfo = 2u << 30;

class Tq5KeyInfo : public Tq5BroughtUp {
  protected:
    std::string Report(u32 lane, u32 selector, u32 *status) {
        std::vector<char> text(4096);
        u32 off = 0;
        *status = tavsd_get_key_info_tq5r2(&ctx, lane, selector, text.data(), static_cast<u32>(text.size()), &off);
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
              "\n[m05d1]0000 0000 0 a000 0040 0 3777 710 666   0_  0 011 015 4660 001 000 000 000 001 001 001 000 00 00 "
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
    EXPECT_NE(rx.find("\nmcu_reset 0 TOPAPI_CSR0: 0x8000  DS_TOP_FSM_API: 15 [ERR FSM VALUE!] "), std::string::npos) << rx;
    EXPECT_NE(rx.find("\n Rx pattern is Custom!  PRBS Chk en is Enable"), std::string::npos) << rx;
    off = 0;
    ASSERT_EQ(tavsd_get_tx_cfg_tq5r2(&ctx, 3, text.data(), static_cast<u32>(text.size()), &off), 0u);
    EXPECT_EQ(std::string(text.data(), off).substr(0, 70),
              "    USE MODE: PCIE mode\n TX rst: UNDO_RESET RX rst: UNDO_RESET\n TXFIRP");
}

}  // namespace
}  // namespace serlane_tq5_test
