// The clock-slice report: lock state, divider words and the high-speed clock they give, with the
// saved plan's master clock and VCO.
#include <string>
#include <vector>

#include "tq5_fixture.h"

namespace serlane_tq5_test {
namespace {

class Tq5ClkReport : public Tq5Test {
  protected:
    void SetUp() override {
        Tq5Test::SetUp();
        PinsUp(5);
        ctx = Ctx(5);
    }
    std::string Report(u32 pll, u32 *status) {
        char text[512] = {};
        u32 off = 0;
        *status = tavsd_get_clk_cfg_tq5r2(&ctx, pll, 100000, text, sizeof(text), &off);
        return std::string(text, off);
    }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

TEST_F(Tq5ClkReport, DividersGiveTheHighSpeedClock) {
    // NA code 1 (2), FBDIVP 8, FBDIVS 2 (Nb 40); REFCLKDIV code 1 (M 1), HSCLKDIV 0 (Kb 1).
    ASSERT_EQ(tavsd_write_reg(&ctx, TAVIX_MCU_ID, CS_CSR0r, TQ5_CS_CSR0_ALLf, 0x0882), 0u);
    ASSERT_EQ(tavsd_write_reg(&ctx, TAVIX_MCU_ID, CS_CSR1r, TQ5_CS_CSR1_ALLf, 0x0020), 0u);
    Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 13);
    const TAVIX_SERDES_PLAN_INFO_S &plan = g_chip0_serdes_info.chip_serdes_plan[13].info;
    u32 status = 99;
    EXPECT_EQ(
        Report(0, &status),
        "\npll0 is out of lock  \nCS_CSR0:0x0882  CS_CSR1:0x0020\nHSCLK = REF0 * Na_div * Nb / (S * M * Kb)"
        "\n      = 100000(khz) * 2 * 40 / (1 * 1 * 1)\n      = 8000000\n mclk = " +
            std::to_string(plan.mclk_khz) + "(khz) vco = " + std::to_string(plan.vco_freq_khz) +
            "(khz)\nSerial clk= HSCLK * MODE");
    EXPECT_EQ(status, 0u);
    // HSCLKDIV code 3 has no divider: the calculation stops, the clock stays 0.
    ASSERT_EQ(tavsd_write_reg(&ctx, TAVIX_MCU_ID, CS_CSR1r, TQ5_CS_CSR1_ALLf, 0x0C20), 0u);
    const std::string text = Report(0, &status);
    EXPECT_NE(text.find("/ (1 * 1 * 0)\n      = 0\n mclk = 0(khz) vco = 0(khz)"), std::string::npos) << text;
}

TEST_F(Tq5ClkReport, SecondPllKeepsItsReferenceDividerInItsFirstWord) {
    Macro(5).set_pll_locked(1, true);
    // PLL1REFCLKSEL 1, PLL1REFCLKDIV code 2 (M 2), NA code 0 (1), FBDIVP 2, FBDIVS 0 (Nb 14); Kb 2.
    ASSERT_EQ(tavsd_write_reg(&ctx, TAVIX_MCU_ID, CS_CSR3r, TQ5_CS_CSR3_ALLf, 0xC020), 0u);
    ASSERT_EQ(tavsd_write_reg(&ctx, TAVIX_MCU_ID, CS_CSR4r, TQ5_CS_CSR4_ALLf, 0x0400), 0u);
    u32 status = 99;
    const std::string text = Report(1, &status);
    EXPECT_EQ(
        text.rfind(
            "\npll1 is locked  \nCS_CSR3:0xc020  CS_CSR4:0x0400\nHSCLK = REF1 * Na_div * Nb / (S * M * Kb)",
            0),
        0u)
        << text;
    EXPECT_NE(text.find("= 100000(khz) * 1 * 14 / (1 * 2 * 2)\n      = 350000\n"), std::string::npos) << text;
    // Without a sink only the reads count.
    EXPECT_EQ(tavsd_get_clk_cfg_tq5r2(&ctx, 1, 100000, nullptr, 0, nullptr), 0u);
}

// A report that outgrows its text ends at the first piece that does not fit and fails with 1.
TEST_F(Tq5ClkReport, ReportThatOutgrowsItsTextFails) {
    u32 status = 99;
    const std::string full = Report(0, &status);
    ASSERT_EQ(status, 0u);
    const char *const cuts[] = {"\npll0", "\nCS_CSR0", "\nSerial clk"};
    for (const char *cut_before : cuts) {
        SCOPED_TRACE(cut_before);
        const std::size_t cut = full.find(cut_before);
        ASSERT_NE(cut, std::string::npos) << full;
        std::vector<char> text(cut + 1);
        u32 off = 0;
        EXPECT_EQ(tavsd_get_clk_cfg_tq5r2(&ctx, 0, 100000, text.data(), static_cast<u32>(text.size()), &off),
                  1u);
        EXPECT_EQ(std::string(text.data(), off), full.substr(0, cut));
    }
}

}  // namespace
}  // namespace serlane_tq5_test
