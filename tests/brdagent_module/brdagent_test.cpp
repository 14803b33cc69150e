// brdagent: the command record, the seven commands through the board-support module (the CPLD on
// its LPC ports), the dispatch refusals with their lines, the limit on failure lines, and the device's
// registration undone step by step when it fails.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <asm/ioctl.h>
#include <vclock/clock.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "brdagent_ioctl.h"
#include "hostkernel/harness.h"
#include "x86_board/cpld.h"

namespace {

using ::testing::ElementsAre;

constexpr std::size_t kRecord = sizeof(BSP_IOC_COM_CMD_S);
constexpr std::size_t kAnswer = offsetof(BSP_IOC_COM_CMD_S, data);

// What one ioctl left behind: its return value, the answer text up to its first zero byte, and the
// raw record for byte-for-byte comparison.
struct Reply {
    long ret;
    std::string answer;
    std::vector<std::uint8_t> bytes;  // the whole record after the call
};

class BrdagentTest : public ::testing::Test {
  protected:
    // The CPLD answers on three consecutive ports from kDataPort. It has to be mapped before SetUp
    // loads the modules that may reach it.
    BrdagentTest() : kernel(mmio, PLATFORM_MODULE_DIR) {
        io.map(x86_board::Cpld::kDataPort, 3, &cpld, "cpld");
        hk::set_io_bus(&io);
    }
    // The bus is registered as a global pointer to a member of this fixture, so it is withdrawn
    // before the member goes away.
    ~BrdagentTest() override { hk::set_io_bus(nullptr); }

    // brdagent links bsp_knl, so it is loaded last. The log is cleared after loading, which keeps
    // the version line out of what the tests compare.
    void SetUp() override {
        ASSERT_EQ(kernel.insmod("ksafemem"), 0);
        ASSERT_EQ(kernel.insmod("bsp_knl"), 0);
        ASSERT_EQ(kernel.insmod("brdagent"), 0);
        hk::clear_log();
        fd = proc.open("/dev/brdagent", O_RDWR);
        ASSERT_GE(fd, 0);
        buf = proc.map(kRecord);
    }

    // argNum is passed apart from the words so that a test can send a count that disagrees with
    // them. A word of BSP_ARG_LEN characters or more fills its slot and leaves no terminator
    // there.
    static std::vector<std::uint8_t> record(int argNum, const std::vector<std::string> &words) {
        std::vector<std::uint8_t> rec(kRecord, 0);
        std::memcpy(rec.data(), &argNum, 4);
        for (std::size_t i = 0; i < words.size(); ++i) {
            std::memcpy(rec.data() + BSP_WORD_OFFSET(i), words[i].data(),
                        std::min<std::size_t>(words[i].size(), BSP_ARG_LEN));
        }
        return rec;
    }

    // Places the record in the process's memory, issues the ioctl on it and reads the whole record
    // back, whether or not the call succeeded. strnlen keeps an answer without a terminator from
    // being read past its field.
    Reply call(const std::vector<std::uint8_t> &rec, unsigned cmd = BSP_IOC_COMCMD) {
        proc.poke(buf, rec.data(), rec.size());
        Reply r;
        r.ret = proc.ioctl(fd, cmd, buf);
        r.bytes = proc.peek(buf, kRecord);
        const char *answer = reinterpret_cast<const char *>(r.bytes.data()) + kAnswer;
        r.answer.assign(answer, strnlen(answer, BSP_DATA_LEN));
        return r;
    }

    // The count includes the command name: {"readcpldreg", "0x10"} is sent with argNum 2.
    Reply run(const std::vector<std::string> &words) {
        return call(record(static_cast<int>(words.size()), words));
    }

    // The text field of each brdagent line, after checking the fields around it; "LEVEL text".
    static std::vector<std::string> texts() {
        // Group 3 is the level name and group 4 the text, which together form the result. The
        // event code, function name and line number are checked for shape only, so source lines
        // may move without breaking a test.
        static const std::regex line(
            R"(\[(\d+)\]\[(80005400040600\d\d)\]\[(USRBSP_\w+)\]\[(.*)\]\[BSP\]\[(\w+),(\d+)\]\[MARLOW_BSP\])");
        std::vector<std::string> out;
        for (const hk::LogLine &l : hk::log_lines()) {
            std::smatch m;
            // A line of another shape or level is returned with a prefix instead of being dropped,
            // so the comparison in the test fails and shows it.
            if (!std::regex_match(l.text, m, line) || l.level != 1) {
                out.push_back("unexpected: " + l.text);
                continue;
            }
            out.push_back(m[3].str() + " " + m[4].str());
        }
        return out;
    }

