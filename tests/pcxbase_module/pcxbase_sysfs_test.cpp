// The pcie_rc sysfs directory as user processes see it, and the LTSSM trace it reads: ring order,
// the page limit, state names and a tracer whose data never arrives.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pcie_dfx.h"
#include "pcxbase_dfx_fixture.h"
#include "vclock/clock.h"

namespace {

// The tests act on pcxbase's sysfs attributes as simulated root and ordinary processes, then
// compare the return value, the text read, the kernel log from bodies() and the simulated
// controller's registers. A store to dfx_port_id selects the port that the trace, mode and clear
// attributes then work on, so tests write it first. Entries built by entry() go into a port's ring
// through trace_ltssm(), and columns(), state_name() and kHeader rebuild the expected decode
// without calling the driver. The log is cleared just before a step whose lines are compared.
constexpr const char *kDir = "/sys/pcie_rc/";

std::string path(const char *attr) {
    return std::string(kDir) + attr;
}

// An entry with every field of the decode set apart: bit 31 and the low states as given.
std::uint64_t entry(unsigned i, unsigned state) {
    // The casts come before the shifts because the upper fields lie beyond 32 bits. For entry(5,
    // 0x10), bits 63:48 are 0x1005, 47:32 are 0xBEEF, bit 31 is 1, 21:20 are 1, 19:12 are 0x05,
    // 11:10 are 2, 9:6 are 5 and 5:0 are 0x10. A state must stay below 0x40 or it runs into bits
    // 9:6.
    return static_cast<std::uint64_t>(0x1000 + i) << 48 | static_cast<std::uint64_t>(0xBEEF) << 32 |
           static_cast<std::uint64_t>(i & 1) << 31 | static_cast<std::uint64_t>(i & 3) << 20 |
           static_cast<std::uint64_t>(i & 0xFF) << 12 | 2u << 10 | (i & 0xF) << 6 | state;
}

// The names of the states the tests trace; 0x12 and 0x3F have none.
std::string state_name(unsigned state) {
    // A state newly used in a test needs its case here, or the expected text falls back to
    // "unknown".
    switch (state) {
        case 0x00:
            return "ltssm_init";
        case 0x10:
            return "ltssm_l0";
        case 0x28:
            return "ltssm_recovery_eq_p3";
        case 0x39:
            return "ltssm_loopback_active";
        default:
            return "unknown";
    }
}

// The entry's decoded columns, as the page and the log print them after "ltssm[%02u]: ".
std::string columns(std::uint64_t v, const std::string &name) {
    // Takes bits hi down to lo, both included: b(21, 20) shifts right by 20 and masks with 3. A
    // full 64-bit field would make the mask's shift undefined; the widest one used is 16 bits.
    auto b = [v](unsigned hi, unsigned lo) {
        return static_cast<unsigned>((v >> lo) & ((1ULL << (hi - lo + 1)) - 1));
    };
    char s[256];
    std::snprintf(s, sizeof(s),
                  "0x%04x %04x   %x  %x  %x  %x  %x  %x  %x  %x  %x  %x  %x     %02x    %x     %x   %02x  %s",
                  b(63, 48), b(47, 32), b(31, 31), b(30, 30), b(29, 29), b(28, 28), b(27, 27), b(26, 26),
                  b(25, 25), b(24, 24), b(23, 23), b(22, 22), b(21, 20), b(19, 12), b(11, 10), b(9, 6),
                  b(5, 0), name.c_str());
    return s;
}

// Each entry line starts with its own "\r\n", so the header ends without a line break and a page
// with no entries equals this string exactly.
const std::string kHeader =
    "\r\n ltssm tracer: \r\n trace mode: 0\r\n ltssm[ii]:  63:48 47:32 31 30 29 28 27 26 25 24 23 22 "
    "21:20 19:12 11:10 9:6 5:0  ltssm";

class PcxbaseSysfs : public PcxbaseDfx {
  protected:
    hk::UserProcess root{0, 0, "pcie_tool"};
    hk::UserProcess user{1000, 1000, "user"};
};

TEST_F(PcxbaseSysfs, DirectoryHoldsSixAttributesWithTheirModes) {
    std::string text;
    // These three can only be written, and only by root: the ordinary user is refused both ways.
    for (const char *a : {"dfx_port_id", "dfx_trace_mode", "dfx_trace_clear"}) {
        EXPECT_EQ(root.read_file(path(a), &text), -ENOSYS) << a;  // no show: the directory's own answer
        EXPECT_EQ(user.write_file(path(a), "1"), -EACCES) << a;
        EXPECT_EQ(user.read_file(path(a), &text), -EACCES) << a;
    }
    // These three can be read by everyone and written by nobody, root included. The read is
    // checked for not failing rather than for length, since two of them return zero bytes.
    for (const char *a : {"dfx_error_code_state", "dfx_port_distribution", "dfx_ltssm_trace"}) {
        EXPECT_GE(user.read_file(path(a), &text), 0) << a;
        EXPECT_EQ(user.write_file(path(a), "1"), -EACCES) << a;
        EXPECT_EQ(root.write_file(path(a), "1"), -EACCES) << a;
    }
    // Unloading must take the directory with it, so the same path is then missing rather than
    // refused.
    ASSERT_EQ(kernel.rmmod("pcxbase"), 0);
    EXPECT_EQ(root.read_file(path("dfx_ltssm_trace"), &text), -ENOENT);
}

TEST_F(PcxbaseSysfs, PortIdStoreParsesOneNumberInRange) {
    struct Case {
        const char *text;
        long result;
        const char *log;  // the line's text, or null
        u32 port_after;
    };
    // The rows depend on their order: a rejected write must keep the port set by the last accepted
    // one, hence 3 stays until "19\n" succeeds. Success returns the byte count, newline included.
    // 19 is the highest port accepted and 20 the first refused, and the largest 32-bit value must
    // be reported unsigned, not as -1.
    const Case cases[] = {
        {"3", 1, nullptr, 3},
        {"25", -22, "input port_id 25 outof range", 3},
        {"abc", -22, "sscanf_s failed -1!!", 3},
        {" ", -22, "sscanf_s failed -1!!", 3},
        {"", 0, nullptr, 3},  // an empty write never reaches the store
        {"19\n", 3, nullptr, 19},
        {"20", -22, "input port_id 20 outof range", 19},
        {"4294967295", -22, "input port_id 4294967295 outof range", 19},
        {"0", 1, nullptr, 0},
    };
    for (const Case &c : cases) {
        hk::clear_log();
        EXPECT_EQ(root.write_file(path("dfx_port_id"), c.text), c.result) << c.text;
        // A null log means the store must print nothing at all.
        EXPECT_EQ(bodies(), c.log == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.log})
            << c.text;
        // The current port shows in the trace-clear line.
        hk::clear_log();
        ASSERT_EQ(root.write_file(path("dfx_trace_clear"), "x"), 1);
        EXPECT_EQ(bodies(), std::vector<std::string>{"PCIe port_id:" + std::to_string(c.port_after) +
                                                     " trace recap success"})
            << c.text;
    }
}

