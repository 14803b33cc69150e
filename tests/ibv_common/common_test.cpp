// Bounded copy, fill and print, elapsed time and the checksums.
#include <Library/ZelCommonLib.h>
#include <Library/TimerLib.h>
#include <uefi_host/platform.h>
#include <vclock/clock.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Calls the bounded memory and print helpers, the elapsed-time conversion and the two checksums
// directly, then compares the returned status or value and the bytes left in the buffers. The copy
// and the word checksum run from tables of named rows, and the rest have tests of their own.
// Buffers are filled with a known pattern before a call, so that a write outside the allowed range
// or a missing clear shows up. The elapsed-time tests also need a platform object, because the
// conversion depends on the counter frequency set there.
constexpr std::uint8_t kFill = 0x5A;

// One call of MemCpyS and its expected outcome. Both byte counts start at the beginning of the
// destination, and the bytes after them must keep the fill value.
struct CopyCase {
    const char *name;
    // Passed on as given, not as the real size of the array: the row with 0x80000000 relies on
    // being refused before any byte is written.
    std::size_t dest_max;
    bool null_dest;
    bool null_source;
    std::size_t count;
    EFI_STATUS status;
    std::size_t cleared;  // bytes of the destination set to 0
    std::size_t copied;   // bytes copied from the source
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type; failures then show the row's name instead of raw bytes.
void PrintTo(const CopyCase &c, std::ostream *os) {
    *os << c.name;
}

class MemCpySTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(MemCpySTest, ChecksArgumentsAndClearsOnFailure) {
    const CopyCase &c = GetParam();
    std::array<std::uint8_t, 64> dest;
    // The source holds 1 to 64, so neither 0 nor 0x5A (90) occurs in it, and each destination byte
    // tells whether it was copied, cleared or left alone.
    dest.fill(kFill);
    std::array<std::uint8_t, 64> source;
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint8_t>(i + 1);
    }
    EFI_STATUS status = MemCpyS(c.null_dest ? nullptr : dest.data(), c.dest_max,
                                c.null_source ? nullptr : source.data(), c.count);
    EXPECT_EQ(status, c.status);
    // Goes over all 64 bytes rather than dest_max, to catch writes past the bound. With dest_max 8
    // and count 9, bytes 0 to 7 must be 0 and bytes 8 to 63 still 0x5A.
    for (std::size_t i = 0; i < dest.size(); ++i) {
        std::uint8_t want = kFill;
        if (i < c.copied) {
            want = source[i];
        } else if (i < c.cleared) {
            want = 0;
        }
        ASSERT_EQ(dest[i], want) << "byte " << i;
    }
}

// A refused destination size leaves the destination as it was, while a null source or too large a
// count clears the full dest_max, 16 and 8 bytes here, and not just count bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, MemCpySTest,
    ::testing::Values(CopyCase{"Copies", 16, false, false, 16, EFI_SUCCESS, 0, 16},
                      CopyCase{"CountZero", 16, false, false, 0, EFI_SUCCESS, 0, 0},
                      CopyCase{"DestMaxZero", 0, false, false, 4, EFI_BAD_BUFFER_SIZE, 0, 0},
                      CopyCase{"DestMaxTooLarge", 0x80000000u, false, false, 4, EFI_BAD_BUFFER_SIZE, 0, 0},
                      CopyCase{"NullDestination", 16, true, false, 4, EFI_INVALID_PARAMETER, 0, 0},
                      CopyCase{"NullSourceClears", 16, false, true, 4, EFI_INVALID_PARAMETER, 16, 0},
                      CopyCase{"CountAboveDestMaxClears", 8, false, false, 9, EFI_BUFFER_TOO_SMALL, 8, 0}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(MemCpySOverlap, OverlapClearsAndTouchingRangesCopy) {
    std::array<std::uint8_t, 32> buffer;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = static_cast<std::uint8_t>(i + 1);
    }
    // Destination bytes 0 to 15 and source bytes 8 to 23 share 8 to 15. The refusal clears the
    // whole destination, so that shared part of the source is lost too, while bytes 16 to 31
    // survive.
    EXPECT_EQ(MemCpyS(buffer.data(), 16, buffer.data() + 8, 16), EFI_ACCESS_DENIED);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(buffer[i], 0) << i;
    }
    for (std::size_t i = 16; i < 32; ++i) {
        EXPECT_EQ(buffer[i], i + 1) << i;
    }
    // Destination above the source, overlapping.
    EXPECT_EQ(MemCpyS(buffer.data() + 20, 8, buffer.data() + 16, 8), EFI_ACCESS_DENIED);

    // The refused copy zeroed the start of the buffer, so the pattern is written again before the
    // copies that must succeed.
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = static_cast<std::uint8_t>(i + 1);
    }
    // The source starts at byte 16, just where the destination ends, so no byte is shared: byte 0
    // becomes 17 and byte 15 becomes 32.
    EXPECT_EQ(MemCpyS(buffer.data(), 16, buffer.data() + 16, 16), EFI_SUCCESS);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(buffer[i], i + 17) << i;
    }
    // Identical pointers are the exception to the overlap rule and succeed, although the ranges
    // coincide completely.
    EXPECT_EQ(MemCpyS(buffer.data(), 16, buffer.data(), 16), EFI_SUCCESS);
}

