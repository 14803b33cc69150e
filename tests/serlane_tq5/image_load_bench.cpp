// Host cost of a 16G-class MCU image load (16384 raw register writes through the field layer, the
// MMIO layer and the bus into the 16G macro model, then the error-flag and inhibit writes with their
// read-backs) beside 16384 plain bus writes to the same MCU RAM, timed in the same run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "chip0_serdes.h"
#include "hostkernel/harness.h"
#include "sim/arm_soc.h"
#include "sim/serdes16_bank.h"
#include "tavsd_tq5r2.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_Tq5ImageLoadAgainstBusWrites(benchmark::State &state) {
    sim::ArmSoc soc(sim::ChipVersion::Cs);
    sim::Serdes16Bank bank(soc);
    hk::Kernel kernel(soc.bus(), PLATFORM_MODULE_DIR);
    if (chip0_serdes_base_addr_init(CHIP_VER_CS) != 0 || chip0_serdes_software_init(0, 0, nullptr, 0) != 0) {
        state.SkipWithError("serlane not set up");
        return;
    }
    hk::set_log_echo(nullptr);
    CHIP_SERDES_INFO_ALL_S ctx{&g_chip0_serdes_info, 0, 5, 0};
    u32 match = 0;
    (void)tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, &match, 3);
    bank.macro(0, 5).set_log_enabled(false);
    const std::uint64_t ram = sim::serdes_base(soc.version(), 0, 5) + 2 * MCU_RAM_BASE_TQ7BP;
    double load_s = 0;
    double bus_s = 0;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        u32 ret = tavsd_load_fw_tq5r2(&ctx, g_tavix_all_ctle_dfe_tq5r2_fw, g_tavix_all_ctle_dfe_tq5r2_fw_len);
        Clock::time_point t1 = Clock::now();
        for (std::uint32_t i = 0; i < MCU_RAM_WORDS_TQ5BP; ++i) {
            soc.bus().write(ram + 4 * i, 4, g_tavix_all_ctle_dfe_tq5r2_fw[2 * i]);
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
BENCHMARK(BM_Tq5ImageLoadAgainstBusWrites)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
