// BaseMemoryLib fills: a large zero fill skips the pieces that already read zero, and must still
// clear every byte that does not, in whole pieces and in a short last piece.
#include <Library/BaseMemoryLib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct FillCase {
    const char *name;
    std::size_t length;
    std::vector<std::size_t> dirty;  // offsets holding a non-zero byte before the fill
};

void PrintTo(const FillCase &c, std::ostream *os) {
    *os << c.name;
}

class ZeroFillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(ZeroFillTest, ClearsEveryByteAndNothingBeyond) {
    const FillCase &c = GetParam();
    std::vector<std::uint8_t> buffer(c.length + 16, 0);
    for (std::size_t offset : c.dirty) {
        buffer[offset] = 0xA5;
    }
    buffer[c.length] = 0x5A;  // the first byte after the fill stays
    EXPECT_EQ(ZeroMem(buffer.data(), c.length), buffer.data());
    std::vector<std::uint8_t> expected(c.length + 16, 0);
    expected[c.length] = 0x5A;
    EXPECT_EQ(buffer, expected);
}

constexpr std::size_t kMiB = 1u << 20;
// Named by where the non-zero bytes sit; below 1 MiB the fill is a plain memset.
INSTANTIATE_TEST_SUITE_P(
    Fills, ZeroFillTest,
    ::testing::Values(FillCase{"BelowTheSparseFill", kMiB - 1, {0, 4095, kMiB - 2}},
                      FillCase{"WholePieces", kMiB, {0, 4095, 4096, kMiB - 1}},
                      FillCase{"ShortLastPiece", kMiB + 100, {1, 8191, kMiB + 1, kMiB + 99}},
                      FillCase{"AlreadyZero", 4 * kMiB, {}},
                      FillCase{"MiddleAndLastPiece", 4 * kMiB + 4095, {2 * kMiB + 7, 4 * kMiB + 4094}}),
    [](const ::testing::TestParamInfo<FillCase> &param) { return std::string(param.param.name); });

TEST(SetMemTest, NonZeroValueFillsALargeBufferWhole) {
    std::vector<std::uint8_t> buffer(kMiB + 3, 0);
    SetMem(buffer.data(), kMiB + 2, 0x3C);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end() - 1),
              std::vector<std::uint8_t>(kMiB + 2, 0x3C));
    EXPECT_EQ(buffer.back(), 0);
}

}  // namespace
