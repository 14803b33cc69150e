// Input text quoted in a line: printable, closed and short, whatever bytes it holds.
#include <host_io/quoted.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct QuotedCase {
    const char *name;
    std::string text;
    std::string quoted;
    // Makes a large text in its own case instead of the row's text: rows are built when the cases
    // are registered, in every process of a run that starts one process a case.
    std::string (*make_text)() = nullptr;
};

class QuotedTest : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedTest, IsPrintableClosedAndBounded) {
    const QuotedCase &c = GetParam();
    EXPECT_EQ(host_io::quoted(c.make_text ? c.make_text() : c.text), c.quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QuotedTest,
    ::testing::Values(QuotedCase{"Word", "foo", "\"foo\""}, QuotedCase{"Empty", "", "\"\""},
                      QuotedCase{"NulInside", std::string("fo\0o", 4), "\"fo\\0o\""},
                      QuotedCase{"EscapeSequence", "\x1b[2Jfoo", "\"\\x1b[2Jfoo\""},
                      QuotedCase{"LineEnds", "a\tb\rc\nd", "\"a\\tb\\rc\\nd\""},
                      QuotedCase{"QuoteAndBackslash", "say \"x\\y\"", "\"say \\\"x\\\\y\\\"\""},
                      // The printable range's two ends stay as they are; the bytes just outside it do not.
                      QuotedCase{"PrintableBounds", "\x1f ~\x7f", "\"\\x1f ~\\x7f\""},
                      QuotedCase{"DeleteAndHighBytes", "\x7f\x80\xff", "\"\\x7f\\x80\\xff\""},
                      QuotedCase{"AtTheMost", std::string(64, 'w'), "\"" + std::string(64, 'w') + "\""},
                      QuotedCase{"OneBytePastTheMost", std::string(65, 'w'),
                                 "\"" + std::string(64, 'w') + "\"... (65 bytes)"},
                      QuotedCase{"TenMegabyteWord", "",
                                 "\"" + std::string(64, 'w') + "\"... (10485760 bytes)",
                                 [] { return std::string(10 << 20, 'w'); }},
                      // Escaped bytes count as the bytes they are: the line stays short.
                      QuotedCase{"LongRunOfControlBytes", std::string(100, '\x01'),
                                 "\"" +
                                     [] {
                                         std::string s;
                                         for (int i = 0; i < 64; ++i) {
                                             s += "\\x01";
                                         }
                                         return s;
                                     }() +
                                     "\"... (100 bytes)"}),
    [](const ::testing::TestParamInfo<QuotedCase> &i) { return std::string(i.param.name); });

// A loader's or a check's words with a name from the file inside: only a part that holds a byte
// outside printable ASCII is quoted, the words around it stay as they are.
struct RawCase {
    const char *name;
    std::string text;
    std::string shown;
};

class QuotedIfRawTest : public ::testing::TestWithParam<RawCase> {};

TEST_P(QuotedIfRawTest, QuotesOnlyThePartsWithRawBytes) {
    EXPECT_EQ(host_io::quoted_if_raw(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QuotedIfRawTest,
    ::testing::Values(
        // Printable text stays as it is, whatever its length or its quotes.
        RawCase{"Printable", "unregist", "unregist"}, RawCase{"Empty", "", ""},
        RawCase{"LongPrintable", std::string(100, 'w'), std::string(100, 'w')},
        RawCase{"QuotesAndBackslashes", "say \"x\\y\"", "say \"x\\y\""},
        // The printable range's two ends are printable: a path from home stays as it is.
        RawCase{"PrintableBounds", "~/lib/x.so: cannot open shared object file",
                "~/lib/x.so: cannot open shared object file"},
        RawCase{"RawName", "unregist\xfe\xff", "\"unregist\\xfe\\xff\""},
        RawCase{"RawFirstPart",
                "libuefi_host.\xfe\xff: cannot open shared object file: No such file or directory",
                "\"libuefi_host.\\xfe\\xff\": cannot open shared object file: No such file or directory"},
        RawCase{"RawMiddlePart", "DIR/x.ko: undefined symbol: a\nb: more",
                "DIR/x.ko: undefined symbol: \"a\\nb\": more"},
        // A separator at either end leaves an empty part, shown as it is.
        RawCase{"SeparatorsAtTheEnds", ": \x01: ", ": \"\\x01\": "},
        // A colon without its space is inside a part.
        RawCase{"ColonInsideAPart", "a:\x7f: b", "\"a:\\x7f\": b"}),
    [](const ::testing::TestParamInfo<RawCase> &i) { return std::string(i.param.name); });

}  // namespace
