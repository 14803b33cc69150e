/*
 * Drives the bounded print, copy, fill and scan calls with sizes just under, at and just over
 * their limits, checking both the return value and the bytes left in the destination. Printing at
 * the edges runs from a table of cases through one parameterized test. The other tests make
 * several calls in a row on the same buffers, so some expectations rest on what an earlier call
 * left there, and reordering the calls can change the results.
 */
#include "safemem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// size is the whole destination with its terminator, while count limits the characters alone. That
// is why -1 comes with two outcomes: a cut by count keeps the first count characters, but a size
// too small for the allowed text leaves an empty string.
struct PrintCase {
    size_t size;
    size_t count;
    const char *text;
    int result;
    const char *dest;
};

// "abcde" (5 characters) printed into buffers around its length: count and size at size - 1,
// size and size + 1 of what the text needs.
class SnprintfEdges : public ::testing::TestWithParam<PrintCase> {};

TEST_P(SnprintfEdges, ResultAndDestination) {
    const PrintCase &c = GetParam();
    char buf[16];
    // The fill makes a stray write visible: buf[size] must still be X afterwards, so a case's size
    // has to stay below 16.
    std::memset(buf, 'X', sizeof(buf));
    EXPECT_EQ(snprintf_s(buf, c.size, c.count, "%s", c.text), c.result);
    EXPECT_STREQ(buf, c.dest);
    EXPECT_EQ(buf[c.size], 'X') << "wrote past destMax";
}

INSTANTIATE_TEST_SUITE_P(Safemem, SnprintfEdges,
                         ::testing::Values(PrintCase{6, 5, "abcde", 5, "abcde"},  // exact fit
                                           PrintCase{6, 4, "abcde", -1, "abcd"},  // count = len - 1: cut
                                           PrintCase{6, 6, "abcde", 5, "abcde"},  // count = size
                                           PrintCase{6, 7, "abcde", 5, "abcde"},  // count = size + 1
                                           PrintCase{5, 5, "abcde", -1, ""},      // size too small
                                           PrintCase{5, 6, "abcde", -1, ""},      // count = size + 1
                                           PrintCase{5, 4, "abcde", -1, "abcd"},  // count = size - 1
                                           PrintCase{1, 0, "abcde", -1, ""}),
                         [](const ::testing::TestParamInfo<PrintCase> &i) {
                             // Names come from size and count alone, so each pair may appear once
                             // in the table; gtest needs unique names.
                             return "size" + std::to_string(i.param.size) + "count" +
                                    std::to_string(i.param.count);
                         });

TEST(Safemem, PrintRejectsBadArguments) {
    char buf[8] = "keep";
    EXPECT_EQ(snprintf_s(nullptr, 8, 7, "x"), -1);
    // With size 0 there is no room even for a terminator, so the text stays; the null format below
    // does empty it.
    EXPECT_EQ(snprintf_s(buf, 0, 0, "x"), -1);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(snprintf_s(buf, 8, 7, nullptr), -1);
    EXPECT_STREQ(buf, "");
}

TEST(Safemem, SprintfFitsOrEmpties) {
    char buf[6];
    EXPECT_EQ(sprintf_s(buf, sizeof(buf), "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(buf, "12-ab");
    // "123-ab" is six characters and needs seven bytes, one more than buf has; "12-ab" above fills
    // all six.
    EXPECT_EQ(sprintf_s(buf, sizeof(buf), "%d-%s", 123, "ab"), -1);
    EXPECT_STREQ(buf, "");
}

TEST(Safemem, MemcpyEdges) {
    char dst[4] = {1, 2, 3, 4};
    const char src[5] = {9, 8, 7, 6, 5};
    EXPECT_EQ(memcpy_s(dst, 4, src, 3), 0);  // size - 1
    EXPECT_EQ(std::string(dst, 4), std::string("\x09\x08\x07\x04", 4));
    EXPECT_EQ(memcpy_s(dst, 4, src, 4), 0);  // size
    EXPECT_EQ(std::string(dst, 4), std::string(src, 4));
    EXPECT_NE(memcpy_s(dst, 4, src, 5), 0);  // size + 1: refused, destination cleared
    EXPECT_EQ(std::string(dst, 4), std::string(4, '\0'));
    EXPECT_NE(memcpy_s(nullptr, 4, src, 1), 0);
    EXPECT_NE(memcpy_s(dst, 0, src, 0), 0);
    EXPECT_NE(memcpy_s(dst, 4, nullptr, 1), 0);
    char overlap[8] = "abcdefg";
    // Source bytes 0 to 2 and destination bytes 1 to 3 share two bytes, which gets its own code
    // although the size fits.
    EXPECT_EQ(memcpy_s(overlap + 1, 7, overlap, 3), SAFEMEM_EOVERLAP_AND_RESET);
}

TEST(Safemem, MemsetEdges) {
    unsigned char buf[5] = {0, 0, 0, 0, 0x55};
    EXPECT_EQ(memset_s(buf, 4, 0xAB, 4), 0);
    EXPECT_EQ(buf[3], 0xAB);
    EXPECT_NE(memset_s(buf, 4, 0xCD, 5), 0);  // fills only destMax
    EXPECT_EQ(buf[3], 0xCD);
    EXPECT_EQ(buf[4], 0x55);
}

TEST(Safemem, StrncpyLeavesEmptyDestinationWhenSourceDoesNotFit) {
    char buf[4];
    EXPECT_EQ(strncpy_s(buf, 4, "abc", 3), 0);  // text + terminator = size
    EXPECT_STREQ(buf, "abc");
    EXPECT_NE(strncpy_s(buf, 4, "abcd", 4), 0);  // one too many
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(strncpy_s(buf, 4, "abcdef", 2), 0);  // count limits the copy
    EXPECT_STREQ(buf, "ab");
    EXPECT_NE(strcpy_s(buf, 4, "abcd"), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(strcpy_s(buf, 4, "xyz"), 0);
    EXPECT_STREQ(buf, "xyz");
}

TEST(Safemem, SscanfReturnsZeroOnceEveryConversionConverted) {
    unsigned int u = 7;
    EXPECT_EQ(sscanf_s("42", "%u", &u), 0);
    EXPECT_EQ(u, 42u);
    // The failed conversion must leave u at the 42 stored by the call before.
    EXPECT_EQ(sscanf_s("abc", "%u", &u), -1);
    EXPECT_EQ(u, 42u);
    int a = 0;
    int b = 0;
    EXPECT_EQ(sscanf_s("1 2", "%d %d", &a, &b), 0);
    // The first number converts and the second does not; a partial match is still -1, not a count
    // of 1.
    EXPECT_EQ(sscanf_s("1 x", "%d %d", &a, &b), -1);
    char word[4];
    EXPECT_EQ(sscanf_s("hello", "%s", word, static_cast<unsigned>(sizeof(word))), 0);
    EXPECT_STREQ(word, "hel");  // bounded by the size given after the pointer
    char c = 0;
    EXPECT_EQ(sscanf_s("x:5", "%c:%d", &c, 1u, &a), 0);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(a, 5);
}

}  // namespace