    // Gives direct access to a loaded module's variable. Nothing checks T against the symbol's
    // real type, so the caller has to name it correctly.
    template <typename T>
    T *sym(const char *name) {
        return reinterpret_cast<T *>(kernel.symbol(name));
    }

    // Declaration order matters: the kernel is constructed with mmio, so the bus must exist before
    // it and is destroyed after it.
    hwbus::Bus mmio{"mmio"};
    hwbus::Bus io{"io"};
    x86_board::Cpld cpld;
    hk::Kernel kernel;
    hk::UserProcess proc;
    int fd = -1;
    std::uint64_t buf = 0;
};

// The register holds one byte, so 0x1ff is stored as 0xFF, while the write's answer repeats the
// value as given. The read that follows shows what was really stored.
TEST_F(BrdagentTest, WriteCpldRegWritesTheLowByteAndAnswersTheWholeValue) {
    std::vector<std::uint8_t> rec = record(3, {"writecpldreg", "0x10", "0x1ff"});
    Reply r = call(rec);
    ASSERT_EQ(r.ret, 0);
    EXPECT_EQ(r.answer, "cpldreg addr 0x10 value 0x1ff");
    EXPECT_EQ(cpld.reg(0x10), 0xFF);
    // The record comes back whole: the words as sent, the answer, zeros after it.
    std::vector<std::uint8_t> want = rec;
    // Only the characters are copied: want is zero after the words already, so the terminator and
    // the rest of the field are compared too.
    std::memcpy(want.data() + kAnswer, r.answer.c_str(), r.answer.size());
    EXPECT_EQ(r.bytes, want);

    Reply rd = call(record(0, {"readcpldreg", "0x10"}));  // argNum is not looked at
    EXPECT_EQ(rd.ret, 0);
    EXPECT_EQ(rd.answer, "cpldreg addr 0x10 value 0xff");
    EXPECT_TRUE(texts().empty());
}

// Numbers follow their prefix: 017 is octal, 15 is decimal, and both name cell 0xF. The module's
// own array is checked in between, so a write and a read that were wrong in the same way would not
// pass.
TEST_F(BrdagentTest, CpldRamThroughTheBoardSupportModule) {
    Reply w = run({"writecpldram", "017", "0x5a"});  // octal address
    EXPECT_EQ(w.ret, 0);
    EXPECT_EQ(w.answer, "cpldram addr 0xf value 0x5a");
    EXPECT_EQ(sym<std::uint8_t>("bsp_knl_cpld_ram")[0xF], 0x5A);
    Reply r = run({"readcpldram", "15"});
    EXPECT_EQ(r.answer, "cpldram addr 0xf value 0x5a");
}

TEST_F(BrdagentTest, WordsAreReadWithinTheirSlot) {
    // A 20-character word without a terminator: only its first 19 characters count (octal 1).
    cpld.set(0x1, 0x3C);
    // Read in full, the word would be octal 17 and select register 0xF. Cut to 19 characters it
    // ends in 01 and selects register 1, the one preset to 0x3C.
    Reply r = run({"readcpldreg", "00000000000000000017"});
    ASSERT_EQ(r.ret, 0);
    EXPECT_EQ(r.answer, "cpldreg addr 0x1 value 0x3c");
}

TEST_F(BrdagentTest, FlashAndI2cAnswersByteByByte) {
    // In this range each flash byte equals its offset, so three bytes from 0x7e read 0x7e, 0x7f
    // and 0x80. Every byte is followed by a space, the last one included.
    Reply f = run({"readflash", "0", "0x7e", "3"});
    EXPECT_EQ(f.ret, 0);
    EXPECT_EQ(f.answer, "0x7e 0x7f 0x80 ");
    // writeiic with datasize 2 takes exactly 8 words.
    Reply w = run({"writeiic", "0", "0x50", "4", "1", "2", "0x1AB", "7"});
    EXPECT_EQ(w.ret, 0);
    EXPECT_EQ(w.answer, "0xab 0x7 ");
    EXPECT_EQ(sym<std::uint8_t>("bsp_knl_eeprom")[4], 0xAB);
    // Starting one cell before the written pair shows that the write began at cell 4 and left cell
    // 3 at zero.
    Reply r = run({"readiic", "0", "0x50", "3", "1", "3"});
    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.answer, "0x0 0xab 0x7 ");
}