TEST_F(PcxbaseSysfs, TraceModeAndClearActOnTheSelectedPort) {
    ASSERT_EQ(root.write_file(path("dfx_port_id"), "8"), 1);
    // Writing 7 sets bit 1 of the port's register at 0x50 and writing 0 clears it. Port 4 is read
    // beside port 8 to show that the store touches the selected port alone.
    EXPECT_EQ(root.write_file(path("dfx_trace_mode"), "7"), 1);
    EXPECT_EQ(ctrl().peek(mac(8, 0x50)) & 2, 2u);
    EXPECT_EQ(ctrl().peek(mac(4, 0x50)) & 2, 2u);  // set by the capture at load, left alone
    EXPECT_EQ(root.write_file(path("dfx_trace_mode"), "0"), 1);
    EXPECT_EQ(ctrl().peek(mac(8, 0x50)) & 2, 0u);
    EXPECT_EQ(ctrl().peek(mac(4, 0x50)) & 2, 2u);
    hk::clear_log();
    EXPECT_EQ(root.write_file(path("dfx_trace_mode"), "on"), -22);
    EXPECT_EQ(bodies(), std::vector<std::string>{"sscanf_s failed -1!!"});

    for (unsigned i = 0; i < 5; ++i) {
        ctrl().trace_ltssm(8, entry(i, 0x10));
    }
    // Before the ring wraps, this register equals the number of entries written; the clear brings
    // it back to 0, which is why the read below finds no entry.
    EXPECT_EQ(ctrl().peek(mac(8, 0x88)), 5u);
    EXPECT_EQ(root.write_file(path("dfx_trace_clear"), "x"), 1);
    EXPECT_EQ(ctrl().peek(mac(8, 0x88)), 0u);
    std::string text;
    EXPECT_EQ(root.read_file(path("dfx_ltssm_trace"), &text), static_cast<long>(kHeader.size()));
    EXPECT_EQ(text, kHeader);  // nothing captured since: the three header lines only
}

