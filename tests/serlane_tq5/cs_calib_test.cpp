// Clock-slice calibration start over the macro model: the PLL settings before it, the bypass words of
// the selected column in the firmware API, the request, and the firmware's clock-slice sequence that
// follows the release.
#include <array>
#include <string>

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

// A spread-spectrum use mode sets its PLL's loop for spread spectrum and the depth (frequency,
// attenuation, amplitude) by the mode; a plain mode sets the plain loop, for PCIe or not, and leaves
// the depth as it was.
TEST_F(Tq5CsCalib, PllLoopAndSpreadSpectrumDepthFollowTheUseMode) {
    using Loop = std::array<u32, 4>;  // DLFCINTSEL, then the depth
    struct Case {
        u32 pll_id;
        u32 use_mode;
        Loop loop;
    };
    const Case cases[] = {
        {0, 9, {21, 50, 1, 31}},
        {0, 10, {21, 47, 2, 33}},
        {0, 12, {21, 47, 2, 33}},
        {0, TAVIX_USE_MODE_PCIE, {3, 0, 0, 0}},
        {0, TAVIX_USE_MODE_SAS, {20, 0, 0, 0}},
        {1, 12, {21, 53, 3, 29}},
        {1, 10, {21, 42, 1, 38}},
        {1, 9, {21, 16, 2, 101}},
        {1, TAVIX_USE_MODE_PCIE, {13, 0, 0, 0}},
        {1, TAVIX_USE_MODE_SAS, {20, 0, 0, 0}},
    };
    const std::uint32_t loop_reg[] = {0x0016, 0x0028}, freq_reg[] = {0x01F0, 0x01F6},
                        att_reg[] = {0x01F8, 0x01FE}, camp_reg[] = {0x01F2, 0x01FA};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.pll_id) + " " + std::to_string(c.use_mode));
        for (std::uint32_t reg :
             {loop_reg[c.pll_id], freq_reg[c.pll_id], att_reg[c.pll_id], camp_reg[c.pll_id]}) {
            Macro(5).poke(reg, 0);
        }
        TAVIX_CS_USE_S cs{};
        cs.use_mode = static_cast<TAVIX_USE_MODE_E>(c.use_mode);
        cs.refclk_khz = 100000;
        cs.cs_div_csr0 = 0x8A98;
        cs.cs_div_csr1 = 0x8430;
        ASSERT_EQ(tavsd_cs_cfg_before_calib_tq5r2(&ctx, c.pll_id, &cs), 0u);
        const Loop got = {(Macro(5).peek(loop_reg[c.pll_id]) >> 11) & 0x1Fu,
                          (Macro(5).peek(freq_reg[c.pll_id]) >> 5) & 0x1FFu,
                          (Macro(5).peek(att_reg[c.pll_id]) >> 12) & 0x7u,
                          (Macro(5).peek(camp_reg[c.pll_id]) >> 6) & 0x7Fu};
        EXPECT_EQ(got, c.loop);
    }
}

// The check waits for the firmware's sequence, then reads each started PLL's lock. A failed
// clock slice leaves no rate plan behind, timed out or out of lock.
TEST_F(Tq5CsCalib, CheckClearsThePlansOfAFailedClockSlice) {
    struct Case {
        const char *what;
        sim::Serdes16Answer withheld;
        unsigned index;
        u32 status;
        u32 plan0, plan1;
        const char *line;
    };
    const Case cases[] = {
        {"healthy", sim::Serdes16Answer::kCount, 0, 0, 13, 15, nullptr},
        {"PLL0 never locks", sim::Serdes16Answer::kPllLock, 0, 1, 0, 15,
         "\nchip_id0 macro5 pll0 is out of lock  "},
        {"PLL1 never locks", sim::Serdes16Answer::kPllLock, 1, 1, 13, 0,
         "\nchip_id0 macro5 pll1 is out of lock  "},
        {"sequence never done", sim::Serdes16Answer::kTopFsmDone, 0, 0x13, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hk::clear_log();
        if (c.withheld != sim::Serdes16Answer::kCount) {
            Macro(5).withhold(c.withheld, c.index, true);
        }
        Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 13);
        Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, 15);
        ASSERT_EQ(tavsd_reg_write_ensure(&ctx, TAVIX_MCU_ID, CSAPI_CSR0r, TQ5_CS_CALIB_EN_APIf, 0), 0u);
        ASSERT_EQ(tavsd_cs_calib_start_tq5r2(&ctx, 0, 3), 0u);
        const vclock::Nanos t0 = vclock::Clock::instance().now();
        EXPECT_EQ(tavsd_cs_api_chk_tq5r2(&ctx, 3), c.status);
        EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), c.plan0);
        EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1), c.plan1);
        if (c.line != nullptr) {
            // The clock-slice registers follow, the dividers first.
            EXPECT_TRUE(LogHas(c.line));
            EXPECT_TRUE(LogHas(
                "\n chip0 macro5 cs_ds_id0 dump log, log_type[0]: \nChip0 Macro5 CS0 RegValue\n8a98 8430 "))
                << hk::log_text();
        } else {
            EXPECT_FALSE(LogHas("is out of lock"));
            EXPECT_FALSE(LogHas("dump log"));
        }
        if (c.status == 0x13) {
            EXPECT_GE(vclock::Clock::instance().now() - t0, 1000 * vclock::kMs);  // the whole poll budget
        }
        if (c.withheld != sim::Serdes16Answer::kCount) {
            Macro(5).withhold(c.withheld, c.index, false);
        }
    }
}

