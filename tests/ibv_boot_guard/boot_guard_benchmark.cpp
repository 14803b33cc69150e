// The memory run's check of FvMain (0x961000 bytes) as the module does it: the volume read out of
// the flash model by physical address, then hashed, per algorithm; beside the read alone and a
// plain copy of the same bytes.
#include "BootGuardReportPei.h"
#include "flashed_machine.h"

#include <Library/IoLib.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void Bytes(benchmark::State &state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FV_MAIN_SIZE);
}

void BM_FvMainMemcpy(benchmark::State &state) {
    std::vector<std::uint8_t> from(FV_MAIN_SIZE, 0x5A), to(FV_MAIN_SIZE);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
    Bytes(state);
}

void BM_FvMainFlashRead(benchmark::State &state) {
    boot_guard_test::TheFlashedMachine();
    std::vector<UINT32> copy(FV_MAIN_SIZE / 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MmioReadBuffer32(FV_MAIN_BASE, FV_MAIN_SIZE, copy.data()));
        benchmark::ClobberMemory();
    }
    Bytes(state);
}

void BM_FvMainFlashHash(benchmark::State &state) {
    boot_guard_test::TheFlashedMachine();
    UINT8 digest[BOOT_GUARD_MAX_DIGEST_SIZE];
    UINTN size = 0;
    for (auto _ : state) {
        if (EFI_ERROR(HashFlashVolume(static_cast<UINT16>(state.range(0)), FV_MAIN_BASE, FV_MAIN_SIZE, digest,
                                      &size))) {
            state.SkipWithError("hash failed");
        }
    }
    Bytes(state);
}

BENCHMARK(BM_FvMainMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FvMainFlashRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FvMainFlashHash)
    ->ArgName("alg")
    ->Arg(TPM_ALG_SHA1)
    ->Arg(TPM_ALG_SHA256)
    ->Arg(TPM_ALG_SHA384)
    ->Arg(TPM_ALG_SHA512)
    ->Arg(TPM_ALG_SM3_256)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
