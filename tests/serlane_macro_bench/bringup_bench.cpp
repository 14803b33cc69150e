// Four-step bring-up of every macro of each class on four chips over the macro models: host time,
// bus accesses and virtual time per macro, and the same accesses replayed straight onto the bus in
// the same run. The counter bringup_per_bus is host time over replay time; it should stay at or
// below 2 (the firmware's waits cost the host nothing, so host time follows the access count).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "hostkernel/harness.h"
#include "macro_classes.h"
#include "sim/arm_soc.h"

namespace {

using Clock = std::chrono::steady_clock;
using serlane_macro_bench::Class16G;
using serlane_macro_bench::Class30G;
constexpr u32 kChips = 4;

// Each pass builds a fresh SoC, bank and kernel with the timer paused, times the clock and lane
// bring-up, then times a replay of the logged accesses with a second pair of clock readings. The
// sums run over all passes, so the counters are averages and not the figures of one pass.
template <class Class>
void BM_BringUpAllMacrosOfFourChips(benchmark::State &state) {
    Class::PrepareBoard();
    double host_s = 0;
    double bus_s = 0;
    double accesses = 0;
    double virtual_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto soc = std::make_unique<sim::ArmSoc>(sim::ChipVersion::Cs, kChips);
        auto bank = std::make_unique<typename Class::Bank>(*soc);
        auto kernel = std::make_unique<hk::Kernel>(soc->bus(), PLATFORM_MODULE_DIR);
        hk::set_log_echo(nullptr);
        // Set-up results gather in ok and short-circuit, so the remaining set-up calls are skipped
        // after a failure. The outcome is looked at only after the timed part.
        bool ok = chip0_serdes_base_addr_init(CHIP_VER_CS) == 0;
        for (u32 chip = 0; chip < kChips; ++chip) {
            ok = ok && chip0_serdes_software_init(chip, 0, nullptr, 0) == 0 &&
                 chip0_serdes_get_init_value(chip, 0, CHIP0_SERDES_ALL_LANE_NUM,
                                             g_tavix_serdes_init_value[chip]) == 0;
            for (unsigned m = Class::kFirstMacro; m < Class::kFirstMacro + Class::kMacros; ++m) {
                // The log has to start empty here, or the replay would contain set-up accesses
                // that the timed part never made.
                bank->macro(chip, m).clear_log();
            }
        }
        state.ResumeTiming();
        const vclock::Nanos v0 = vclock::Clock::instance().now();
        const Clock::time_point t0 = Clock::now();
        u32 status = 0;
        for (u32 chip = 0; chip < kChips; ++chip) {
            // Statuses are ORed, so one failing call does not stop the rest and any nonzero result
            // survives to the check below.
            status |= Class::ClockInit(chip);
            status |= chip0_serdes_par_init(chip, Class::kLanes,
                                            &g_tavix_serdes_init_value[chip][Class::kFirstLane]);
        }
        const Clock::time_point t1 = Clock::now();
        const vclock::Nanos v1 = vclock::Clock::instance().now();
        state.PauseTiming();
        if (!ok || status != 0) {
            state.SkipWithError("bring-up failed");
            break;
        }
        // The same accesses, timed alone.
        std::vector<std::pair<std::uint64_t, hwbus::Access>> replay;
        for (u32 chip = 0; chip < kChips; ++chip) {
            for (unsigned m = Class::kFirstMacro; m < Class::kFirstMacro + Class::kMacros; ++m) {
                const std::uint64_t base = sim::serdes_base(soc->version(), chip, m);
                for (const hwbus::Access &a : bank->macro(chip, m).log()) {
                    // Log addresses are relative to the macro and are doubled on the bus: a logged
                    // 0x100 goes to base + 0x200. The replay runs macro by macro, whatever order
                    // bring-up reached them in.
                    replay.emplace_back(base + 2 * a.addr, a);
                }
                // Logging goes off once the entries are copied, so the replay does not pay for
                // being recorded itself.
                bank->macro(chip, m).set_log_enabled(false);
            }
        }
        const Clock::time_point r0 = Clock::now();
        for (const auto &[addr, a] : replay) {
            if (a.is_write) {
                soc->bus().write(addr, 4, a.value);
            } else {
                benchmark::DoNotOptimize(soc->bus().read(addr, 4));
            }
        }
        const Clock::time_point r1 = Clock::now();
        host_s += std::chrono::duration<double>(t1 - t0).count();
        bus_s += std::chrono::duration<double>(r1 - r0).count();
        accesses += static_cast<double>(replay.size());
        virtual_ms += static_cast<double>(v1 - v0) / static_cast<double>(vclock::kMs);
        // Teardown reverses the set-up: per-chip state, then the base addresses, then the kernel
        // and the bank, and last the SoC both were built on.
        for (u32 chip = 0; chip < kChips; ++chip) {
            (void)chip0_serdes_software_uninit(chip);
        }
        chip0_serdes_base_addr_free();
        kernel.reset();
        bank.reset();
        soc.reset();
        state.ResumeTiming();
    }
    // Three passes over 4 chips and the 4 macros of the 30G class give a divisor of 48; the 7
    // macros of the 16G class give 84.
    const double macros = static_cast<double>(state.iterations()) * kChips * Class::kMacros;
    if (macros > 0) {
        state.counters["host_us_per_macro"] = host_s * 1e6 / macros;
        state.counters["accesses_per_macro"] = accesses / macros;
        state.counters["virtual_ms_per_macro"] = virtual_ms / macros;
        state.counters["bringup_per_bus"] = bus_s > 0 ? host_s / bus_s : 0;
    }
}
// The fixed count keeps the library from choosing its own number of passes, each of which rebuilds
// the whole SoC model.
BENCHMARK(BM_BringUpAllMacrosOfFourChips<Class30G>)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BringUpAllMacrosOfFourChips<Class16G>)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