TEST(MemSetS, FillsWithinBoundsAndReportsShortDestination) {
    std::array<std::uint8_t, 8> buffer;
    buffer.fill(0);
    // Unlike the copy, a fill that is too long still writes what fits: 4 of the 8 bytes asked for
    // become 0xAA, and the status reports the shortfall.
    EXPECT_EQ(MemSetS(buffer.data(), 4, 0xAA, 8), EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 8>{0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0, 0}));
    EXPECT_EQ(MemSetS(buffer.data(), 8, 0x11, 2), EFI_SUCCESS);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 8>{0x11, 0x11, 0xAA, 0xAA, 0, 0, 0, 0}));
    EXPECT_EQ(MemSetS(buffer.data(), 0, 0x22, 1), EFI_BAD_BUFFER_SIZE);
    EXPECT_EQ(MemSetS(buffer.data(), 0x80000000u, 0x22, 1), EFI_BAD_BUFFER_SIZE);
    EXPECT_EQ(MemSetS(nullptr, 8, 0x22, 1), EFI_INVALID_PARAMETER);
    // Still the value of the last successful fill, so none of the three refused calls changed the
    // first byte.
    EXPECT_EQ(buffer[0], 0x11);
}

TEST(AsciiSPrintS, BoundsAndNullFormat) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof(buffer));
    // A null format gives an empty string: the terminator goes into byte 0 and byte 1 keeps its x.
    EXPECT_EQ(AsciiSPrintS(buffer, sizeof(buffer), nullptr), 0u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');

    std::memset(buffer, 'x', sizeof(buffer));
    // With size 0 there is no room even for a terminator, so the buffer stays untouched; the
    // oversized call below does leave an empty string.
    EXPECT_EQ(AsciiSPrintS(buffer, 0, "abc"), 0u);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(AsciiSPrintS(nullptr, 16, "abc"), 0u);
    EXPECT_EQ(AsciiSPrintS(buffer, 0x80000000u, "abc"), 0u);
    EXPECT_EQ(buffer[0], '\0');

    EXPECT_EQ(AsciiSPrintS(buffer, sizeof(buffer), "%a-%d", "ab", 42), 5u);
    EXPECT_STREQ(buffer, "ab-42");
    // Cut at the buffer with the terminator kept.
    EXPECT_EQ(AsciiSPrintS(buffer, 4, "%a", "abcdef"), 3u);
    EXPECT_STREQ(buffer, "abc");
}

TEST(UnicodeSPrintS, BoundsAndNullFormat) {
    CHAR16 buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'x');
    // The size is given in bytes, 16 for these 8 characters, but the result counts characters
    // without the terminator, as the 2 for "7z" below shows.
    EXPECT_EQ(UnicodeSPrintS(buffer, sizeof(buffer), nullptr), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], u'x');
    EXPECT_EQ(UnicodeSPrintS(buffer, 0x40000000u, u"abc"), 0u);
    // One byte cannot hold a UCS-2 terminator: nothing is written.
    buffer[0] = u'x';
    EXPECT_EQ(UnicodeSPrintS(buffer, 1, u"abc"), 0u);
    EXPECT_EQ(buffer[0], u'x');
    EXPECT_EQ(UnicodeSPrintS(buffer, sizeof(buffer), u"%d%a", 7, "z"), 2u);
    EXPECT_EQ(std::u16string(buffer), u"7z");
}