// One refused command, with the log lines it must cause in order. An empty list means that the
// command logs nothing of its own.
struct Refusal {
    std::vector<std::string> words;
    int argNum;  // -1: the number of words
    std::vector<std::string> lines;
};

TEST_F(BrdagentTest, RefusedCommandsLeaveTheRecordAsSent) {
    const char *failed = "USRBSP_ERR Handle cmd failed.";
    // The first row has to stay first. It expects the general failure line, which is rate-limited
    // to six in a row after loading, and every row here uses up part of that allowance.
    const Refusal cases[] = {
        {{"readflash", "0", "0", "0"},
         -1,
         {"USRBSP_ERR Convert datasize(0) to integer failed or datasize is zero.", failed}},
        {{"readflash", "0", "0", "1024"},
         -1,
         {"USRBSP_ERR Convert datasize(1024) to integer failed or datasize is zero."}},
        {{"readflash", "0", "0"}, -1, {"USRBSP_ERR Input param num is incorrect."}},
        {{"readflash", "x", "0", "1"}, -1, {"USRBSP_ERR Convert mtd(x) to integer failed."}},
        {{"readiic", "0", "0x50", "0", "1", "0"}, -1, {"USRBSP_ERR Alloc data buff failed."}},
        {{"readiic", "0", "0x50", "0", "1", "1024"}, -1, {"USRBSP_ERR Convert 1024 to integer failed."}},
        {{"readiic", "0", "0x51", "0", "1", "1"}, -1, {}},  // no device there: no line of its own
        {{"writeiic", "0", "0x50", "0", "1", "2", "1"},
         -1,
         {"USRBSP_ERR Convert 2 to integer failed or input param num is incorrect."}},
        {{"writeiic", "0", "0x50", "0", "1", "1", "1"}, 215, {"USRBSP_ERR Input param num is incorrect."}},
        {{"writecpldreg", "0x10", "zz"}, -1, {"USRBSP_ERR Convert data(zz) to integer failed."}},
        {{"writecpldreg", "q", "1"}, -1, {"USRBSP_ERR Convert addr(q) to integer failed."}},
        {{"readcpldreg", "0x10000"}, -1, {"USRBSP_ERR Read data from cpld reg failed."}},
        // The RAM commands name their area and, unlike the register write, not the address word.
        {{"writecpldram", "q", "1"}, -1, {"USRBSP_ERR Convert q to integer failed."}},
        {{"writecpldram", "0x10000", "1"}, -1, {"USRBSP_ERR Write data to cpld ram failed."}},
        {{"readcpldram", "0x10000"}, -1, {"USRBSP_ERR Read data from cpld ram failed."}},
        {{"nosuchcmd"}, -1, {}},
    };
    for (const Refusal &c : cases) {
        hk::clear_log();
        std::vector<std::uint8_t> rec =
            record(c.argNum < 0 ? static_cast<int>(c.words.size()) : c.argNum, c.words);
        Reply r = call(rec);
        // The command name is attached to each check, as the loop otherwise gives no hint of which
        // row failed.
        EXPECT_EQ(r.ret, -1) << c.words[0];
        EXPECT_EQ(r.bytes, rec) << c.words[0];
        std::vector<std::string> t = texts();
        // Past the first few, the failure line is limited; compare the command's own lines.
        if (!t.empty() && t.back() == failed && (c.lines.empty() || c.lines.back() != failed)) {
            t.pop_back();
        }
        EXPECT_EQ(t, c.lines) << c.words[0];
    }
}

