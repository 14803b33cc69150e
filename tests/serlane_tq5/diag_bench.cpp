// Host cost of the 16G lane diagnostics on a brought-up macro: a full eye scan of a rate-mode-1
// lane (780 points, three measurements each) and the MCU RAM dump, with the MMIO count of each.
#include <benchmark/benchmark.h>

#include <vector>

#include "chip0_lane_ops.h"
#include "chip0_serdes.h"
#include "chip_serdes_api.h"
#include "hostkernel/harness.h"
#include "sim/arm_soc.h"
#include "sim/serdes16_bank.h"
#include "tavsd_tq5r2.h"

namespace {

// Macro 5's lane 0 is chip lane 36, which is why the init table is entered at index 36 below and
// the eye scan is asked for lane 0.
constexpr u32 kMacro = 5;
constexpr std::uint32_t kDsRxCsr10 = 0x4094;

// Member order matters: the bank and the kernel are built on soc, so soc must be declared first
// and is destroyed last.
struct Machine {
    sim::ArmSoc soc{sim::ChipVersion::Cs};
    sim::Serdes16Bank bank{soc};
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    CHIP_SERDES_INFO_ALL_S ctx{&g_chip0_serdes_info, 0, kMacro, 0};
    bool ok = false;

    Machine() {
        hk::set_log_echo(nullptr);
        // The chain stops at the first step that fails and leaves ok false, which each benchmark
        // checks before it measures.
        ok =
            chip0_serdes_base_addr_init(CHIP_VER_CS) == 0 &&
            chip0_serdes_software_init(0, 0, nullptr, 0) == 0 &&
            chip0_serdes_get_init_value(0, 0, CHIP0_SERDES_ALL_LANE_NUM, g_tavix_serdes_init_value[0]) == 0 &&
            chip_serdes_par_init(0, 8, &g_tavix_serdes_init_value[0][36]) == 0;
        sim::Serdes16Macro &m = bank.macro(0, kMacro);
        const std::uint16_t v = m.peek(kDsRxCsr10);
        // Clears bits 11:10 and sets them to 1. That mode fixes the point count: 6 windows, each
        // with phases 0 to 64 and 0 to -64, give 6 * (65 + 65) = 780.
        m.poke(kDsRxCsr10, static_cast<std::uint16_t>((v & ~0x0C00u) | 0x0400u));  // rate mode 1
    }
    // The body runs before the members are destroyed, so the driver is shut down while the
    // simulated chip still exists.
    ~Machine() {
        (void)chip0_serdes_software_uninit(0);
        chip0_serdes_base_addr_free();
    }
};

void BM_Tq5FullEyeScanRateMode1(benchmark::State &state) {
    Machine m;
    if (!m.ok) {
        state.SkipWithError("bring-up failed");
        return;
    }
    // The scan needs room beyond its last point, so 780 entries would fail and 781 is the minimum.
    std::vector<TAVIX_FULL_EYE_POINT_S> points(800);
    TAVIX_EYE_MODE_SEL_S cfg{};
    cfg.scan_mode = TAVIX_SERDES_AUTO_INNER_EYE_SCAN_VER;
    cfg.data_rate_k = 8000000;
    double mmio = 0;
    for (auto _ : state) {
        // Emptied before each scan, so that the log size read afterwards counts one scan's
        // accesses and not the sum so far.
        m.bank.macro(0, kMacro).clear_log();
        u32 count = 0;
        if (tavsd_eye_scan_full_data_tq5r2(&m.ctx, 0, &cfg, points.data(), 800, &count) != 0 ||
            count != 780) {
            state.SkipWithError("scan failed");
            break;
        }
        mmio += static_cast<double>(m.bank.macro(0, kMacro).log().size());
    }
    state.counters["mmio_per_scan"] = mmio / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Tq5FullEyeScanRateMode1)->Unit(benchmark::kMillisecond);

void BM_Tq5McuRamDump(benchmark::State &state) {
    Machine m;
    if (!m.ok) {
        state.SkipWithError("bring-up failed");
        return;
    }
    // A whole dump is 2048 lines of 47 characters, 96256 bytes, so it fits in these 131072.
    std::vector<char> text(128 * 1024);
    // A dump reads 16384 words, and no access count is reported here, so logging them would only
    // add to the measured time.
    m.bank.macro(0, kMacro).set_log_enabled(false);
    for (auto _ : state) {
        // The dump appends at off. Without the reset a second dump would run out of room and
        // return an error.
        u32 off = 0;
        if (tavsd_dump_ram_reg_tq5r2(&m.ctx, text.data(), static_cast<u32>(text.size()), &off) != 0) {
            state.SkipWithError("dump failed");
            break;
        }
        benchmark::DoNotOptimize(off);
    }
}
BENCHMARK(BM_Tq5McuRamDump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
