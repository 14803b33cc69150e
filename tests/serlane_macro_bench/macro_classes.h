// The two macro classes as the benchmarks drive them: the model bank of each, its macros and lanes
// on a chip, and how the core loads its MCU image.
#ifndef SERLANE_MACRO_BENCH_MACRO_CLASSES_H
#define SERLANE_MACRO_BENCH_MACRO_CLASSES_H

#include "chip0_lane_ops.h"
#include "chip0_serdes.h"
#include "sim/serdes16_bank.h"
#include "sim/serdes30_bank.h"
#include "tavsd_tq5r2.h"
#include "tavsd_tq7r2.h"

namespace serlane_macro_bench {

// The 30G class: macros 0 to 3 carry lanes 0 to 27; their clock selects come from the board's
// reuse table, and each macro's clock slice is brought up before the lanes.
struct Class30G {
    using Bank = sim::Serdes30Bank;
    static constexpr unsigned kFirstMacro = 0;
    static constexpr unsigned kMacros = sim::kSerdes30Macros;
    static constexpr u32 kFirstLane = 0;
    static constexpr u32 kLanes = 28;
    static constexpr unsigned kImageMacro = 1;
    static void PrepareBoard() {
        const u32 clk_sel_cs[kMacros] = {0, 0, 1, 1};
        for (u32 m = 0; m < kMacros; ++m) {
            g_chip0_serdes_reuse_cfg[m].clk_cfg[0].value = clk_sel_cs[m];
        }
    }
    static u32 ClockInit(u32 chip) {
        u32 status = 0;
        for (u32 m = 0; m < kMacros; ++m) {
            status |= chip0_serdes_clock_init(chip, m, nullptr);
        }
        return status;
    }
    static const u8 *Image() { return g_tavix_lr_adapt_tq7; }
    static u32 LoadImage(CHIP_SERDES_INFO_ALL_S *ctx) {
        return tavsd_load_fw_tq7(ctx, g_tavix_lr_adapt_tq7, g_tavix_lr_adapt_tq7_len);
    }
};

// The 16G class: macros 4 to 10 carry lanes 28 to 67; bring-up needs no clock step of its own.
struct Class16G {
    using Bank = sim::Serdes16Bank;
    static constexpr unsigned kFirstMacro = sim::kSerdes16First;
    static constexpr unsigned kMacros = sim::kSerdes16Macros;
    static constexpr u32 kFirstLane = 28;
    static constexpr u32 kLanes = 40;
    static constexpr unsigned kImageMacro = 5;
    static void PrepareBoard() {}
    static u32 ClockInit(u32) { return 0; }
    static const u8 *Image() { return g_tavix_all_ctle_dfe_tq5r2_fw; }
    static u32 LoadImage(CHIP_SERDES_INFO_ALL_S *ctx) {
        return tavsd_load_fw_tq5r2(ctx, g_tavix_all_ctle_dfe_tq5r2_fw, g_tavix_all_ctle_dfe_tq5r2_fw_len);
    }
};

}  // namespace serlane_macro_bench

#endif