TEST_F(BrdagentTest, AnAnswerThatDoesNotFitFailsAndNothingIsCopiedBack) {
    // 1023 is the largest size that gets past the conversion, since 1024 is refused there. At five
    // characters for a two-digit byte the text needs about 5,000, so it is the formatting step
    // that fails.
    std::vector<std::uint8_t> rec = record(4, {"readflash", "0", "0x80", "1023"});  // 1023 x "0x8f " > 4095
    Reply r = call(rec);
    EXPECT_EQ(r.ret, -1);
    EXPECT_EQ(r.bytes, rec);
    EXPECT_THAT(texts(),
                ElementsAre("USRBSP_ERR Snprintf failed, ret is -1.", "USRBSP_ERR Handle cmd failed."));
}

TEST_F(BrdagentTest, BoardSupportFailureFailsTheCommand) {
    *sym<int>("bsp_knl_fail_next") = 5;
    // The injected code 5 does not reach the caller, who sees the same -1 as for other refusals.
    // The register still reading 0x00 shows that nothing was written.
    Reply r = run({"writecpldreg", "0x10", "1"});
    EXPECT_EQ(r.ret, -1);
    EXPECT_THAT(texts(),
                ElementsAre("USRBSP_ERR Write data to cpld reg failed.", "USRBSP_ERR Handle cmd failed."));
    EXPECT_EQ(cpld.reg(0x10), 0x00);
}

TEST_F(BrdagentTest, DispatchRefusalsWithTheirEventCodes) {
    // The record itself is a valid command, so the ioctl number alone decides each result. That
    // also lets the last case succeed with a size field of 0.
    std::vector<std::uint8_t> rec = record(2, {"readcpldreg", "0x10"});
    // Magic, direction and number are each wrong in one case with the others valid. A null line
    // marks a call that must be accepted silently. 'C' appears in its line as 0x43, and _IOW as
    // direction 1.
    const std::pair<unsigned, const char *> cases[] = {
        {_IOC(_IOC_READ | _IOC_WRITE, 'C', BSP_IOCTL_COMCMD, kRecord),
         "[8000540004060000][USRBSP_ERR][Invalid cmd magic 0x43]"},
        {_IOW(BSP_IOCTL_MAGIC, BSP_IOCTL_COMCMD, BSP_IOC_COM_CMD_S),
         "[8000540004060001][USRBSP_ERR][Invalid cmd inout 0x1]"},
        {_IOWR(BSP_IOCTL_MAGIC, BSP_IOCTL_BUTT, BSP_IOC_COM_CMD_S),
         "[8000540004060003][USRBSP_WARN][Invalid cmd nr 0xab]"},
        {_IOC(_IOC_READ | _IOC_WRITE, BSP_IOCTL_MAGIC, BSP_IOCTL_COMCMD, 0),
         nullptr},  // the size field is not checked
    };
    for (const auto &[cmd, line] : cases) {
        hk::clear_log();
        Reply r = call(rec, cmd);
        EXPECT_EQ(r.ret, line == nullptr ? 0 : -1) << std::hex << cmd;
        std::vector<hk::LogLine> lines = hk::log_lines();
        if (line == nullptr) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        // The raw line is searched because texts() discards the event code and function name. The
        // pattern stops at the comma, before the source line number.
        EXPECT_NE(lines[0].text.find(std::string(line) + "[BSP][BSP_IOCTL_Distribut,"), std::string::npos)
            << lines[0].text;
    }
}

TEST_F(BrdagentTest, FailureLinesAreLimitedOnVirtualTime) {
    auto fails = [] {
        unsigned n = 0;
        for (const std::string &t : texts()) {
            // The comparison yields 0 or 1, so n counts the matching lines.
            n += t == "USRBSP_ERR Handle cmd failed.";
        }
        return n;
    };
    for (int i = 0; i < 8; ++i) {
        run({"nosuchcmd"});
    }
    EXPECT_EQ(fails(), 6u);  // the first after load, then a budget of 5
    // The window is 3,600,000 x 4 = 14,400,000 ms, or four hours of virtual time. Its end is
    // exclusive: a failure at exactly that age is still suppressed, and one 4 ms later is logged.
    vclock::Clock::instance().sleep_for(3600000ull * 4 * vclock::kMs);  // exactly the window: still silent
    run({"nosuchcmd"});
    EXPECT_EQ(fails(), 6u);
    vclock::Clock::instance().sleep_for(4 * vclock::kMs);
    run({"nosuchcmd"});
    EXPECT_EQ(fails(), 7u);
}

