// The print library's conversions.
#include <Library/PrintLib.h>
#include <Uefi/UefiBaseType.h>
#include <uefi_host/status_text.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Checks how format strings become text, how output is cut to its buffer, and how status codes are
// named. Each formatting case wraps one AsciiSPrint call in a function, and a single parameterized
// body runs it and compares both the text and the returned length. Truncation and wide output have
// their own tests, since they depend on exact buffer sizes. The status tests call the host's
// lookup directly: status_text gives null for a code without text, while status_name falls back to
// the number.
struct PrintCase {
    const char *name;
    std::function<UINTN(CHAR8 *, UINTN)> print;
    std::string want;
};

// googletest finds this by argument-dependent lookup and shows the case's name in its messages
// instead of the object's bytes.
void PrintTo(const PrintCase &c, std::ostream *os) {
    *os << c.name;
}

class AsciiPrintTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(AsciiPrintTest, Formats) {
    // Larger than any expected text in the table, so no case is cut here.
    CHAR8 buffer[128];
    UINTN n = GetParam().print(buffer, sizeof(buffer));
    EXPECT_EQ(std::string(buffer), GetParam().want);
    // The returned count leaves out the terminating null.
    EXPECT_EQ(n, GetParam().want.size());
}

// At namespace scope so that the Guid case can take its address inside a lambda that captures
// nothing.
const EFI_GUID kGuid = {0x439D2607, 0x0940, 0x4EB4, {0x9B, 0xF4, 0xB6, 0x1F, 0x17, 0xFE, 0x65, 0x72}};

// The format is part of the variable arguments, so a case without values, such as Percent, still
// expands correctly. The lambda captures nothing, so arguments must be constants or globals.
#define CASE(Name, Want, ...)                                                        \
    PrintCase {                                                                      \
        Name, [](CHAR8 *b, UINTN s) { return AsciiSPrint(b, s, __VA_ARGS__); }, Want \
    }

// Some results rest on how flags combine: a 0 flag without a width pads nothing, so 0x1F prints as
// 1f, while %016lx fills nine digits up to sixteen. A precision limits a string, so %.3a takes abc
// from abcdef. A status without text prints as its sixteen hex digits.
INSTANTIATE_TEST_SUITE_P(
    Conversions, AsciiPrintTest,
    ::testing::Values(CASE("Ascii", "[ab]", "[%a]", "ab"), CASE("NullAscii", "<null string>", "%a", nullptr),
                      CASE("Ucs2", "wide", "%s", u"wide"), CASE("Decimal", "-5 7", "%d %d", -5, 7),
                      CASE("Width", "[   42][42   ][00042]", "[%5d][%-5d][%05d]", 42, 42, 42),
                      CASE("ZeroFlagAlone", "0x1f", "0x%0x", 0x1F), CASE("Hex", "ab AB", "%x %X", 0xAB, 0xAB),
                      CASE("LongHex", "123456789", "%lx", 0x123456789ULL),
                      CASE("LongHexWidth", "0000000123456789", "%016lx", 0x123456789ULL),
                      CASE("LongLong", "fedcba9876543210", "%llx", 0xFEDCBA9876543210ULL),
                      CASE("LongDecimal", "-9000000000", "%ld", -9000000000LL),
                      CASE("Unsigned", "4294967295", "%u", 0xFFFFFFFFu),
                      CASE("Thousands", "1,234,567", "%,d", 1234567),
                      CASE("Status", "Not Found|Success|Invalid Parameter", "%r|%r|%r", EFI_NOT_FOUND,
                           EFI_SUCCESS, EFI_INVALID_PARAMETER),
                      CASE("UnknownStatus", "8000000000000064", "%r", 0x8000000000000064ULL),
                      CASE("Guid", "439d2607-0940-4eb4-9bf4-b61f17fe6572", "%g", &kGuid),
                      CASE("Char", "x", "%c", 'x'), CASE("Percent", "100%", "100%%"),
                      CASE("Precision", "abc", "%.3a", "abcdef")));

