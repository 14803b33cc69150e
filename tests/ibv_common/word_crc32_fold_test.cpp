// The folded word-wise checksum against the one-table-step-per-word recurrence it replaces, on every
// length up to a few folds past the tail handling and from every alignment.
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

TEST(WordCrc32Fold, EqualsOneStepPerWordOnEveryLengthAndAlignment) {
    constexpr std::size_t kMaxLength = 1100;
    const auto bytes = RandomBytes(kMaxLength + 3, 7);
    for (std::size_t align = 0; align < 4; align++) {
        for (std::size_t length = 0; length <= kMaxLength; length++) {
            // An exact-size copy, so ASan sees any read past Length.
            std::vector<std::uint8_t> data(bytes.begin() + align, bytes.begin() + align + length);
            ASSERT_EQ(CalculateWordCrc32(data.data(), length), OneStepPerWordChecksum(data.data(), length))
                << "length " << length << " align " << align;
        }
    }
}

TEST(WordCrc32Fold, EqualsOneStepPerWordOnRecordAndMiBSizes) {
    for (std::size_t length : {std::size_t{0x4042C}, std::size_t{1} << 20}) {
        const auto data = RandomBytes(length, static_cast<std::uint32_t>(length));
        EXPECT_EQ(CalculateWordCrc32(data.data(), length), OneStepPerWordChecksum(data.data(), length)) << length;
    }
    const std::vector<std::uint8_t> ones(1 << 20, 0xFF);
    EXPECT_EQ(CalculateWordCrc32(ones.data(), ones.size()), OneStepPerWordChecksum(ones.data(), ones.size()));
}

}  // namespace
