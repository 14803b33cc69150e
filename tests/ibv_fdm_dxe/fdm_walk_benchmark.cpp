// The DXE FDM walk on a full four-socket board: an IIO root port at devices 2 to 5 of every stack,
// the 20 PCH root ports and the 18 onboard functions, each sized, decoded and sent to the BMC.
#include <ZelFdmInitDxe.h>
#include <benchmark/benchmark.h>
#include <uefi_host/platform.h>
#include <x86_board/board.h>
#include <x86_board/pci_slots.h>

namespace {

void BM_FdmWalkFourSockets(benchmark::State &state) {
    uefi_host::Platform platform;
    x86_board::BoardConfig config;
    config.sockets = 4;
    x86_board::X86Board board(platform, config);
    x86_board::PciSlots slots(platform.pci());
    x86_board::PopulateIioRootPorts(slots, config);
    for (unsigned port = 0; port < 20; ++port) {
        const unsigned device = port < 8 ? 0x1C : (port < 16 ? 0x1D : 0x1B);
        slots.add(0, device, port & 7, 0x8086, 0xA338, 0x060400).make_bridge({});
    }
    for (const ONBOARD_DEVICE_ROW *row = mOnboardDeviceTable; row->Reserved != 0xFF; ++row) {
        if (row->Device == 0x1F && (row->Function == 0 || row->Function == 2)) {
            continue;  // the board's own LPC bridge and PMC
        }
        sim::PciFunction &f = slots.add(row->Bus, row->Device, row->Function, 0x8086, 0xA1A0, 0x0C0500);
        f.set_memory_bar64(0, 0x4000, 0x6000'0000'0000ull + (row->SlotId << 16));
        f.set_memory_bar(2, 0x1000, 0xFE00'0000u + (row->SlotId << 12));
    }
    platform.enter_phase(uefi_host::Phase::Dxe);
    std::size_t records = 0;
    for (auto _ : state) {
        board.bmc().clear_requests();
        platform.debug().clear();
        benchmark::DoNotOptimize(ReportPcieMmioToBmc());
        records = board.bmc().requests().size();
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["functions"] = static_cast<double>(slots.size());
}
BENCHMARK(BM_FdmWalkFourSockets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
