// Both runners when the host refuses what they ask in the middle of a run: an allocation (an address
// space limit, ulimit -v) or a thread (a process limit, ulimit -u), on the run's main thread or in a
// thread of the machine. Each is a failed step that names the step and the system's reason, exit
// status 1, with nothing of the run left behind; never a crash. The limits are ones the row's own
// shell sets, so no row depends on the host's free memory or its other processes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <ibv_test/temp_dir.h>

#include "arm_server_run.h"

namespace {

namespace fs = std::filesystem;

struct LimitCase {
    const char *name;
    const char *limit;    // the shell's ulimit option and value
    const char *command;  // the runner and its arguments
    const char *lines;    // the run's last lines
};

// A process limit counts every process of the user: the run gets a user of its own, which only root
// can give it (setpriv), and the limit from prlimit.
bool own_user_possible() {
    return ::geteuid() == 0 && roads::run_command("command -v setpriv prlimit >/dev/null").status == 0;
}

class RunnerErrorTest : public ::testing::TestWithParam<LimitCase> {
  protected:
    // Runs c's command under c's limit with TMPDIR in the row's directory (as a user no other process
    // has when the limit counts processes).
    roads::RunResult run(const LimitCase &c) {
        fs::create_directory(dir.path() + "/tmp");
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                                        fs::perms::group_read | fs::perms::group_exec);
        fs::permissions(dir.path() + "/tmp", fs::perms::all);
        const std::string limit = c.limit;
        const std::string run =
            "env TMPDIR=" + dir.path() + "/tmp " + PLATFORM_BINARY_DIR + "/bin/" + c.command;
        if (limit.starts_with("-u ")) {
            const std::string user = std::to_string(3000000 + ::getpid());
            return roads::run_command("setpriv --reuid=" + user + " --regid=" + user +
                                      " --clear-groups prlimit --nproc=" + limit.substr(3) + " " + run +
                                      " 2>&1");
        }
        const std::string shell = "ulimit " + limit + " && exec " + run;
        return roads::run_command(shell + " 2>&1");
    }

    ibv_test::TempDir dir;
};

TEST_P(RunnerErrorTest, IsAFailedStepThatNamesTheStepAndWhy) {
    const LimitCase &c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory and threads change what the limits leave";
#endif
    if (std::string(c.limit).starts_with("-u") && !own_user_possible()) {
        GTEST_SKIP() << "a user of the run's own takes root and setpriv";
    }

    const roads::RunResult r = run(c);

    EXPECT_EQ(r.status, 1) << r.out;
    const std::string lines = c.lines;
    ASSERT_GE(r.out.size(), lines.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - lines.size()), lines) << r.out;
    EXPECT_TRUE(fs::is_empty(dir.path() + "/tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Runners, RunnerErrorTest,
    ::testing::Values(
        // The firmware step's copy of the firmware library: an allocation on the run's main thread.
        LimitCase{"ArmServerAllocationInTheFirmwareStep", "-v 65536", "arm-server --chips 1",
                  "arm-server: failed: firmware step: Cannot allocate memory\n"},
        // The stop's threads are the first the runners start: nothing else is made yet.
        LimitCase{"ArmServerThreadAtTheStart", "-u 3", "arm-server --chips 1",
                  "arm-server: failed: start: Resource temporarily unavailable\n"},
        LimitCase{"X86ServerThreadAtTheStart", "-u 3", "x86-server --disks 0",
                  "x86-server: failed: start: Resource temporarily unavailable\n"},
        // The alarm road's waiting thread, the first one past the stop's three and the kernel's own.
        LimitCase{"ArmServerThreadOfARoad", "-u 5", "arm-server --chips 1",
                  "arm-server: failed: road pcxagent alarm: Resource temporarily unavailable\n"},
        // The first SMI's processor thread, started from the run's main thread.
        LimitCase{"X86ServerProcessorThread", "-u 4", "x86-server --disks 0",
                  "x86-server: failed: boot 1: Resource temporarily unavailable\n"}),
    [](const ::testing::TestParamInfo<LimitCase> &i) { return std::string(i.param.name); });

// The RAM backup at an AC loss copies the NV memory to the disks on SMM processor threads: an
// allocation refused in one of them stops every processor and reaches the run's step, and the state
// is as a run killed in the backup leaves it, the backup cut, which the next run finishes. 8.4 GiB:
// the 8 GiB NV memory and the boot fit, the backup's transfers do not.
TEST(RunnerErrorInAThread, AllocationInTheRamBackupIsAFailedStepAndTheNextRunFinishesTheBackup) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address space limit";
#endif
    ibv_test::TempDir dir;
    fs::create_directory(dir.path() + "/tmp");
    const std::string runner = std::string("env TMPDIR=") + dir.path() + "/tmp " + PLATFORM_BINARY_DIR +
                               "/bin/x86-server --state " + dir.path() + "/state";

    const roads::RunResult r = roads::run_command("ulimit -v 8600000 && " + runner + " --event ac 2>&1");

    EXPECT_EQ(r.status, 1) << r.out;
    const std::string line = "x86-server: failed: boot 1: AC loss (RAM backup): Cannot allocate memory\n";
    ASSERT_GE(r.out.size(), line.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line) << r.out;
    EXPECT_TRUE(fs::is_empty(dir.path() + "/tmp"));

    const roads::RunResult next = roads::run_command(runner + " 2>&1");
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_NE(next.out.find("\nx86-server: finished the RAM backup a killed run had cut\n"),
              std::string::npos)
        << next.out;
}

}  // namespace