// A failed read of a PLL's out-of-lock flag yields 0: that PLL counts as locked, even one that
// never locks, and its plan stays.
TEST_F(Tq5CsCalib, AFailedOutOfLockReadCountsAsLocked) {
    struct Case {
        unsigned pll;
        std::uint32_t lock_reg;
    };
    for (const Case &c : {Case{0, kCsCsr2}, Case{1, kCsCsr5}}) {
        SCOPED_TRACE(c.pll);
        hk::clear_log();
        Macro(5).withhold(sim::Serdes16Answer::kPllLock, c.pll, true);
        Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 13);
        Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, 15);
        ASSERT_EQ(tavsd_reg_write_ensure(&ctx, TAVIX_MCU_ID, CSAPI_CSR0r, TQ5_CS_CALIB_EN_APIf, 0), 0u);
        ASSERT_EQ(tavsd_cs_calib_start_tq5r2(&ctx, 0, 3), 0u);
        FaultyAccess faulty;
        faulty.fail(
            [&](bool is_write, u32 macro, u32 reg) { return !is_write && macro == 5 && reg == c.lock_reg; });
        CHIP_SERDES_INFO_ALL_S fctx = faulty.Ctx(5);
        EXPECT_EQ(tavsd_cs_api_chk_tq5r2(&fctx, 3), 0u) << hk::log_text();
        EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), 13u);
        EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1), 15u);
        EXPECT_FALSE(LogHas("is out of lock"));
        EXPECT_FALSE(LogHas("dump log"));
        Macro(5).withhold(sim::Serdes16Answer::kPllLock, c.pll, false);
    }
}

// Lane calibration after the clock slice: the request word, then the firmware's answer for a lane
// that is powered on the locked PLL0 spine; a withheld answer times out with the lane's dump.
TEST_F(Tq5CsCalib, LaneCalibrationRequestAndCheck) {
    ASSERT_EQ(tavsd_cs_calib_start_tq5r2(&ctx, 0, 3), 0u);
    ASSERT_EQ(tavsd_cs_api_chk_tq5r2(&ctx, 3), 0u);
    ASSERT_EQ(tavsd_macro_ds_powerup_tq5r2(&ctx), 0u);
    Macro(5).withhold(sim::Serdes16Answer::kLaneCalib, 3, true);
    ASSERT_EQ(tavsd_set_mcu_reset_tq5r2(&ctx, SERDES_RESET), 0u);
    Macro(5).poke(LaneApi(0, 2), 0x3EA4);  // stale bypass and low-power bits
    ASSERT_EQ(tavsd_ds_calib_start_tq5r2(&ctx, 2), 0u);
    EXPECT_EQ(Macro(5).peek(LaneApi(0, 2)), 0x8000);
    ASSERT_EQ(tavsd_ds_calib_start_tq5r2(&ctx, 3), 0u);
    EXPECT_EQ(Macro(5).peek(LaneApi(0, 3)), 0x8001);  // the column's clock-regulator mode stays
    ASSERT_EQ(tavsd_release_mcu_tq5r2(&ctx), 0u);
    hk::clear_log();
    EXPECT_EQ(tavsd_ds_api_chk_tq5r2(&ctx, 2), 0u);
    EXPECT_EQ(Macro(5).peek(LaneApi(12, 2)), 0x0040);
    EXPECT_EQ(tavsd_ds_api_chk_tq5r2(&ctx, 3), 2u);
    EXPECT_TRUE(LogHas("\nchip_id0 macro_id5 ds3 fw calib timeout, return:0x1"));
    EXPECT_TRUE(LogHas("\n chip0 macro5 cs_ds_id3 dump log, log_type[1]: ")) << hk::log_text();
}

}  // namespace
}  // namespace serlane_tq5_test
