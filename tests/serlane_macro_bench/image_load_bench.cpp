// Host cost of an MCU image load of each macro class (16384 raw register writes through the field
// layer, the MMIO layer and the bus into the macro model; the 16G class then writes and reads back
// its error flags and inhibits) beside 16384 plain bus writes to the same MCU RAM, timed in the same
// run. The counter load_per_bus is their ratio; it should stay at or below 2.
#include <benchmark/benchmark.h>

#include <chrono>

#include "hostkernel/harness.h"
#include "macro_classes.h"
#include "sim/arm_soc.h"

namespace {

using Clock = std::chrono::steady_clock;
using serlane_macro_bench::Class16G;
using serlane_macro_bench::Class30G;

template <class Class>
void BM_ImageLoadAgainstBusWrites(benchmark::State &state) {
    sim::ArmSoc soc(sim::ChipVersion::Cs);
    typename Class::Bank bank(soc);
    hk::Kernel kernel(soc.bus(), PLATFORM_MODULE_DIR);
    if (chip0_serdes_base_addr_init(CHIP_VER_CS) != 0 || chip0_serdes_software_init(0, 0, nullptr, 0) != 0) {
        state.SkipWithError("serlane not set up");
        return;
    }
    hk::set_log_echo(nullptr);
    CHIP_SERDES_INFO_ALL_S ctx{&g_chip0_serdes_info, 0, Class::kImageMacro, 0};
    u32 match = 0;
    (void)tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, &match, 3);
    bank.macro(0, Class::kImageMacro).set_log_enabled(false);
    const std::uint64_t ram = sim::serdes_base(soc.version(), 0, Class::kImageMacro) + 2 * TAVSD_MCU_RAM_BASE;
    double load_s = 0;
    double bus_s = 0;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        u32 ret = Class::LoadImage(&ctx);
        Clock::time_point t1 = Clock::now();
        for (std::uint32_t i = 0; i < MCU_RAM_WORDS_TQ7BP; ++i) {
            soc.bus().write(ram + 4 * i, 4, Class::Image()[2 * i]);
        }
        Clock::time_point t2 = Clock::now();
        benchmark::DoNotOptimize(ret);
        load_s += std::chrono::duration<double>(t1 - t0).count();
        bus_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["load_per_bus"] = bus_s > 0 ? load_s / bus_s : 0;
    (void)chip0_serdes_software_uninit(0);
    chip0_serdes_base_addr_free();
}
BENCHMARK(BM_ImageLoadAgainstBusWrites<Class30G>)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImageLoadAgainstBusWrites<Class16G>)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
