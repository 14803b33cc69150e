// Eye measurements over the 16G macro model on a brought-up lane: the four-point eye, the full
// vertical scan as text and as points, with the firmware's DFE adaptation paused and restored.
#include <functional>
#include <regex>
#include <sstream>

#include "tq5_fixture.h"

namespace serlane_tq5_test::eye_scan {
namespace {

constexpr std::uint32_t kDsRxCsr10 = 0x4094;
constexpr u32 kLane = 0;  // lane 36

class Tq5EyeScan : public Tq5BroughtUp {
  protected:
    void RateMode(u32 mode) {
        const std::uint16_t v = Macro(5).peek(LaneReg(kDsRxCsr10, kLane));
        Macro(5).poke(LaneReg(kDsRxCsr10, kLane), static_cast<std::uint16_t>((v & ~0x0C00u) | (mode << 10)));
    }
    u32 DfeEnable() { return Macro(5).peek(LaneApi(5, kLane)) & 1u; }
    TAVIX_EYE_MODE_SEL_S Vertical(u32 mode = 1) {
        TAVIX_EYE_MODE_SEL_S cfg{};
        cfg.scan_mode = static_cast<TAVIX_SERDES_EYE_SCAN_MODE_E>(mode);
        cfg.data_rate_k = 2500000;
        return cfg;
    }
};

TEST_F(Tq5EyeScan, FourPointEyeOfTheLaneWithAdaptationRestored) {
    ASSERT_EQ(DfeEnable(), 1u);
    TAVIX_EYE_RESULT_S r{};
    ASSERT_EQ(tavsd_eye_online_scan_tq5r2(&ctx, kLane, &r, 2500000, 0), 0u) << hk::log_text();
    EXPECT_EQ(r.iVn, -40);
    EXPECT_EQ(r.iVp, 40);
    EXPECT_EQ(r.iPn, -24);
    EXPECT_EQ(r.iPp, 24);
    EXPECT_EQ(DfeEnable(), 1u);
    EXPECT_EQ(Macro(5).peek(0x409E) & 0x8000u, 0u);  // eye monitor left powered down
    // Sums -31 and 29 over three vertical passes: toward zero.
    Macro(5).script_eye_corners(kLane, {{-10, 10}, {-10, 10}, {-11, 9}});
    ASSERT_EQ(tavsd_eye_online_scan_tq5r2(&ctx, kLane, &r, 2500000, 0), 0u);
    EXPECT_EQ(r.iVn, -10);
    EXPECT_EQ(r.iVp, 9);
    EXPECT_EQ(tavsd_eye_online_scan_tq5r2(&ctx, kLane, &r, 0, 0), 1u);
    EXPECT_TRUE(LogHas(" please enter data rate(khz)\n"));
}

// The firmware's DFE adaptation is paused for the scan and restored after; with the MCU held
// nothing adapts, and the enable is left alone.
TEST_F(Tq5EyeScan, FourPointEyePausesTheRunningAdaptation) {
    struct Case {
        bool held;
        Writes dfe_writes;  // to the lane's DSAPI_CSR5
    };
    const Case cases[] = {
        {false, {{LaneApi(5, kLane), 0x0000}, {LaneApi(5, kLane), 0x0001}}},
        {true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.held);
        ASSERT_EQ(tavsd_set_mcu_reset_tq5r2(&ctx, c.held ? SERDES_RESET : SERDES_UNDO_RESET), 0u);
        Macro(5).clear_log();
        TAVIX_EYE_RESULT_S r{};
        ASSERT_EQ(tavsd_eye_online_scan_tq5r2(&ctx, kLane, &r, 2500000, 0), 0u) << hk::log_text();
        Writes dfe;
        for (const auto &w : WritesOf(5)) {
            if (w.first == LaneApi(5, kLane)) {
                dfe.push_back(w);
            }
        }
        EXPECT_EQ(dfe, c.dfe_writes);
    }
}

// The tool's lane power-down (receiver and transmitter) leaves the eye monitor nothing to see: the
// four-point eye of the lane is closed until the lane is powered up again.
TEST_F(Tq5EyeScan, FourPointEyeOfALanePoweredDownIsClosed) {
    struct Case {
        SERDES_POWER_TYPE_E power;
        std::vector<int32> eye;  // low, top, left, right
    };
    for (const Case &c : {Case{SERDES_POWER_DOWN, {0, 0, 0, 0}}, Case{SERDES_POWER_UP, {-40, 40, -24, 24}}}) {
        SCOPED_TRACE(c.power);
        ASSERT_EQ(chip_serdes_set_ds_power(0, 36, c.power), 0u) << hk::log_text();
        TAVIX_EYE_RESULT_S r{};
        ASSERT_EQ(chip_serdes_eye_scan_four_point(0, 36, &r), 0u) << hk::log_text();
        EXPECT_EQ((std::vector<int32>{r.iVn, r.iVp, r.iPn, r.iPp}), c.eye);
        EXPECT_EQ(DfeEnable(), 1u);
    }
}

TEST_F(Tq5EyeScan, FullScanAsTextPrintsEveryPointOfRateModeZero) {
    RateMode(0);
    std::vector<char> text(64 * 1024);
    u32 off = 0;
    TAVIX_EYE_MODE_SEL_S cfg = Vertical();
    ASSERT_EQ(tavsd_eye_scan_full_tq5r2(&ctx, kLane, &cfg, text.data(), static_cast<u32>(text.size()), &off),
              0u)
        << hk::log_text();
    std::istringstream in(std::string(text.data(), off));
    std::string line;
    unsigned lines = 0;
    const std::regex point("^0,-?[0-9]+,(5|7|9|11|13|15),-?[0-9]+,-?[0-9]+$");
    while (std::getline(in, line)) {
        EXPECT_TRUE(std::regex_match(line, point)) << line;
        ++lines;
    }
    EXPECT_EQ(lines, 396u);
    EXPECT_EQ(std::string(text.data(), 13), "0,0,5,-40,40\n");
    EXPECT_EQ(DfeEnable(), 1u);
}

TEST_F(Tq5EyeScan, FullScanIntoAnArrayNeedsRoomBeyondTheLastPoint) {
    RateMode(0);
    struct Case {
        u32 rate_mode, len, status, count;
    };
    for (const Case &c : {Case{0, 396, 0x274, 396}, Case{0, 397, 0, 396}, Case{2, 2000, 0, 1542}}) {
        SCOPED_TRACE(c.len);
        RateMode(c.rate_mode);
        std::vector<TAVIX_FULL_EYE_POINT_S> points(c.len);
        u32 count = 0;
        TAVIX_EYE_MODE_SEL_S cfg = Vertical(3);
        EXPECT_EQ(tavsd_eye_scan_full_data_tq5r2(&ctx, kLane, &cfg, points.data(), c.len, &count), c.status);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(points[0].scan_mode, 1u);  // mode 3 is not mode 1
        EXPECT_EQ(points[0].eye_cor0, -40);
    }
    // A full array on entry takes nothing.
    std::vector<TAVIX_FULL_EYE_POINT_S> one(1);
    u32 count = 1;
    TAVIX_EYE_MODE_SEL_S cfg = Vertical();
    EXPECT_EQ(tavsd_eye_scan_full_data_tq5r2(&ctx, kLane, &cfg, one.data(), 1, &count),
              (((2u << 4) | 5u) << 4) | 4u);
    EXPECT_EQ(count, 1u);
}

// The phase range follows RXRATEMODE r, -(32 << r) .. 32 << r, cut to the 8-bit phase offset's
// -128 .. 127 (rate modes 2 and 3); phase 0 is measured on the way up and again on the way down.
TEST_F(Tq5EyeScan, FullScanPhaseRangeByRateMode) {
    struct Case {
        u32 rate_mode;
        int up, down;
    };
    for (const Case &c : {Case{0, 32, -32}, Case{1, 64, -64}, Case{2, 127, -128}, Case{3, 127, -128}}) {
        SCOPED_TRACE(c.rate_mode);
        RateMode(c.rate_mode);
        const u32 ups = static_cast<u32>(c.up) + 1;
        const u32 per_window = ups + static_cast<u32>(-c.down) + 1;
        std::vector<TAVIX_FULL_EYE_POINT_S> points(6 * per_window + 1);
        u32 count = 0;
        TAVIX_EYE_MODE_SEL_S cfg = Vertical();
        ASSERT_EQ(tavsd_eye_scan_full_data_tq5r2(&ctx, kLane, &cfg, points.data(),
                                                 static_cast<u32>(points.size()), &count),
                  0u)
            << hk::log_text();
        ASSERT_EQ(count, 6 * per_window);
        for (u32 w = 0; w < 6; ++w) {
            const TAVIX_FULL_EYE_POINT_S *p = &points[w * per_window];
            EXPECT_EQ(p[0].phase, 0);
            EXPECT_EQ(p[ups - 1].phase, c.up);
            EXPECT_EQ(p[ups].phase, 0);
            EXPECT_EQ(p[per_window - 1].phase, c.down);
            EXPECT_EQ(p[0].scan_win, 5 + 2 * w);
        }
    }
}

TEST_F(Tq5EyeScan, FullScanServesOnlyVerticalModes) {
    TAVIX_EYE_MODE_SEL_S cfg = Vertical(0);
    std::vector<TAVIX_FULL_EYE_POINT_S> points(10);
    u32 count = 0;
    EXPECT_EQ(tavsd_eye_scan_full_data_tq5r2(&ctx, kLane, &cfg, points.data(), 10, &count), (4u << 4) | 4u);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(LogHas("\nChip 0 Macro 5 Ds 0 eyescan failed!, Only support Vertical Scan\n"));
    EXPECT_EQ(DfeEnable(), 1u);
}

// The "Serdes chk err" lines of the log, line numbers masked.
std::string ChkErrLines() {
    std::string out;
    for (const hk::LogLine &l : hk::log_lines()) {
        if (l.text.rfind("Serdes chk err ", 0) == 0) {
            out += std::regex_replace(l.text, std::regex(" \\d+: "), " N: ");
        }
    }
    return out;
}

// A failed scan is reported after the DFE enable is restored, with its own step and text: the
// four-point eye with no room for its result (13, step 3), the full scan of a horizontal mode
// (4, step 4). A failed restore is reported instead of the scan, with step 3.
TEST_F(Tq5EyeScan, FailedScanIsReportedAfterAdaptationIsRestored) {
    struct Case {
        const char *what;
        std::function<u32(CHIP_SERDES_INFO_ALL_S *)> scan;
        bool restore_fails;
        u32 status;
        std::string lines;
        std::vector<u32> dfe_writes;
    };
    std::vector<TAVIX_FULL_EYE_POINT_S> points(10);
    u32 count = 0;
    TAVIX_EYE_MODE_SEL_S horizontal = Vertical(0);
    TAVIX_EYE_MODE_SEL_S vertical = Vertical();
    std::vector<char> text(64 * 1024);
    u32 off = 0;
    const auto four_point = [&](CHIP_SERDES_INFO_ALL_S *c) {
        return tavsd_eye_online_scan_tq5r2(c, kLane, nullptr, 2500000, 0);
    };
    const auto full_horizontal = [&](CHIP_SERDES_INFO_ALL_S *c) {
        return tavsd_eye_scan_full_data_tq5r2(c, kLane, &horizontal, points.data(), 10, &count);
    };
    const std::string restore_failed =
        "Serdes chk err tavsd_write_reg_by_addr N: "
        "chip_info->chip_macro_info[macro_id].write_reg_ptr(chip_id, "
        "macro_id, reg_addr, value) ret 0x24\r"
        "Serdes chk err tavsd_eye_mcu_cfg_recover_tq5r2 N: tavsd_reg_write_ensure(chip_info, ds_id, "
        "DSAPI_CSR5r, "
        "TQ5_DS_DFE_EN_APIf, para_save) ret 0x1\r";
    const Case cases[] = {
        {"four-point",
         four_point,
         false,
         0xD3,
         "Serdes chk err tavsd_eye_online_scan_tq5r2 N: "
         "tavsd_four_eye_scan_process_tq5r2(chip_info, ds_id, rslt) ret 0xd\r",
         {0, 1}},
        {"full",
         full_horizontal,
         false,
         0x44,
         "Serdes chk err tavsd_eye_scan_full_com_tq5r2 N: "
         "tavsd_eye_scan_full_process_tq5r2(chip_info, ds_id, scan_mode, sink) ret 0x4\r",
         {0, 1}},
        // The restore's write is refused once; its read-back retries do not mend the status.
        {"four-point, restore fails",
         four_point,
         true,
         0x123,
         "Serdes chk err tavsd_write_reg_by_addr N: "
         "chip_info->chip_macro_info[macro_id].write_reg_ptr(chip_id, "
         "macro_id, reg_addr, value) ret 0x24\r"
         "Serdes chk err tavsd_eye_mcu_cfg_recover_tq5r2 N: tavsd_reg_write_ensure(chip_info, ds_id, "
         "DSAPI_CSR5r, "
         "TQ5_DS_DFE_EN_APIf, para_save) ret 0x1\r"
         "Serdes chk err tavsd_eye_online_scan_tq5r2 N: tavsd_eye_mcu_cfg_recover_tq5r2(chip_info, ds_id, "
         "para_save) ret 0x12\r",
         {}},
        // The full scan's own step is 4: a failed restore still ends with step 3, whether the scan
        // failed too (a horizontal mode) or passed (a vertical scan as text).
        {"full, restore fails",
         full_horizontal,
         true,
         0x123,
         (restore_failed +
          "Serdes chk err tavsd_eye_scan_full_com_tq5r2 N: tavsd_eye_mcu_cfg_recover_tq5r2(chip_info, ds_id, "
          "para_save) ret 0x12\r"),
         {}},
        {"full as text, restore fails",
         [&](CHIP_SERDES_INFO_ALL_S *c) {
             off = 0;
             return tavsd_eye_scan_full_tq5r2(c, kLane, &vertical, text.data(), static_cast<u32>(text.size()),
                                              &off);
         },
         true,
         0x123,
         (restore_failed +
          "Serdes chk err tavsd_eye_scan_full_com_tq5r2 N: tavsd_eye_mcu_cfg_recover_tq5r2(chip_info, ds_id, "
          "para_save) ret 0x12\r"),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaultyAccess faulty;
        const u32 word = LaneApi(5, kLane);
        unsigned writes = 0;
        faulty.fail([&](bool w, u32, u32 r) { return c.restore_fails && w && r == word && ++writes == 2; });
        CHIP_SERDES_INFO_ALL_S f = faulty.Ctx(5);
        hk::clear_log();
        Macro(5).clear_log();
        EXPECT_EQ(c.scan(&f), c.status);
        EXPECT_EQ(ChkErrLines(), c.lines) << hk::log_text();
        std::vector<u32> got;
        for (const auto &w : WritesOf(5)) {
            if (w.first == LaneApi(5, kLane)) {
                got.push_back(w.second);
            }
        }
        if (!c.restore_fails) {
            EXPECT_EQ(got, c.dfe_writes);
        }
    }
    EXPECT_GT(off, 0u);  // the vertical scan as text went through before its restore failed
}

}  // namespace
}  // namespace serlane_tq5_test::eye_scan
