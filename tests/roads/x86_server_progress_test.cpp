// x86-server's long steps on a terminal: one line each on standard error, with its host seconds,
// after the lines printed before the step; none when standard error is a pipe (the other road
// tests read every line a run prints).
#include "x86_server_run.h"

#include "terminal_run.h"

#include <ibv_test/temp_dir.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The run under script(1), which gives it a terminal; its standard output goes away, what is left
// is standard error, the seconds shown as N.
std::vector<std::string> StepsOnATerminal(const std::string &args) {
    const std::string runner = std::string(PLATFORM_BINARY_DIR) + "/bin/x86-server " + args;
    const RunnerOutput r = RunCommand("script -qec '" + runner + " >/dev/null' /dev/null");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> out;
    static const std::regex seconds(" [0-9]+\\.[0-9] s\r?$");
    for (const std::string &line : r.lines) {
        out.push_back(std::regex_replace(line, seconds, " N s"));
    }
    return out;
}

TEST(X86ServerProgress, EachLongStepIsOneLineOnATerminal) {
    EXPECT_EQ(
        StepsOnATerminal("--disks 0 --boots 2 --event warm"),
        (std::vector<std::string>{
            "x86-server: boot 1: ReadyToBoot (RAM restore) ... N s", "x86-server: boot 1: warm reset ... N s",
            "x86-server: boot 2: ReadyToBoot (RAM restore) ... N s", "x86-server: boot 2: warm reset ... N s",
            "x86-server: save NV memory ... N s"}));
}

// The event's step names the event: s5 and button back up alike and print the same lines, so only
// this line tells which way the node went off.
struct EventStep {
    const char *event;
    const char *step;
};

class X86ServerEventProgress : public ::testing::TestWithParam<EventStep> {};

TEST_P(X86ServerEventProgress, NamesTheEventThatEndsTheBoot) {
    EXPECT_EQ(StepsOnATerminal(std::string("--disks 0 --event ") + GetParam().event),
              (std::vector<std::string>{"x86-server: boot 1: ReadyToBoot (RAM restore) ... N s",
                                        std::string("x86-server: boot 1: ") + GetParam().step + " ... N s"}));
}

INSTANTIATE_TEST_SUITE_P(Events, X86ServerEventProgress,
                         ::testing::Values(EventStep{"ac", "AC loss (RAM backup)"},
                                           EventStep{"s5", "S5 (RAM backup)"},
                                           EventStep{"button", "power button (RAM backup)"}),
                         [](const ::testing::TestParamInfo<EventStep> &i) {
                             return std::string(i.param.event);
                         });

// Standard output on a pipe (x86-server | less) and standard error on the terminal: what the run
// printed before a step has left the runner when the step's line shows, or the pipe would show it
// after the step, out of order.
TEST(X86ServerProgress, RunLinesBeforeAStepAreOutWhenItsLineShows) {
    roads::TerminalRun run("x86-server --disks 0 --boots 2 --event warm", false);
    // Each step, and the last line the run printed before it.
    const std::pair<const char *, const char *> steps[] = {
        {"x86-server: boot 1: ReadyToBoot (RAM restore) ...", "x86-server: boot 1\n"},
        {"x86-server: boot 1: warm reset ...", "x86-server: boot 1\n"},
        {"x86-server: boot 2: ReadyToBoot (RAM restore) ...", "x86-server: boot 2\n"},
        {"x86-server: boot 2: warm reset ...", "x86-server: boot 2\n"},
        {"x86-server: save NV memory ...", "nic-mac 02-5A-3C-A9-75-84\n"},
    };
    std::vector<std::string> late;
    std::size_t seen = 0;
    for (const auto &[step, before] : steps) {
        ASSERT_TRUE(run.wait_for(step)) << run.terminal();
        run.read_pipe();
        const std::size_t at = run.output().find(before, seen);
        if (at == std::string::npos) {
            late.push_back(std::string(before) + "after " + step);
        } else {
            seen = at;
        }
    }
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(late, std::vector<std::string>{});
}

// A boot's failure is printed as the boot fails, before the NV memory is saved: on a terminal its line
// comes before the save step's, and a run stopped during a long save has printed it already.
TEST(X86ServerProgress, FailedBootIsPrintedBeforeTheSaveStep) {
    ibv_test::TempDir dir;
    const std::string script = dir.path() + "/setup";
    std::ofstream(script) << "formset {00000000-0000-0000-0000-000000000001}\n";
    roads::TerminalRun run("x86-server --disks 0 --nv-size 8 --setup " + script, true);
    EXPECT_EQ(run.finish(), 1) << run.terminal();
    // The failure and the steps, in the order the terminal shows them.
    std::vector<std::string> shown;
    static const std::regex seconds(" [0-9]+\\.[0-9] s$");
    std::istringstream lines(run.terminal());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("x86-server: failed: ", 0) == 0 || line.find(" ... ") != std::string::npos) {
            shown.push_back(std::regex_replace(line, seconds, " N s"));
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"x86-server: failed: boot 1: setup: " + script +
                                                   ":1: no form set {00000000-0000-0000-0000-000000000001}",
                                               "x86-server: save NV memory ... N s"}));
}

TEST(X86ServerProgress, NothingWhenStandardErrorIsAPipe) {
    const RunnerOutput r = RunCommand("sh -c '" + std::string(PLATFORM_BINARY_DIR) +
                                      "/bin/x86-server --disks 0 --event warm >/dev/null'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, std::vector<std::string>{});
}

}  // namespace