TEST(GetElapsedTime, UsesTheCounterFrequency) {
    uefi_host::Platform platform;
    platform.set_tsc_frequency(2'000'000'000ULL);
    UINT64 start = GetPerformanceCounter();
    vclock::Clock::instance().sleep_for(1500 * vclock::kMs);
    UINT64 end = GetPerformanceCounter();
    // 1.5 seconds at 2 GHz are 3,000,000,000 ticks: in whole seconds that truncates to 1, in
    // milliseconds it is 1500.
    EXPECT_EQ(GetElapsedTime(start, end, 1), 1u);
    EXPECT_EQ(GetElapsedTime(start, end, 1000), 1500u);
    // Ten seconds in nanoseconds overflow a 64-bit product.
    EXPECT_EQ(GetElapsedTime(0, 20'000'000'000ULL, 1'000'000'000ULL), 10'000'000'000ULL);
    // A frequency of zero must give 0 instead of a division by zero.
    platform.set_tsc_frequency(0);
    EXPECT_EQ(GetElapsedTime(start, end, 1000), 0u);
}

// Exact against a 128-bit reference wherever the result fits 64 bits, frequencies odd and even.
TEST(GetElapsedTime, MatchesTheWideProductExactly) {
    uefi_host::Platform platform;
    const struct {
        UINT64 frequency, ticks, units;
    } cases[] = {
        {2'000'000'000ULL, 20'000'000'001ULL, 1'000'000'000ULL},
        {3'000'000'007ULL, 0xFFFFFFFFFFFULL, 1'000'000'000ULL},
        {1'000'003ULL, 123'456'789'012ULL, 1'000'000ULL},
        {0xFFFFFFFFFFFFFFC5ULL, 0xFFFFFFFFFFFFFFC4ULL, 0xFFFFFFFFFFFFFFC5ULL},  // near the top
        {7, 6, 0xFFFFFFFFFFFFFFFFULL},
        {25'000'000ULL, 0, 1000},
    };
    for (const auto &c : cases) {
        platform.set_tsc_frequency(c.frequency);
        // Multiplying before dividing loses nothing in 128 bits. For frequency 7, the product of 6
        // ticks and 2^64 - 1 needs 67 bits, yet the quotient fits 64 because the ticks are fewer
        // than the frequency.
        unsigned __int128 wide = static_cast<unsigned __int128>(c.ticks) * c.units / c.frequency;
        // Starting at 5 proves that the difference counts and not the end value; even the largest
        // row's end stays below 2^64.
        EXPECT_EQ(GetElapsedTime(5, 5 + c.ticks, c.units), static_cast<UINT64>(wide))
            << c.frequency << " " << c.ticks << " " << c.units;
    }
}

TEST(CalculateCrc16, XmodemCheckValueAndNullArguments) {
    UINT16 crc = 0;
    EXPECT_EQ(CalculateCrc16("123456789", 9, &crc), EFI_SUCCESS);
    EXPECT_EQ(crc, 0x31C3);
    // Empty input succeeds and overwrites the 0x31C3 left by the call before with 0.
    EXPECT_EQ(CalculateCrc16("", 0, &crc), EFI_SUCCESS);
    EXPECT_EQ(crc, 0);
    EXPECT_EQ(CalculateCrc16(nullptr, 9, &crc), EFI_INVALID_PARAMETER);
    EXPECT_EQ(CalculateCrc16("1", 1, nullptr), EFI_INVALID_PARAMETER);
}

struct CrcVector {
    const char *name;
    std::vector<std::uint8_t> data;
    UINT32 crc;
    // Makes a large input in its own case instead of the row's data: rows are built when the cases
    // are registered, in every process of a run that starts one process a case.
    std::vector<std::uint8_t> (*make_data)() = nullptr;
};

void PrintTo(const CrcVector &v, std::ostream *os) {
    *os << v.name;
}

class WordCrc32Test : public ::testing::TestWithParam<CrcVector> {};

TEST_P(WordCrc32Test, Vector) {
    const CrcVector &v = GetParam();
    // A row with a generator leaves its own data empty, so the generator has to take precedence.
    const std::vector<std::uint8_t> data = v.make_data ? v.make_data() : v.data;
    EXPECT_EQ(CalculateWordCrc32(data.data(), data.size()), v.crc);
}

// The terminator is left out, so "abcd" makes exactly one 4-byte word.
std::vector<std::uint8_t> Text(const char *s) {
    return {s, s + std::strlen(s)};
}

INSTANTIATE_TEST_SUITE_P(Vectors, WordCrc32Test,
                         ::testing::Values(CrcVector{"FourZeroBytes", {0, 0, 0, 0}, 0xD202EF8Du},
                                           CrcVector{"Abcd", Text("abcd"), 0xB6618DECu},
                                           CrcVector{"Digits", Text("12345678"), 0x280417C2u},
                                           CrcVector{"OneMiBOfZeros",
                                                     {},
                                                     0xE20EEA22u,
                                                     [] { return std::vector<std::uint8_t>(1 << 20, 0); }}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(WordCrc32, EmptyInputAndPartialFinalWord) {
    // A null pointer gives 0 even with a length of 4, so callers get no separate error for it.
    EXPECT_EQ(CalculateWordCrc32(nullptr, 4), 0u);
    EXPECT_EQ(CalculateWordCrc32("abcd", 0), 0u);
    // A final partial word counts its missing bytes as zero and reads nothing beyond Length:
    // the buffer below ends exactly at the sixth byte (ASan checks the bound).
    std::vector<std::uint8_t> six = {'1', '2', '3', '4', '5', '6'};
    std::vector<std::uint8_t> padded = {'1', '2', '3', '4', '5', '6', 0, 0};
    EXPECT_EQ(CalculateWordCrc32(six.data(), six.size()), CalculateWordCrc32(padded.data(), padded.size()));
}

}  // namespace