// Both ends of the warning and error tables, and the codes just past them, which have no text.
TEST(StatusText, NamesTheCodesOfItsTablesOnly) {
    // ENCODE_ERROR sets the top bit, so code 34 is 0x8000000000000022. MAX_BIT alone is an error
    // with code 0, which has no text.
    const struct {
        EFI_STATUS status;
        const char *want;
    } rows[] = {
        {.status = EFI_SUCCESS, .want = "Success"},
        {.status = 5, .want = "Warning Stale Data"},
        {.status = 6, .want = nullptr},
        {.status = MAX_BIT, .want = nullptr},
        {.status = EFI_LOAD_ERROR, .want = "Load Error"},
        {.status = ENCODE_ERROR(13), .want = "Media changed"},
        {.status = ENCODE_ERROR(29), .want = "Reserved (29)"},
        {.status = ENCODE_ERROR(33), .want = "Compromised Data"},
        {.status = ENCODE_ERROR(34), .want = nullptr},
    };
    for (const auto &row : rows) {
        const char *text = uefi_host::status_text(row.status);
        // Null is replaced on both sides because a std::string must not be built from a null
        // pointer.
        EXPECT_EQ(text == nullptr ? std::string("(none)") : std::string(text),
                  row.want == nullptr ? std::string("(none)") : std::string(row.want))
            << std::hex << row.status;
    }
}

// A runner's line gives a status by its text and its code, or its code alone when it has no text.
TEST(StatusText, NamesAStatusForARunnersLine) {
    // The number is unpadded: warning 4 gives 0x4, and error code 34 gives 22 in the low digits
    // below the top bit.
    const struct {
        EFI_STATUS status;
        const char *want;
    } rows[] = {
        {.status = EFI_BUFFER_TOO_SMALL, .want = "Buffer Too Small (0x8000000000000005)"},
        {.status = EFI_WARN_BUFFER_TOO_SMALL, .want = "Warning Buffer Too Small (0x4)"},
        {.status = EFI_SUCCESS, .want = "Success (0x0)"},
        {.status = ENCODE_ERROR(34), .want = "0x8000000000000022"},
        // Codes with hex letters give them in capitals.
        {.status = EFI_SECURITY_VIOLATION, .want = "Security Violation (0x800000000000001A)"},
        {.status = ENCODE_ERROR(0x3F), .want = "0x800000000000003F"},
        {.status = 6, .want = "0x6"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(uefi_host::status_name(row.status), row.want);
    }
}

TEST(PrintLib, CutsAtTheBufferAndCountsWhatItWrote) {
    // Room for five characters and the terminator, so abcdefgh is cut after e and the count is 5,
    // not 8.
    CHAR8 buffer[6];
    EXPECT_EQ(AsciiSPrint(buffer, sizeof(buffer), "%a", "abcdefgh"), 5u);
    EXPECT_STREQ(buffer, "abcde");
    // A size of 0 leaves no room even for a terminator, and the count is 0.
    EXPECT_EQ(AsciiSPrint(buffer, 0, "x"), 0u);
    // A newline stays a newline.
    EXPECT_EQ(AsciiSPrint(buffer, sizeof(buffer), "a\n"), 2u);
    EXPECT_STREQ(buffer, "a\n");
}

TEST(PrintLib, UnicodeOutputTakesBothStringKinds) {
    CHAR16 buffer[32];
    // In wide output %a still takes an 8-bit string and %s a 16-bit one, so both can be mixed in
    // one format.
    EXPECT_EQ(UnicodeSPrint(buffer, sizeof(buffer), u"%a-%s-%d", "ab", u"cd", 5), 7u);
    EXPECT_EQ(std::u16string(buffer), u"ab-cd-5");
    // The size is in bytes: 8 bytes are four CHAR16, which leaves three characters beside the
    // terminator.
    EXPECT_EQ(UnicodeSPrintAsciiFormat(buffer, 8, "%a", "abcdef"), 3u);
    EXPECT_EQ(std::u16string(buffer), u"abc");
}

}  // namespace
