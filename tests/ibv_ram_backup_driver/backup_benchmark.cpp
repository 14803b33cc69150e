// Host time of an 8 GiB backup over sparse NV memory and disk images (two disks, the procedures'
// checksums, data and record writes on processor threads), per backed-up GiB, beside a plain memcpy
// of 1 GiB.
#include "backup_job_fixture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using ram_backup_job_test::BackupJobMachine;

constexpr std::uint64_t kGiB = 1ull << 30;
constexpr std::uint64_t kNv = 8 * kGiB;

void BM_Backup8GiBPerGiB(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto machine = std::make_unique<BackupJobMachine>();
        machine->Boot({true, true}, 8, 0, kNv);
        // A MiB of data in every GiB, the rest zero pages.
        for (std::uint64_t g = 0; g < kNv / kGiB; ++g) {
            std::memset(machine->nv->data() + g * kGiB, static_cast<int>(g + 1), 1 << 20);
        }
        LayoutRamBackupConfigData();
        state.ResumeTiming();
        machine->RunWriteProcedures();
        state.PauseTiming();
        machine.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kNv));
    state.counters["GiB"] = benchmark::Counter(static_cast<double>(state.iterations() * (kNv / kGiB)),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Backup8GiBPerGiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Memcpy1GiB(benchmark::State &state) {
    std::vector<std::uint8_t> from(kGiB, 1);
    std::vector<std::uint8_t> to(kGiB, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kGiB);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kGiB));
}
BENCHMARK(BM_Memcpy1GiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
