// Reading and decoding a full LTSSM trace ring (64 entries) into a page and the log, beside the
// bus accesses of the read alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "hostkernel/harness.h"
#include "pcie_dfx.h"
#include "pcie_reg_base.h"
#include "sim/arm_soc.h"

extern "C" {
unsigned int env_chips = 1;
}

namespace {

struct Machine {
    sim::ArmSoc soc{sim::ChipVersion::Cs, 1};
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    Machine() {
        if (pcie_apb_probe() != 0) {
            __builtin_trap();
        }
        for (unsigned i = 0; i < 70; ++i) {
            soc.pcie(0).trace_ltssm(8, static_cast<std::uint64_t>(i) << 48 | 0x10);
        }
    }
    ~Machine() { pcie_apb_remove(); }
};

void BM_TraceRead(benchmark::State &state) {
    Machine m;
    u64 entries[PCIE_LTSSM_TRACE_ENTRIES + 1];
    u32 count = 0;
    for (auto _ : state) {
        zorv_pcie_get_ltssm_trace(8, entries, &count);
        benchmark::DoNotOptimize(entries);
        hk::clear_log();
    }
    state.SetItemsProcessed(state.iterations() * (count - 1));
}
BENCHMARK(BM_TraceRead);

void BM_TraceReadAndPrint(benchmark::State &state) {
    Machine m;
    u64 entries[PCIE_LTSSM_TRACE_ENTRIES + 1];
    std::vector<char> page(4096);
    u32 count = 0;
    for (auto _ : state) {
        zorv_pcie_get_ltssm_trace(8, entries, &count);
        print_info info{page.data(), page.size(), 0};
        zorv_pcie_print_ltssm_trace(entries, count, &info);
        benchmark::DoNotOptimize(page.data());
        hk::clear_log();
    }
    state.SetItemsProcessed(state.iterations() * (count - 1));
}
BENCHMARK(BM_TraceReadAndPrint);

// The read's own accesses without the driver: per entry one read-modify-write of the read
// address, three reads of data-ready and two data reads.
void BM_BusAccessesAlone(benchmark::State &state) {
    Machine m;
    hwbus::Bus &bus = m.soc.bus();
    std::uint64_t mac = sim::pcie_chip_base(0) + sim::pcie_port_window(8) + sim::kPcieMac;
    for (auto _ : state) {
        for (unsigned i = 0; i < 64; ++i) {
            std::uint64_t v = bus.read(mac + 0x2F8, 4);
            bus.write(mac + 0x2F8, 4, (v & ~0x3FULL) | i);
            for (int r = 0; r < 3; ++r) {
                benchmark::DoNotOptimize(bus.read(mac + 0x2A4, 4));
            }
            benchmark::DoNotOptimize(bus.read(mac + 0x84, 4));
            benchmark::DoNotOptimize(bus.read(mac + 0x2A0, 4));
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_BusAccessesAlone);

}  // namespace

BENCHMARK_MAIN();
