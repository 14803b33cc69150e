// Both ways of computing the word-wise checksum (slicing tables, carry-less multiplication) against
// the one-table-step-per-word recurrence they replace, on every length up to a few folds past the
// tail handling and at every address alignment.
#include "WordCrc32Path.h"

#include <Library/ZelCommonLib.h>
#include <ibv_test/word_checksum.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using ibv_test::OneStepPerWordChecksum;

std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto &b : bytes) {
        b = static_cast<std::uint8_t>(rng());
    }
    return bytes;
}

class WordCrc32Fold : public ::testing::TestWithParam<WORD_CRC32_PATH> {
  protected:
    void SetUp() override {
        if (GetParam() == WordCrc32ByClmul && !WordCrc32ClmulSupported()) {
            GTEST_SKIP() << "this processor has no PCLMULQDQ";
        }
    }
    UINT32 Checksum(const std::uint8_t *data, std::size_t length) const {
        return CalculateWordCrc32ByPath(data, length, GetParam());
    }
};

TEST_P(WordCrc32Fold, EqualsOneStepPerWordOnEveryLengthAndAlignment) {
    constexpr std::size_t kMaxLength = 1100;
    constexpr std::size_t kAlignments = 8;
    const auto bytes = RandomBytes(kMaxLength + kAlignments, 7);
    for (std::size_t align = 0; align < kAlignments; align++) {
        for (std::size_t length = 0; length <= kMaxLength; length++) {
            // The data ends where the allocation ends, so ASan sees any read past Length; the
            // allocation is 16-byte aligned, so the data starts at alignment `align`.
            std::vector<std::uint8_t> buffer(bytes.begin(), bytes.begin() + align + length);
            const std::uint8_t *data = buffer.data() + align;
            ASSERT_EQ(Checksum(data, length), OneStepPerWordChecksum(data, length))
                << "length " << length << " align " << align;
        }
    }
}

TEST_P(WordCrc32Fold, EqualsOneStepPerWordOnRecordAndMiBSizes) {
    for (std::size_t length : {std::size_t{0x4042C}, std::size_t{1} << 20}) {
        const auto data = RandomBytes(length, static_cast<std::uint32_t>(length));
        EXPECT_EQ(Checksum(data.data(), length), OneStepPerWordChecksum(data.data(), length)) << length;
    }
    // All ones keeps every bit of the folds set.
    const std::vector<std::uint8_t> ones(1 << 20, 0xFF);
    EXPECT_EQ(Checksum(ones.data(), ones.size()), OneStepPerWordChecksum(ones.data(), ones.size()));
}

INSTANTIATE_TEST_SUITE_P(Paths, WordCrc32Fold, ::testing::Values(WordCrc32ByTable, WordCrc32ByClmul),
                         [](const ::testing::TestParamInfo<WORD_CRC32_PATH> &path) {
                             return path.param == WordCrc32ByTable ? "Table" : "Clmul";
                         });

}  // namespace
