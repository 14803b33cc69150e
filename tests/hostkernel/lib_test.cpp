/*
 * Checks the kernel library calls that drivers lean on against exact results: number parsing,
 * Latin-1 character classes, bounded formatting and the printk log. The parsing, character and
 * formatting cases are plain calls with fixed answers. The log cases share one global log, so they
 * clear it first, then print and read it back as levelled lines, plain text or the time-stamped
 * dmesg view. The stamps come from the virtual clock, which the dmesg case moves itself to get
 * known times.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hostkernel/harness.h"
#include "vclock/clock.h"

#include <linux/ctype.h>
#include <linux/kernel.h>
#include <linux/printk.h>

namespace {

struct UintCase {
    const char *text;
    unsigned int base;
    int ret;
    unsigned int value;
};

TEST(KernelLib, KstrtouintFollowsTheKernel) {
    // One trailing newline is accepted but blanks are not. Base 0 goes by the prefix, so "017" is
    // octal 15 and "08" fails on its 8. 4294967296 is 2 to the 32nd, one more than an unsigned int
    // holds, hence -ERANGE and not -EINVAL.
    const UintCase cases[] = {
        {"42", 10, 0, 42},
        {"42\n", 10, 0, 42},
        {" 42", 10, -EINVAL, 0},
        {"42 ", 10, -EINVAL, 0},
        {"0x1f", 0, 0, 0x1f},
        {"017", 0, 0, 017},
        {"0x1f", 16, 0, 0x1f},
        {"1f", 16, 0, 0x1f},
        {"+7", 10, 0, 7},
        {"-1", 10, -EINVAL, 0},
        {"4294967296", 10, -ERANGE, 0},
        {"", 10, -EINVAL, 0},
        {"0x", 0, -EINVAL, 0},
        {"08", 0, -EINVAL, 0},
    };
    for (const UintCase &c : cases) {
        unsigned int v = 0;
        EXPECT_EQ(kstrtouint(c.text, c.base, &v), c.ret) << c.text;
        // value has no meaning in a row that expects an error, so the output is compared on
        // success alone.
        if (c.ret == 0) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(KernelLib, SimpleStrtolDoesNotSkipBlanks) {
    char *end = nullptr;
    // No digit is found at the blank, so the result is 0 and end stays at the start of the text.
    EXPECT_EQ(simple_strtol(" 12", &end, 10), 0);
    EXPECT_EQ(*end, ' ');
    // Base 0 still sees the 0x behind the minus sign: 0x10 is 16, negated, and parsing stops at
    // the z.
    EXPECT_EQ(simple_strtol("-0x10z", &end, 0), -16);
    EXPECT_EQ(*end, 'z');
    EXPECT_EQ(simple_strtoul("0777", &end, 0), 0777u);
    EXPECT_EQ(simple_strtoul("0x", &end, 0), 0u);  // "0x" without a digit parses as octal 0
    EXPECT_EQ(*end, 'x');
}

TEST(KernelLib, CtypeIsLatin1) {
    EXPECT_EQ(tolower(0xC0), 0xE0);  // A with grave
    EXPECT_EQ(tolower(0xD7), 0xD7);  // multiplication sign is not a letter
    EXPECT_EQ(tolower(0xDF), 0xDF);  // sharp s is lower case
    EXPECT_EQ(toupper(0xE9), 0xC9);
    EXPECT_EQ(tolower('Q'), 'q');
    // 0xA0 is the no-break space of Latin-1 and counts as a blank; the control code 0x85 does not.
    EXPECT_TRUE(isspace(0xA0));
    EXPECT_FALSE(isspace(0x85));
    EXPECT_TRUE(isxdigit('F'));
}

TEST(KernelLog, LinesCarryTheirLevelAndOnlyContContinues) {
    hk::clear_log();
    printk(KERN_ERR "one\n");
    printk("two");
    printk(KERN_CONT " more\n");
    printk("chip%u_macro%u mutex_init", 0u, 1u);
    // The print before it left its line open, yet this one starts a new line because it lacks
    // KERN_CONT.
    printk("chip%u_macro%u mutex_init", 0u, 2u);
    // The argument brings a newline of its own, so the text is "x=CS" and two newlines: the second
    // ends an empty line, also at level 6.
    printk(KERN_INFO "x=%s\n", "CS\n");
    EXPECT_EQ(hk::log_lines(), (std::vector<hk::LogLine>{{3, "one"},
                                                         {4, "two more"},
                                                         {4, "chip0_macro1 mutex_init"},
                                                         {4, "chip0_macro2 mutex_init"},
                                                         {6, "x=CS"},
                                                         {6, ""}}));
}

// The dmesg view: each line behind the virtual time its first text was printed at, the plain
// lines unchanged.
TEST(KernelLog, DmesgViewStampsEachLineWithItsVirtualTime) {
    vclock::Clock &clock = vclock::Clock::instance();
    hk::clear_log();
    // Moves to a known fraction of a second whatever time earlier cases left. From 3.4 s the
    // target is 3 + 2 = 5 s plus 12345 us, so stamps end in .012345, and in .015345 after the 3 ms
    // sleep.
    clock.sleep_until((clock.now() / vclock::kSec + 2) * vclock::kSec + 12345 * vclock::kUs);
    const unsigned long long sec = clock.now() / vclock::kSec;
    printk("first");
    clock.sleep_for(3 * vclock::kMs);
    printk(KERN_CONT " half\n");  // the line keeps the time of its start
    printk("two\nthree\n");       // both lines of one print, 3 ms later
    clock.sleep_for(2 * vclock::kSec);
    printk(KERN_ERR "later");  // an unfinished line is shown too
    char want[160];
    std::snprintf(
        want, sizeof(want),
        "[%5llu.012345] first half\n[%5llu.015345] two\n[%5llu.015345] three\n[%5llu.015345] later\n", sec,
        sec, sec, sec + 2);
    EXPECT_EQ(hk::dmesg_text(), want);
    EXPECT_EQ(hk::log_text(), "first half\ntwo\nthree\nlater\n");
    hk::clear_log();
    EXPECT_EQ(hk::dmesg_text(), "");
}

TEST(KernelLib, ScnprintfReturnsWhatItWrote) {
    char buf[8];
    // Eight bytes hold seven characters and the terminator. The result is 7, what was stored,
    // where snprintf would return the 10 it wanted to write.
    EXPECT_EQ(scnprintf(buf, sizeof(buf), "%s", "0123456789"), 7);
    EXPECT_STREQ(buf, "0123456");
}

}  // namespace