TEST_F(BrdagentTest, ACopyFaultIsRefusedWithoutALine) {
    // The fault sits on the last byte of the 4300-byte record, so the refusal shows that the copy
    // spans the whole record and not just the words.
    proc.fault_at(buf + 4299);
    EXPECT_EQ(proc.ioctl(fd, BSP_IOC_COMCMD, buf), -1);
    EXPECT_TRUE(hk::log_lines().empty());
}

// Stops short of loading brdagent, so that each test can arm a fault before its registration runs.
// No device is opened and no buffer mapped, so call() and run() cannot be used here.
class BrdagentLoad : public BrdagentTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(kernel.insmod("ksafemem"), 0);
        ASSERT_EQ(kernel.insmod("bsp_knl"), 0);
        hk::clear_log();
    }
};

TEST_F(BrdagentLoad, LoadsWhateverRegistrationDoes) {
    // The fault stays armed until the end of the scope. Loading still returns 0, so a failed
    // registration shows only in the log and in the absent device node.
    hk::ScopedFault fault(hk::FaultSite::DeviceCreate);
    ASSERT_EQ(kernel.insmod("brdagent"), 0);
    EXPECT_THAT(texts(), ElementsAre("USRBSP_INFO Brd agent version is : 001F.",
                                     "USRBSP_ERR Dev create failed.", "USRBSP_ERR Register ioctl failed."));
    EXPECT_FALSE(kernel.node("/dev/brdagent").has_value());
    EXPECT_EQ(kernel.rmmod("bsp_knl"), -EBUSY);  // brdagent links it
    hk::clear_log();
    ASSERT_EQ(kernel.rmmod("brdagent"), 0);
    EXPECT_THAT(texts(), ElementsAre("USRBSP_INFO Unregister ukapi interface finished."));
    // bsp_knl and ksafemem are still loaded here, so the zero count covers them as well as the
    // failed registration.
    EXPECT_EQ(kernel.live_allocations(), 0u);
}

TEST_F(BrdagentLoad, EachFailingRegistrationStepIsUndoneAndLogged) {
    // Each failure point leaves a different amount to undo, so the same emptiness checks run after
    // every one. A null line means that only the closing "Register ioctl failed." is logged.
    const std::pair<hk::FaultSite, const char *> steps[] = {
        {hk::FaultSite::ChrdevRegion, "USRBSP_ERR Alloc chrdev failed."},
        {hk::FaultSite::CdevAdd, nullptr},  // no line of its own
        {hk::FaultSite::ClassCreate, "USRBSP_ERR Creat class brdagent failed."},
        {hk::FaultSite::DeviceCreate, "USRBSP_ERR Dev create failed."},
    };
    for (const auto &[site, line] : steps) {
        hk::clear_log();
        hk::ScopedFault fault(site);
        ASSERT_EQ(kernel.insmod("brdagent"), 0) << site;
        std::vector<std::string> want = {"USRBSP_INFO Brd agent version is : 001F."};
        if (line != nullptr) {
            want.push_back(line);
        }
        want.push_back("USRBSP_ERR Register ioctl failed.");
        EXPECT_EQ(texts(), want) << site;
        EXPECT_TRUE(kernel.nodes().empty()) << site;
        EXPECT_TRUE(kernel.chrdev_regions().empty()) << site;
        EXPECT_TRUE(kernel.classes().empty()) << site;
        hk::clear_log();
        // Unloading must also work after a failed registration, when the device, class and region
        // are already gone. It logs the same line as after a good one.
        ASSERT_EQ(kernel.rmmod("brdagent"), 0) << site;
        EXPECT_THAT(texts(), ElementsAre("USRBSP_INFO Unregister ukapi interface finished.")) << site;
    }
    EXPECT_EQ(kernel.live_allocations(), 0u);
    // With no fault armed, the same kernel now registers fully, so the failed rounds left nothing
    // that blocks the name or the region.
    ASSERT_EQ(kernel.insmod("brdagent"), 0);
    EXPECT_TRUE(kernel.node("/dev/brdagent").has_value());
    EXPECT_EQ(kernel.chrdev_regions(), (std::map<unsigned, std::string>{{511, "brdagent"}}));
    EXPECT_EQ(kernel.classes(), std::vector<std::string>{"brdagent"});
}

}  // namespace
