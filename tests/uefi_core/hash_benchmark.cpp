// Hashing a firmware volume the size of the board's FvMain, per algorithm, beside a plain copy of
// the same bytes (the floor any measurement of the volume pays).
#include <Library/BaseCryptLib.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times each hash over one shared 8 MiB buffer and a memcpy of the same buffer as the baseline.
// Each benchmark fetches the buffer before its timed loop, so filling it is never measured, and
// reports bytes processed so that throughputs compare directly.
constexpr std::size_t kFvMainSize = 8u << 20;

std::vector<UINT8> &Volume() {
    static std::vector<UINT8> fv = [] {
        std::vector<UINT8> v(kFvMainSize);
        for (std::size_t i = 0; i < v.size(); ++i) {
            // The multiplier's low byte repeats every 256 bytes; the shifted term adds one per 4
            // KiB, so neighbouring pages differ: byte 0 is 0, byte 4096 is 1.
            v[i] = static_cast<UINT8>(i * 131 + (i >> 12));
        }
        return v;
    }();
    return fv;
}

template <BOOLEAN(EFIAPI *Hash)(const VOID *, UINTN, UINT8 *)>
void BM_FvMainHash(benchmark::State &state) {
    const auto &fv = Volume();
    // Sized for the longest digest here, so one buffer serves every instantiation.
    UINT8 digest[SHA512_DIGEST_SIZE];
    for (auto _ : state) {
        benchmark::DoNotOptimize(Hash(fv.data(), fv.size(), digest));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fv.size()));
}

void BM_FvMainMemcpy(benchmark::State &state) {
    const auto &fv = Volume();
    // Allocated and zeroed outside the loop, which keeps that cost out of the copy's time.
    std::vector<UINT8> copy(fv.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), fv.data(), fv.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fv.size()));
}

BENCHMARK(BM_FvMainMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FvMainHash, Sha1HashAll)->Name("BM_FvMainHash/Sha1")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FvMainHash, Sha256HashAll)->Name("BM_FvMainHash/Sha256")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FvMainHash, Sha384HashAll)->Name("BM_FvMainHash/Sha384")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FvMainHash, Sha512HashAll)->Name("BM_FvMainHash/Sha512")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FvMainHash, Sm3HashAll)->Name("BM_FvMainHash/Sm3")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