TEST_F(PcxbaseSysfs, WrappedTraceFillsThePageOldestFirstAndLogsAllEntries) {
    const unsigned states[] = {0x10, 0x12, 0x39, 0x28, 0x3F, 0x00};
    // The ring holds 64 entries, so entries 64 to 69 overwrite 0 to 5 and the oldest survivor is
    // entry 6.
    for (unsigned i = 0; i < 70; ++i) {
        ctrl().trace_ltssm(8, entry(i, states[i % 6]));
    }
    // The low six bits hold the next slot to write, 70 - 64 = 6, and bit 6 tells that the ring has
    // wrapped, giving 0x46.
    ASSERT_EQ(ctrl().peek(mac(8, 0x88)), 6u | 1u << 6);
    ASSERT_EQ(root.write_file(path("dfx_port_id"), "8"), 1);
    hk::clear_log();
    std::string text;
    long n = root.read_file(path("dfx_ltssm_trace"), &text);

    // Oldest first: entries 6 to 69 as indices 1 to 64.
    std::string want = kHeader;
    std::vector<std::string> logged;
    for (unsigned k = 1; k <= 64; ++k) {
        unsigned i = 5 + k;
        char idx[16];
        std::snprintf(idx, sizeof(idx), "%02u", k);
        std::string cols = columns(entry(i, states[i % 6]), state_name(states[i % 6]));
        std::string line = "\r\n ltssm[" + std::string(idx) + "]: " + cols;
        // A line that would take the text past 4095 bytes is left out whole, never cut. The header
        // is 122 bytes and a line takes 91 to 105 depending on the state's name, so 41 lines fit
        // and the text ends at 4067 bytes.
        if (want.size() + line.size() <= 4095) {
            want += line;
        }
        // The log has no page limit, so it must carry all 64 entries, including those the page
        // dropped.
        logged.push_back("\tltssm[" + std::string(idx) + "]: " + cols);
    }
    EXPECT_EQ(n, static_cast<long>(want.size()));
    EXPECT_EQ(text, want);
    EXPECT_LT(want.size(), 4096u);
    // Together with the check above, this shows that the page really was filled; with shorter
    // output the limit would go untested.
    EXPECT_GT(want.size(), 4000u);
    EXPECT_NE(text.find("  unknown"), std::string::npos);  // states 0x12 and 0x3F

    std::vector<std::string> b = bodies();
    std::vector<std::string> entries;
    for (const std::string &l : b) {
        // The log's column header begins with the same characters as an entry, so it is excluded
        // by its "[ii]".
        if (l.rfind("\tltssm[", 0) == 0 && l.rfind("\tltssm[ii]", 0) != 0) {
            entries.push_back(l);
        }
    }
    EXPECT_EQ(entries, logged);
    EXPECT_EQ(b.front(), "PCIe[8] ltssm trace lasttrace_addr:0x6");
}

