// Clock-slice calibration start over the macro model: the bypass words of the selected column in
// the firmware API, the request, and the firmware's clock-slice sequence that follows the release.
#include "tq5_fixture.h"

namespace serlane_tq5_test {
namespace {

constexpr std::uint32_t kCsCsr2 = 0x0004, kCsCsr5 = 0x000A, kCsApiCsr0 = 0x1FFE6, kCsApiCsr1 = 0x1FFE8,
                        kTopApiCsr0 = 0x1FFFE;

class Tq5CsCalib : public Tq5Test {
  protected:
    void SetUp() override {
        Tq5Test::SetUp();
        PinsUp(5);
        ctx = Ctx(5);
        ASSERT_EQ(tavsd_load_firmware_tq5r2(&ctx, 1), 0u);
        // Plans 13 and 15: 15 and 16 GHz VCOs, both PLLs powered.
        ASSERT_EQ(tavsd_write_reg(&ctx, TAVIX_MCU_ID, CS_CSR0r, TQ5_CS_CSR0_ALLf, 0x8A98), 0u);
        ASSERT_EQ(tavsd_write_reg(&ctx, TAVIX_MCU_ID, CS_CSR1r, TQ5_CS_CSR1_ALLf, 0x8430), 0u);
        ASSERT_EQ(tavsd_write_reg(&ctx, TAVIX_MCU_ID, CS_CSR3r, TQ5_CS_CSR3_ALLf, 0x28FE), 0u);
        ASSERT_EQ(tavsd_set_pll_power_up_tq5r2(&ctx, 1), 0u);
        Macro(5).clear_log();
    }
    u32 Lanes() const { return g_chip0_serdes_info.chip_macro_info[5].ds_num; }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

TEST_F(Tq5CsCalib, ColumnWordsThenRequestThenReleasedFirmwareLocksThePlls) {
    struct Case {
        u32 band_gap_en, pll_bit_map;
        std::uint16_t cs_word, lane_csr0, lane_csr1;
    };
    const Case cases[] = {
        {1, 3, 0x0000, 0x0001, 0x8000},  // A
        {0, 3, 0x0003, 0x0001, 0x8000},  // C
        {0, 1, 0x3FEB, 0x0019, 0x0000},  // D
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pll_bit_map + 4 * c.band_gap_en);
        ASSERT_EQ(tavsd_reg_write_ensure(&ctx, TAVIX_MCU_ID, CSAPI_CSR0r, TQ5_CS_CALIB_EN_APIf, 0), 0u);
        ASSERT_EQ(tavsd_cs_calib_start_tq5r2(&ctx, c.band_gap_en, c.pll_bit_map), 0u);
        EXPECT_TRUE(Macro(5).firmware_running());
        EXPECT_EQ(Macro(5).peek(kCsApiCsr1), c.cs_word);
        EXPECT_EQ(Macro(5).peek(kCsApiCsr0), 0x8000);
        for (u32 l = 0; l < Lanes(); ++l) {
            EXPECT_EQ(Macro(5).peek(LaneApi(0, l)), c.lane_csr0) << l;
            EXPECT_EQ(Macro(5).peek(LaneApi(1, l)), c.lane_csr1) << l;
        }
        EXPECT_EQ(Macro(5).peek(kTopApiCsr0), 0x0000);
        vclock::Clock::instance().sleep_for(5 * vclock::kMs);
        EXPECT_EQ(Macro(5).peek(kTopApiCsr0), 0x8000);
        EXPECT_EQ(Macro(5).peek(kCsCsr2), 0x0000);
        EXPECT_EQ(Macro(5).peek(kCsCsr5), 0x0000);
    }
}

TEST_F(Tq5CsCalib, UnknownPairWritesNothingAndLeavesTheMcuHeld) {
    EXPECT_EQ(tavsd_cs_calib_start_tq5r2(&ctx, 1, 1), 0x22u);
    const Writes w = WritesOf(5);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], (std::pair<std::uint32_t, std::uint16_t>{kCpCsr8, 0x0000}));
    EXPECT_FALSE(Macro(5).firmware_running());
    EXPECT_TRUE(LogHas("tavsd_cs_calib_api_set_tq5r2(chip_info, band_gap_en, pll_bit_map)"));
}

}  // namespace
}  // namespace serlane_tq5_test
