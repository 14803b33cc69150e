// SIGINT, SIGTERM or SIGHUP in the middle of a run: the runner removes the directory of the run
// (x86-server's scratch state with its disk images, the host kernel's module copies) and exits with
// 128 + the signal's number, after one line naming the signal, a line of its own on a terminal too.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <ibv_test/temp_dir.h>

#include "arm_server_run.h"
#include "terminal_run.h"

namespace {

namespace fs = std::filesystem;

// An entry in a directory of the run (prefix-XXXXXX in tmpdir) whose path below it starts so.
bool RunHas(const std::string &tmpdir, const std::string &run_prefix, const std::string &entry_prefix) {
    std::error_code ec;
    for (const auto &run : fs::directory_iterator(tmpdir, ec)) {
        if (run.path().filename().string().rfind(run_prefix, 0) != 0) {
            continue;
        }
        for (const auto &e : fs::recursive_directory_iterator(run.path(), ec)) {
            if (fs::relative(e.path(), run.path(), ec).string().rfind(entry_prefix, 0) == 0) {
                return true;
            }
        }
    }
    return false;
}

struct SignalCase {
    const char *name;
    const char *command;
    const char *run_prefix;    // the runner's directory of the run
    const char *entry_prefix;  // what the run has made in it once it is well under way
    int sig;
    const char *line;
};

class RunnerStopSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(RunnerStopSignalTest, RemovesTheRunsDirectoryAndExitsWith128PlusTheSignal) {
    const SignalCase &c = GetParam();
    ibv_test::TempDir dir;
    const std::string tmpdir = dir.path() + "/tmp";
    fs::create_directory(tmpdir);

    roads::RunResult r = roads::run_until_ready_then_signal(
        c.command, tmpdir, dir.path() + "/out",
        [&](int) { return RunHas(tmpdir, c.run_prefix, c.entry_prefix); }, c.sig);

    EXPECT_EQ(r.status, 128 + c.sig) << r.out;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), std::string(c.line) + "\n");
    EXPECT_TRUE(fs::is_empty(tmpdir));
}

INSTANTIATE_TEST_SUITE_P(
    Runners, RunnerStopSignalTest,
    ::testing::Values(
        // Without --state the machine runs on a scratch state: 18 GB of sparse disk images.
        SignalCase{"X86ServerSigint", "x86-server --boots 1000", "x86-server-", "state/backup-port1.img",
                   SIGINT, "x86-server: failed: ended by SIGINT"},
        SignalCase{"X86ServerSigterm", "x86-server --boots 1000", "x86-server-", "state/backup-port1.img",
                   SIGTERM, "x86-server: failed: ended by SIGTERM"},
        // A closed terminal or a logout.
        SignalCase{"X86ServerSighup", "x86-server --boots 1000", "x86-server-", "state/backup-port1.img",
                   SIGHUP, "x86-server: failed: ended by SIGHUP"},
        // The host kernel's copies of the modules it loaded.
        SignalCase{"ArmServerSigint", "arm-server", "arm-server-", "hostkernel.", SIGINT,
                   "arm-server: failed: ended by SIGINT"},
        SignalCase{"ArmServerSigterm", "arm-server", "arm-server-", "hostkernel.", SIGTERM,
                   "arm-server: failed: ended by SIGTERM"},
        SignalCase{"ArmServerSighup", "arm-server", "arm-server-", "hostkernel.", SIGHUP,
                   "arm-server: failed: ended by SIGHUP"}),
    [](const ::testing::TestParamInfo<SignalCase> &i) { return std::string(i.param.name); });

// On a terminal a long step's line stays open while the step runs ("x86-server: boot 3: ReadyToBoot
// (RAM restore) ..."); a stop signal then ends that line, so its own line starts a line.
TEST(RunnerStopSignalOnATerminal, IsALineOfItsOwnAfterAnOpenStepLine) {
    ibv_test::TempDir dir;
    const std::string tmpdir = dir.path() + "/tmp";
    fs::create_directory(tmpdir);
    roads::TerminalRun run("x86-server --disks 0 --boots 1000", true, tmpdir);

    // Stopped at each step's line until one is still open.
    bool sent = false;
    while (!sent && run.wait_for(" ...")) {
        int st = 0;
        kill(run.pid(), SIGSTOP);
        ASSERT_EQ(waitpid(run.pid(), &st, WUNTRACED), run.pid());
        run.read_terminal();
        const std::string &shown = run.terminal();
        sent = shown.size() >= 4 && shown.compare(shown.size() - 4, 4, " ...") == 0;
        if (sent) {
            kill(run.pid(), SIGINT);
        }
        kill(run.pid(), SIGCONT);
    }
    ASSERT_TRUE(sent) << run.terminal();

    EXPECT_EQ(run.finish(), 128 + SIGINT);
    const std::string &shown = run.terminal();
    const std::size_t last = shown.rfind('\n', shown.size() - 2);
    ASSERT_NE(last, std::string::npos) << shown;
    EXPECT_EQ(shown.substr(last + 1), "x86-server: failed: ended by SIGINT\n");
    EXPECT_TRUE(fs::is_empty(tmpdir));
}

// A runner runs itself again to turn the host's address randomisation off; it keeps its name there,
// so ps, top and pgrep find it (run through /proc/self/exe, the kernel would call it "exe").
class RunnerNameTest : public ::testing::TestWithParam<const char *> {};

TEST_P(RunnerNameTest, IsTheRunnersOwnOnceItRuns) {
    const std::string runner = GetParam();
    ibv_test::TempDir dir;
    const std::string tmpdir = dir.path() + "/tmp";
    fs::create_directory(tmpdir);
    std::string comm;

    // The run's directory is made after the runner ran itself again.
    roads::RunResult r = roads::run_until_ready_then_signal(
        runner, tmpdir, dir.path() + "/out",
        [&](int pid) {
            if (!RunHas(tmpdir, runner + "-", "")) {
                return false;
            }
            std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), comm);
            return true;
        },
        SIGTERM);

    EXPECT_EQ(r.status, 128 + SIGTERM) << r.out;
    EXPECT_EQ(comm, runner);
}

INSTANTIATE_TEST_SUITE_P(Runners, RunnerNameTest, ::testing::Values("x86-server", "arm-server"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             return std::string(i.param) == "x86-server" ? "X86Server" : "ArmServer";
                         });

}  // namespace
