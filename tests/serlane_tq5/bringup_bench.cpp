// Four-step bring-up of every 16G-class lane of four chips (lanes 28 to 67, macros 4 to 10) over the
// macro models: host time, MMIO accesses and virtual time per macro. The firmware's waits cost the
// host nothing, so host time follows the access count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "chip0_lane_ops.h"
#include "chip0_serdes.h"
#include "hostkernel/harness.h"
#include "sim/arm_soc.h"
#include "sim/serdes16_bank.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr u32 kChips = 4;
constexpr u32 kFirstLane = 28;
constexpr u32 kLanes = 40;

// Builds a fresh model of the four chips for each iteration with the timer paused, times only the
// bring-up calls, then counts the accesses and tears everything down, paused again. The sums over
// iterations become per-macro counters at the end.
void BM_BringUpAll16GLanesOfFourChips(benchmark::State &state) {
    double host_s = 0;
    double accesses = 0;
    double virtual_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto soc = std::make_unique<sim::ArmSoc>(sim::ChipVersion::Cs, kChips);
        auto bank = std::make_unique<sim::Serdes16Bank>(*soc);
        auto kernel = std::make_unique<hk::Kernel>(soc->bus(), PLATFORM_MODULE_DIR);
        hk::set_log_echo(nullptr);
        bool ok = chip0_serdes_base_addr_init(CHIP_VER_CS) == 0;
        for (u32 chip = 0; chip < kChips; ++chip) {
            // The && chain stops the set-up at the first failure, which is reported only after the
            // timed part.
            ok = ok && chip0_serdes_software_init(chip, 0, nullptr, 0) == 0 &&
                 chip0_serdes_get_init_value(chip, 0, CHIP0_SERDES_ALL_LANE_NUM, g_tavix_serdes_init_value[chip]) == 0;
            for (unsigned m = sim::kSerdes16First; m < sim::kSerdes16First + sim::kSerdes16Macros; ++m) {
                // Drops accesses made during set-up, so the log sizes read later count the
                // bring-up alone.
                bank->macro(chip, m).clear_log();
            }
        }
        state.ResumeTiming();
        const vclock::Nanos v0 = vclock::Clock::instance().now();
        const Clock::time_point t0 = Clock::now();
        u32 status = 0;
        for (u32 chip = 0; chip < kChips; ++chip) {
            // The chip's record table covers all lanes, so the call gets the address of lane 28's
            // record and a count of 40.
            status |= chip0_serdes_par_init(chip, kLanes, &g_tavix_serdes_init_value[chip][kFirstLane]);
        }
        const Clock::time_point t1 = Clock::now();
        const vclock::Nanos v1 = vclock::Clock::instance().now();
        state.PauseTiming();
        if (!ok || status != 0) {
            state.SkipWithError("bring-up failed");
            break;
        }
        for (u32 chip = 0; chip < kChips; ++chip) {
            for (unsigned m = sim::kSerdes16First; m < sim::kSerdes16First + sim::kSerdes16Macros; ++m) {
                accesses += static_cast<double>(bank->macro(chip, m).log().size());
            }
        }
        host_s += std::chrono::duration<double>(t1 - t0).count();
        virtual_ms += static_cast<double>(v1 - v0) / static_cast<double>(vclock::kMs);
        for (u32 chip = 0; chip < kChips; ++chip) {
            (void)chip0_serdes_software_uninit(chip);
        }
        chip0_serdes_base_addr_free();
        // Released by hand while the timer is paused, users before what they use: the kernel and
        // the bank were built on the SoC, which goes last. Left to the end of the scope, this
        // would run after ResumeTiming and be measured.
        kernel.reset();
        bank.reset();
        soc.reset();
        state.ResumeTiming();
    }
    // Three iterations of four chips with seven macros each give a divisor of 84.
    const double macros = static_cast<double>(state.iterations()) * kChips * sim::kSerdes16Macros;
    if (macros > 0) {
        state.counters["host_us_per_macro"] = host_s * 1e6 / macros;
        state.counters["mmio_per_macro"] = accesses / macros;
        state.counters["virtual_ms_per_macro"] = virtual_ms / macros;
    }
}
BENCHMARK(BM_BringUpAll16GLanesOfFourChips)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
