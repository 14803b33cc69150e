// Identical runs print the same bytes: virtual time and seeded models aside, the host addresses a run
// prints (a module's shared-memory block, firmware buffers, the ACPI NVS area) are the same because
// the runner turns the host's address randomisation off for itself, and what the SMM processors print
// at one virtual time comes in processor order, whichever host thread ran first.
#include <gtest/gtest.h>

#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "arm_server_run.h"

namespace {

using roads::run_command;
using roads::RunResult;

// Whether this host lets a process turn its address randomisation off (a seccomp profile may not);
// asked in a child, so this process keeps its own.
bool HostAllowsFixedAddresses() {
    const pid_t pid = fork();
    if (pid == 0) {
        const int current = personality(0xffffffff);
        _exit(current != -1 && personality(static_cast<unsigned long>(current) | ADDR_NO_RANDOMIZE) != -1
                  ? 0
                  : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct RepeatCase {
    const char *runner;
    const char *args;
    const char *line;  // a line the run prints: a host address, or a processor's job
    int runs = 2;
};

void PrintTo(const RepeatCase &c, std::ostream *os) {
    *os << c.runner << " " << c.args;
}

class RunnerRepeatTest : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RunnerRepeatTest, TwoIdenticalRunsPrintTheSameBytes) {
    if (!HostAllowsFixedAddresses()) {
        GTEST_SKIP() << "the host keeps address randomisation on";
    }
    const RepeatCase &c = GetParam();
    const std::string cmd = std::string(PLATFORM_BINARY_DIR) + "/bin/" + c.runner + " " + c.args + " 2>&1";
    RunResult first = run_command(cmd);
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find(c.line), std::string::npos) << first.out;
    for (int run = 2; run <= c.runs; ++run) {
        EXPECT_EQ(first.printed, run_command(cmd).printed) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runners, RunnerRepeatTest,
    ::testing::Values(RepeatCase{"arm-server", "", "[alloc shm(p 3, b 7, s 5000, addr 0x"},
                      RepeatCase{"arm-server", "--chips 1 --road pcie-reset", "arm-server: gnvs 0x"},
                      RepeatCase{"x86-server", "--disks 0", "dbg PcdRamBackupConfigDataAddr: 0x"}
#if REPEAT_BACKUP_ROAD
                      ,
                      // Two processors write the two backup disks side by side.
                      RepeatCase{"x86-server", "--nv-size 8 --disks 2 --event ac",
                                 "dbg BDF=0x1105 PortNum = 1\\n", 3}
#endif
                      ,
                      // The unloads stop a kernel thread woken at the load: its first sleep is
                      // waited out, so the exits after it are stamped alike in every run.
                      RepeatCase{"arm-server", "--chips 1 --tool 'POWER cmd_type=1 start_sds_id=36'",
                                 "prdct0_serdes_module_exit: 31 unregister g_serdestool_cdev ok!", 5}),
    [](const ::testing::TestParamInfo<RepeatCase> &i) { return "Case" + std::to_string(i.index); });

}  // namespace
