// Bring-up of every lane of four chips with the recording fake in both model entries: the cost of
// building the macro records, powering the cores up and running the step-major engine.
#include <benchmark/benchmark.h>

#include <memory>

#include "chip0_lane_ops.h"
#include "hostkernel/harness.h"
#include "ops_fake_model.h"
#include "sim/arm_soc.h"

namespace {

// Each iteration times one parallel init of all lanes on four chips, against a fake model and
// simulated registers. The windows are mapped before the chips are registered, and the end of the
// function undoes both in reverse order.
void BM_BringUpAllLanesOfFourChips(benchmark::State &state) {
    sim::ArmSoc soc(sim::ChipVersion::Cs);
    hk::Kernel kernel(soc.bus(), PLATFORM_MODULE_DIR);
    CHIP_VER_E ver = CHIP_VER_END;
    if (chip0_serdes_get_chip_ver(&ver) != 0 || chip0_serdes_base_addr_init(ver) != 0) {
        state.SkipWithError("windows not mapped");
        return;
    }
    // Declared outside the loop so that the fake outlives the runs and the unregistering at the
    // end.
    auto model = std::make_unique<opsfake::Model>();
    for (u32 chip = 0; chip < CHIP0_CHIP_NUM; ++chip) {
        (void)chip0_serdes_software_init(chip, 0, nullptr, 0);
    }
    hk::set_log_echo(nullptr);
    for (auto _ : state) {
        u32 status = 0;
        for (u32 chip = 0; chip < CHIP0_CHIP_NUM; ++chip) {
            status |= chip0_serdes_par_init(chip, CHIP0_SERDES_ALL_LANE_NUM, g_tavix_serdes_init_value[chip]);
        }
        // The combined status is not checked, only kept alive so that the calls cannot be
        // optimised away.
        benchmark::DoNotOptimize(status);
        // The call, kernel and register logs grow with each run, so they are emptied while the
        // clock is stopped.
        state.PauseTiming();
        model->clear_calls();
        hk::clear_log();
        for (unsigned c = 0; c < sim::kChips; ++c) {
            for (unsigned m = 0; m < sim::kMacros; ++m) {
                soc.cfg(c, m).clear_log();
            }
        }
        state.ResumeTiming();
    }
    // One item is one lane, so the reported rate reads as lanes per second.
    state.SetItemsProcessed(state.iterations() * CHIP0_CHIP_NUM * CHIP0_SERDES_ALL_LANE_NUM);
    for (u32 chip = 0; chip < CHIP0_CHIP_NUM; ++chip) {
        (void)chip0_serdes_software_uninit(chip);
    }
    chip0_serdes_base_addr_free();
}
BENCHMARK(BM_BringUpAllLanesOfFourChips)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
