// Host cost of virtual time: a driver poll of 10000 x 100 us, and MMIO reads through the bus.
#include <benchmark/benchmark.h>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

#include <linux/delay.h>
#include <linux/io.h>

namespace {

void BM_PollTenThousandHundredMicrosecondSteps(benchmark::State &state)
{
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            udelay(100);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PollTenThousandHundredMicrosecondSteps);

void BM_ReadlThroughTheBus(benchmark::State &state)
{
    sim::ArmSoc soc;
    hk::Kernel kernel(soc.bus(), PLATFORM_MODULE_DIR);
    char *window = static_cast<char *>(ioremap(sim::serdes_base(sim::ChipVersion::Cs, 3, 10), sim::kSerdesWindow));
    std::uint32_t sum = 0;
    for (auto _ : state) {
        sum += readl(window + 0x3FFFC);
    }
    benchmark::DoNotOptimize(sum);
    iounmap(window);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadlThroughTheBus);

}  // namespace

BENCHMARK_MAIN();
