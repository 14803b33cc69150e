// Host cost of virtual time: a driver poll of 10000 x 100 us, and MMIO reads through the bus.
#include <benchmark/benchmark.h>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

#include <linux/delay.h>
#include <linux/io.h>

namespace {

// Each udelay moves the virtual clock, so the benchmark measures what 10000 such steps cost the
// host, not the one second they stand for. Items are counted per udelay, which makes the reported
// rate one of single steps.
void BM_PollTenThousandHundredMicrosecondSteps(benchmark::State &state) {
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            udelay(100);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PollTenThousandHundredMicrosecondSteps);

// The window is mapped once before the timed loop, so the loop measures readl alone.
void BM_ReadlThroughTheBus(benchmark::State &state) {
    sim::ArmSoc soc;
    hk::Kernel kernel(soc.bus(), PLATFORM_MODULE_DIR);
    char *window =
        static_cast<char *>(ioremap(sim::serdes_base(sim::ChipVersion::Cs, 3, 10), sim::kSerdesWindow));
    std::uint32_t sum = 0;
    for (auto _ : state) {
        sum += readl(window + 0x3FFFC);
    }
    // The sum is used here so that the compiler has to keep the reads' results.
    benchmark::DoNotOptimize(sum);
    iounmap(window);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadlThroughTheBus);

// A driver's usual pattern: a macro's SerDes and configuration windows in turn.
void BM_ReadlAlternatingTwoWindows(benchmark::State &state) {
    sim::ArmSoc soc;
    hk::Kernel kernel(soc.bus(), PLATFORM_MODULE_DIR);
    char *serdes =
        static_cast<char *>(ioremap(sim::serdes_base(sim::ChipVersion::Cs, 0, 5), sim::kSerdesWindow));
    char *cfg = static_cast<char *>(ioremap(sim::cfg_base(sim::ChipVersion::Cs, 0, 5), sim::kCfgWindow));
    std::uint32_t sum = 0;
    for (auto _ : state) {
        sum += readl(serdes + 0x2000);
        sum += readl(cfg + 0x2A08);
    }
    benchmark::DoNotOptimize(sum);
    iounmap(cfg);
    iounmap(serdes);
    // Each pass makes one read in either window, so successive reads never fall in the same one,
    // and the item count is two per pass.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ReadlAlternatingTwoWindows);

}  // namespace

BENCHMARK_MAIN();
