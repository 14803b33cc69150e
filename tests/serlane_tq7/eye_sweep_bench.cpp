// Full eye sweeps of one 30G-class lane over the macro model: host time and bus accesses per point,
// and the same accesses replayed straight onto the bus in the same run. The counter sweep_per_bus
// is host time over replay time; it should stay at or below 2 (the scan waits cost the host
// nothing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "chip0_lane_ops.h"
#include "chip0_serdes.h"
#include "hostkernel/harness.h"
#include "sim/arm_soc.h"
#include "sim/serdes30_bank.h"
#include "tavsd_tq7r2.h"

namespace {

using Clock = std::chrono::steady_clock;
// Times the full eye sweep of one lane on the macro model and compares it with the bare cost of
// its bus traffic. An iteration runs the sweep with access logging on, copies the log, then
// replays the same reads and writes directly on the bus. Both times are summed over the iterations
// and turned into counters at the end, so the ratio is one of totals. The models and the driver's
// bring-up are made once per benchmark and shared by its iterations.
constexpr u32 kMacro = 2;
constexpr u32 kLane = 4;

void BM_FullEyeSweep(benchmark::State &state) {
    const auto mode = static_cast<TAVIX_SERDES_EYE_SCAN_MODE_E>(state.range(0));
    const u32 clk_sel_cs[4] = {0, 0, 1, 1};
    for (u32 m = 0; m < 4; ++m) {
        g_chip0_serdes_reuse_cfg[m].clk_cfg[0].value = clk_sel_cs[m];
    }
    // The bank is built on the SoC and the kernel on its bus, so the SoC must outlive both; locals
    // are destroyed in reverse order, which ensures that.
    auto soc = std::make_unique<sim::ArmSoc>(sim::ChipVersion::Cs, 1);
    auto bank = std::make_unique<sim::Serdes30Bank>(*soc);
    auto kernel = std::make_unique<hk::Kernel>(soc->bus(), PLATFORM_MODULE_DIR);
    hk::set_log_echo(nullptr);
    // The chain stops at the first failing step. The order matters: the init values are fetched
    // into the array whose entry 4 is then passed to the lane's initialisation.
    bool ok =
        chip0_serdes_base_addr_init(CHIP_VER_CS) == 0 && chip0_serdes_software_init(0, 0, nullptr, 0) == 0 &&
        chip0_serdes_get_init_value(0, 0, CHIP0_SERDES_ALL_LANE_NUM, g_tavix_serdes_init_value[0]) == 0 &&
        chip0_serdes_clock_init(0, kMacro, nullptr) == 0 &&
        chip0_serdes_par_init(0, 8, &g_tavix_serdes_init_value[0][4]) == 0;
    sim::Serdes30Macro &macro = bank->macro(0, kMacro);
    const std::uint32_t csr12 = 0x4098 + 512 * kLane;
    // Clears bits 12 to 10, the receive rate mode, and keeps the rest. For lane 4 the register is
    // 0x4098 + 4 * 512 = 0x4898.
    macro.poke(csr12, static_cast<std::uint16_t>(macro.peek(csr12) & ~0x1C00));  // full rate
    const CHIP_SERDES_INFO_ALL_S ctx{&g_chip0_serdes_info, 0, kMacro, kLane};
    // Large enough for the longer of the two sweeps, 1914 points.
    std::vector<TAVIX_FULL_EYE_POINT_S> points(2000);
    double host_s = 0;
    double bus_s = 0;
    double accesses = 0;
    double n_points = 0;
    for (auto _ : state) {
        // SkipWithError does not leave the loop by itself, hence the break.
        if (!ok) {
            state.SkipWithError("bring-up failed");
            break;
        }
        macro.clear_log();
        macro.set_log_enabled(true);
        TAVIX_EYE_MODE_SEL_S sel{mode, 25781250, {1, 0}};
        u32 valid = 0;
        const Clock::time_point t0 = Clock::now();
        const u32 status = tavsd_eye_scan_full_data_tq7(&ctx, kLane, &sel, points.data(),
                                                        static_cast<u32>(points.size()), &valid);
        const Clock::time_point t1 = Clock::now();
        // Keeps the replay out of the benchmark's own reported time; the counters use the separate
        // time points.
        state.PauseTiming();
        if (status != 0) {
            state.SkipWithError("sweep failed");
            break;
        }
        const std::uint64_t base = sim::serdes_base(soc->version(), 0, kMacro);
        const std::vector<hwbus::Access> log = macro.log();
        // The replay walks a copy, and with logging off its accesses are not recorded again.
        macro.set_log_enabled(false);
        const Clock::time_point r0 = Clock::now();
        for (const hwbus::Access &a : log) {
            if (a.is_write) {
                // Logged addresses are register addresses and the bus wants twice that: 0x4898 is
                // reached at base + 0x9130.
                soc->bus().write(base + 2 * a.addr, 4, a.value);
            } else {
                // The value read is unused, so this keeps the compiler from dropping the read.
                benchmark::DoNotOptimize(soc->bus().read(base + 2 * a.addr, 4));
            }
        }
        const Clock::time_point r1 = Clock::now();
        host_s += std::chrono::duration<double>(t1 - t0).count();
        bus_s += std::chrono::duration<double>(r1 - r0).count();
        accesses += static_cast<double>(log.size());
        n_points += valid;
        state.ResumeTiming();
    }
    // Stays 0 when the run was skipped before a sweep finished, which would otherwise divide by
    // zero.
    if (n_points > 0) {
        state.counters["host_us_per_point"] = host_s * 1e6 / n_points;
        state.counters["accesses_per_point"] = accesses / n_points;
        state.counters["sweep_per_bus"] = bus_s > 0 ? host_s / bus_s : 0;
    }
    (void)chip0_serdes_software_uninit(0);
    // Teardown also follows a failed bring-up, and it runs while the models still exist, as they
    // are destroyed only when the function returns.
    chip0_serdes_base_addr_free();
}
// Inner vertical (198 points) and outer horizontal (1914 points).
BENCHMARK(BM_FullEyeSweep)
    ->Arg(TAVIX_SERDES_AUTO_INNER_EYE_SCAN_VER)
    ->Arg(TAVIX_SERDES_AUTO_OUTER_EYE_SCAN_HOR)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
