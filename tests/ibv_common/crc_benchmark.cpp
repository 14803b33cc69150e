// Throughput of the RAM backup's word-wise CRC-32 per MiB, beside memcpy and zlib's byte-wise CRC-32
// of the same buffer (the word-wise checksum is meant to run at twice zlib's speed or better).
#include "WordCrc32Path.h"

#include <Library/ZelCommonLib.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kMiB = 1 << 20;

void BM_WordCrc32PerMiB(benchmark::State &state) {
    std::vector<std::uint8_t> buffer(kMiB, 0xA5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalculateWordCrc32(buffer.data(), buffer.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kMiB));
}
BENCHMARK(BM_WordCrc32PerMiB);

// The table path, which processors without carry-less multiplication take.
void BM_WordCrc32ByTablePerMiB(benchmark::State &state) {
    std::vector<std::uint8_t> buffer(kMiB, 0xA5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalculateWordCrc32ByPath(buffer.data(), buffer.size(), WordCrc32ByTable));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kMiB));
}
BENCHMARK(BM_WordCrc32ByTablePerMiB);

void BM_ZlibCrc32PerMiB(benchmark::State &state) {
    std::vector<std::uint8_t> buffer(kMiB, 0xA5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32(0L, buffer.data(), static_cast<uInt>(buffer.size())));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kMiB));
}
BENCHMARK(BM_ZlibCrc32PerMiB);

void BM_MemcpyPerMiB(benchmark::State &state) {
    std::vector<std::uint8_t> source(kMiB, 0xA5);
    std::vector<std::uint8_t> dest(kMiB);
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), kMiB);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kMiB));
}
BENCHMARK(BM_MemcpyPerMiB);

}  // namespace

BENCHMARK_MAIN();
