// Host time of the backup's data writes: AhciWriteToPort through the HBA model into a sparse disk
// image, dense data and all-zero data (which stays holes), beside plain pwrite of the same bytes.
#include "ahci_fixture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

using ram_backup_ahci_test::AhciMachine;

constexpr std::uint64_t kBytes = 120ull << 20;  // four chunks of 0xF000 sectors

void WriteToPort(benchmark::State &state, bool dense) {
    AhciMachine m;
    m.MakeMachine({ram_backup_ahci_test::kDisk480G});
    m.EnterSmm();
    if (AhciInitRamBackupDisks() != EFI_SUCCESS) {
        state.SkipWithError("no port");
        return;
    }
    const std::uint64_t buffer = dense ? m.Fill(kBytes, 1) : m.data->address();
    std::uint64_t lba = 0x100000;
    for (auto _ : state) {
        if (AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, lba, buffer, kBytes) != EFI_SUCCESS) {
            state.SkipWithError("write failed");
            return;
        }
        lba += kBytes / 512;
        if (lba > 0x1000000) {
            lba = 0x100000;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void BM_AhciWriteToPortDense(benchmark::State &state) {
    WriteToPort(state, true);
}
void BM_AhciWriteToPortZero(benchmark::State &state) {
    WriteToPort(state, false);
}

// The floor: the same bytes straight into a sparse file.
void BM_Pwrite(benchmark::State &state) {
    ibv_test::TempDir dir;
    const std::string path = dir.path() + "/plain.img";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    std::vector<std::uint8_t> data(kBytes);
    for (std::uint64_t i = 0; i < kBytes; ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    off_t at = 0;
    for (auto _ : state) {
        if (::pwrite(fd, data.data(), kBytes, at) != static_cast<ssize_t>(kBytes)) {
            state.SkipWithError("pwrite");
            break;
        }
        at = (at + static_cast<off_t>(kBytes)) % static_cast<off_t>(8 * kBytes);
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

BENCHMARK(BM_AhciWriteToPortDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AhciWriteToPortZero)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pwrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
