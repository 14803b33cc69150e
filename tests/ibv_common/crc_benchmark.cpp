// Throughput of the RAM backup's word-wise CRC-32 beside memcpy and zlib's byte-wise CRC-32 of the
// same buffer (the word-wise checksum is meant to run at twice zlib's speed or better): 1 MiB (what
// the backup checksums at a time), 8 MiB and 256 MiB (past the caches), each filled with one byte
// and with seeded pseudo-random bytes.
#include "WordCrc32Path.h"

#include <Library/ZelCommonLib.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kMiB = 1 << 20;

std::size_t BufferSize(const benchmark::State &state) {
    return static_cast<std::size_t>(state.range(0)) * kMiB;
}

// The buffer a run checksums: one byte repeated, or pseudo-random bytes from a fixed seed. Kept
// from one run to the next, as the benchmarks of one buffer run in a row and a run is started
// several times while its number of iterations is found.
const std::vector<std::uint8_t> &Buffer(const benchmark::State &state) {
    static std::vector<std::uint8_t> buffer;
    static std::int64_t random = -1;
    if (buffer.size() != BufferSize(state) || random != state.range(1)) {
        buffer.assign(BufferSize(state), 0xA5);
        random = state.range(1);
        if (random != 0) {
            std::mt19937_64 rng(0x5EED);
            for (std::size_t at = 0; at < buffer.size(); at += sizeof(std::uint64_t)) {
                const std::uint64_t value = rng();
                std::memcpy(buffer.data() + at, &value, sizeof value);
            }
        }
    }
    return buffer;
}

void SetBytes(benchmark::State &state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(BufferSize(state)));
}

void BM_WordCrc32PerMiB(benchmark::State &state) {
    const auto &buffer = Buffer(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalculateWordCrc32(buffer.data(), buffer.size()));
    }
    SetBytes(state);
}

// The table path, which processors without carry-less multiplication take.
void BM_WordCrc32ByTablePerMiB(benchmark::State &state) {
    const auto &buffer = Buffer(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalculateWordCrc32ByPath(buffer.data(), buffer.size(), WordCrc32ByTable));
    }
    SetBytes(state);
}

void BM_ZlibCrc32PerMiB(benchmark::State &state) {
    const auto &buffer = Buffer(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32(0L, buffer.data(), static_cast<uInt>(buffer.size())));
    }
    SetBytes(state);
}

void BM_MemcpyPerMiB(benchmark::State &state) {
    const auto &source = Buffer(state);
    static std::vector<std::uint8_t> dest;
    dest.resize(source.size());
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), source.size());
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

struct Measure {
    const char *name;
    void (*run)(benchmark::State &);
};

constexpr Measure kMeasures[] = {
    {"BM_WordCrc32PerMiB", BM_WordCrc32PerMiB},
    {"BM_WordCrc32ByTablePerMiB", BM_WordCrc32ByTablePerMiB},
    {"BM_ZlibCrc32PerMiB", BM_ZlibCrc32PerMiB},
    {"BM_MemcpyPerMiB", BM_MemcpyPerMiB},
};

}  // namespace

// Buffer by buffer, so that the checksums compared run close together in time on a busy machine.
int main(int argc, char **argv) {
    for (std::int64_t mib : {1, 8, 256}) {
        for (std::int64_t random : {0, 1}) {
            for (const Measure &measure : kMeasures) {
                benchmark::RegisterBenchmark(measure.name, measure.run)
                    ->ArgNames({"MiB", "random"})
                    ->Args({mib, random});
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
