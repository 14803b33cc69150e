// What 8 GiB of NV memory costs the host, each in seconds per GiB (s_per_GiB) beside memcpy of
// 1 GiB: the first read of all of it untouched (what a checksum pays for the pages), with the zero
// file on disk (2 MiB mappings where the host gives them) and in shared memory; a sparse restore
// (the whole boot with the restore driver); a sparse backup (two disks, the procedures' checksums,
// data and record writes on processor threads); and the walk of its written pages (what the
// runner pays to save or compare it). Beside them the word-wise checksum and zlib's CRC-32 of 1 GiB.
#include "backup_image_writer.h"
#include "backup_job_fixture.h"

#include <Library/ZelCommonLib.h>
#include <ibv_test/temp_dir.h>
#include <uefi_host/platform.h>
#include <x86_board/board.h>
#include <x86_board/ram_backup_board.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace ram_restore_test;

constexpr std::uint64_t kRestoreSize = 8 * kGiB;

NvContent Content() {
    NvContent c;
    for (std::uint64_t at : {std::uint64_t{0}, kRestoreSize / 2 + 4000 * kMiB, kRestoreSize - 4096}) {
        c[at] = std::vector<std::uint8_t>(4096, static_cast<std::uint8_t>(at >> 20));
    }
    return c;
}

void BM_SparseRestore8GiB(benchmark::State &state) {
    ibv_test::TempDir dir;
    uefi_host::Platform platform;
    x86_board::X86Board board(platform);
    x86_board::RamBackupDescription d;
    d.image_dir = dir.path();
    d.nv_zero_dir = dir.path();
    d.nv_memory_size = kRestoreSize;
    x86_board::RamBackupBoard backup(board, d);
    platform.images().add(ZEL_RAM_RESTORE_IMAGE, uefi_host::ImageType::DxeDriver);
    const BackupImageWriter writer(backup.nv_memory().base(), kRestoreSize);
    const NvContent content = Content();
    for (auto _ : state) {
        state.PauseTiming();
        for (unsigned port = 0; port < 2; ++port) {
            RecordSpec spec;
            spec.hdd_exist_last = 3;
            spec.port_num = static_cast<std::uint16_t>(port);
            spec.entries = {{port, 0}};
            writer.write(*backup.backup_disk(port), spec, content);
        }
        backup.lose_power();
        state.ResumeTiming();
        platform.boot();
        state.PauseTiming();
        platform.reboot();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kRestoreSize));
    state.counters["s_per_GiB"] =
        benchmark::Counter(static_cast<double>(kRestoreSize / kGiB),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SparseRestore8GiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Per GiB, as s_per_GiB.
void CountPerGiB(benchmark::State &state, std::uint64_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.counters["s_per_GiB"] =
        benchmark::Counter(static_cast<double>(bytes / kGiB),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arg 1: the zero file in a directory; 0: in shared memory.
void BM_FirstScanOfUntouchedNvMemory(benchmark::State &state) {
    ibv_test::TempDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        auto nv = std::make_unique<x86_board::NvMemory>(kRestoreSize, state.range(0) != 0 ? dir.path() : "");
        const auto *words = reinterpret_cast<const std::uint64_t *>(nv->data());
        state.ResumeTiming();
        std::uint64_t sum = 0;
        for (std::uint64_t i = 0; i < kRestoreSize / sizeof(std::uint64_t); ++i) {
            sum += words[i];
        }
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();  // the unmapping is not the scan's
        nv.reset();
        state.ResumeTiming();
    }
    CountPerGiB(state, kRestoreSize);
}
BENCHMARK(BM_FirstScanOfUntouchedNvMemory)
    ->ArgName("zero_file_on_disk")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SparseBackup8GiB(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto machine = std::make_unique<ram_backup_job_test::BackupJobMachine>();
        machine->Boot({.disks = {true, true}, .nv_size = kRestoreSize});
        // A MiB of data in every GiB, the rest zero pages.
        for (std::uint64_t g = 0; g < kRestoreSize / kGiB; ++g) {
            std::memset(machine->nv->data() + g * kGiB, static_cast<int>(g + 1), kMiB);
        }
        LayoutRamBackupConfigData();
        state.ResumeTiming();
        machine->RunWriteProcedures();
        state.PauseTiming();
        machine.reset();
        state.ResumeTiming();
    }
    CountPerGiB(state, kRestoreSize);
}
BENCHMARK(BM_SparseBackup8GiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_NvMemoryWrittenPages8GiB(benchmark::State &state) {
    ibv_test::TempDir dir;
    x86_board::NvMemory nv(kRestoreSize, dir.path());
    for (const auto &[offset, bytes] : Content()) {
        std::memcpy(nv.data() + offset, bytes.data(), bytes.size());
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(nv.written_bytes());
    }
    CountPerGiB(state, kRestoreSize);
}
BENCHMARK(BM_NvMemoryWrittenPages8GiB)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::uint8_t> &GiBSource() {
    static std::vector<std::uint8_t> buffer = [] {
        std::vector<std::uint8_t> b(kGiB);
        for (std::size_t i = 0; i < b.size(); i += 4096) {
            b[i] = static_cast<std::uint8_t>(i >> 12);
        }
        return b;
    }();
    return buffer;
}

void BM_Memcpy1GiB(benchmark::State &state) {
    auto &source = GiBSource();
    std::vector<std::uint8_t> dest(kGiB, 1);
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), kGiB);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    CountPerGiB(state, kGiB);
}
BENCHMARK(BM_Memcpy1GiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// In MiB pieces, as the restore checks them.
void BM_WordChecksum1GiB(benchmark::State &state) {
    auto &source = GiBSource();
    for (auto _ : state) {
        UINT32 acc = 0;
        for (std::uint64_t off = 0; off < kGiB; off += kMiB) {
            acc ^= CalculateWordCrc32(source.data() + off, kMiB);
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kGiB));
}
BENCHMARK(BM_WordChecksum1GiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibCrc32_1GiB(benchmark::State &state) {
    auto &source = GiBSource();
    for (auto _ : state) {
        uLong acc = 0;
        for (std::uint64_t off = 0; off < kGiB; off += kMiB) {
            acc ^= crc32(0L, source.data() + off, static_cast<uInt>(kMiB));
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kGiB));
}
BENCHMARK(BM_ZlibCrc32_1GiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