TEST_F(PcxbaseSysfs, DataThatNeverArrivesIsLoggedPerEntryAndLeftOut) {
    // Two entries show that a timeout on the first does not end the loop: the second is polled and
    // logged too.
    for (unsigned i = 0; i < 2; ++i) {
        ctrl().trace_ltssm(4, entry(i, 0x10));
    }
    ctrl().fault_trace_never_ready(4, true);
    ASSERT_EQ(root.write_file(path("dfx_port_id"), "4"), 1);
    hk::clear_log();
    vclock::Nanos t0 = vclock::Clock::instance().now();
    std::string text;
    EXPECT_EQ(root.read_file(path("dfx_ltssm_trace"), &text), static_cast<long>(kHeader.size()));
    EXPECT_EQ(text, kHeader);
    // The wait is measured on the virtual clock and must match exactly: 2 entries * 1250 polls *
    // 20 us = 50 ms.
    EXPECT_EQ(vclock::Clock::instance().now() - t0,
              2 * 1250 * 20 * vclock::kUs);  // 1250 polls 20 us apart, per entry
    std::vector<std::string> b = bodies();
    // Stops the test here if lines are missing, since b[0] and b[1] are indexed next.
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(b[0], "zorv_pcie_get_ltssm_tracer_data_ok failed!");
    EXPECT_EQ(b[1], "zorv_pcie_get_ltssm_tracer_data_ok failed!");
}

TEST_F(PcxbaseSysfs, ErrorCodeStateAndDistributionReadNoTextAndLog) {
    ASSERT_EQ(root.write_file(path("dfx_port_id"), "4"), 1);
    hk::clear_log();
    // Starts non-empty so that the comparison with "" proves the read replaced it.
    std::string text = "x";
    // A result of 0 is an empty read, not a failure: this attribute reports through the kernel log
    // instead of the page.
    EXPECT_EQ(root.read_file(path("dfx_error_code_state"), &text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(bodies().size(), 7u);
    EXPECT_EQ(bodies().front(), "phy_lane_err_counter = 0");

    // Core 2 serves port 16, the last row expected below, where the code 6 must come out as X1.
    ctrl().poke(sim::pcie_core_global(2) + 0xB4, 6);  // a code without a width of its own
    hk::clear_log();
    EXPECT_EQ(root.read_file(path("dfx_port_distribution"), &text), 0);
    EXPECT_EQ(bodies(), (std::vector<std::string>{
                            "Port Distribution Info (CHIP : 0x0)", "Port_id\tPort_width", "0\tPCIE_WITDH_X8",
                            "4\tPCIE_WITDH_X8", "8\tPCIE_WITDH_X16", "16\tPCIE_WITDH_X1"}));
}

TEST_F(PcxbaseSysfs, FailedDirectoryCreationLeavesTheLoadWorking) {
    // The fixture has already loaded the module, so it is unloaded first; the fault is armed only
    // afterwards, to strike the new load.
    ASSERT_EQ(kernel.rmmod("pcxbase"), 0);
    hk::clear_log();
    hk::ScopedFault fault(hk::FaultSite::KobjectAdd);
    ASSERT_EQ(kernel.insmod("pcxbase", "env_chips=1"), 0);
    // The load itself returns 0, so the log is the only report of the failure: -12 is -ENOMEM from
    // the kobject, followed by the caller's own line.
    std::vector<std::string> b = bodies();
    EXPECT_NE(std::find(b.begin(), b.end(), "kobject_init_and_add failed! ret=-12."), b.end())
        << hk::log_text();
    EXPECT_NE(std::find(b.begin(), b.end(), "pcie_rc_add_sysfs failed!"), b.end());
    std::string text;
    EXPECT_EQ(root.read_file(path("dfx_ltssm_trace"), &text), -ENOENT);
    // Unloading must also cope with a directory that was never made. The fault object is still in
    // scope at the next load, which relies on the fault having been spent by the first.
    ASSERT_EQ(kernel.rmmod("pcxbase"), 0);
    ASSERT_EQ(kernel.insmod("pcxbase", "env_chips=1"), 0);  // the next load makes it
    EXPECT_GE(root.read_file(path("dfx_ltssm_trace"), &text), 0);
}

}  // namespace
