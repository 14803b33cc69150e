// scripts/run-machines runs every machine whatever the ones before it did, names each failed run on
// standard error with its failed steps, and exits with the first failed run's status. Runs the
// script in a copy of the tree whose build step and runners are stand-ins that fail as a case says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <ibv_test/temp_dir.h>

#include "arm_server_run.h"
#include "script_file.h"

namespace {

namespace fs = std::filesystem;
using roads::run_command;
using roads::RunResult;
using roads::WriteScript;

// A runner that tells its run by its arguments, exits with that run's status from the environment
// and prints one failed step per failure, except after a usage error (status 2, one line on standard
// error) or when it died of a signal.
std::string FakeRunner(const std::string &name, const std::string &runs) {
    return "run=" + runs +
           "\n"
           "eval status=\\${STATUS_$run:-0}\n"
           "echo \"" +
           name +
           ": ran $*\"\n"
           "[ \"$status\" -eq 2 ] && echo \"" +
           name +
           ": usage error of $run\" >&2\n"
           "if [ \"$status\" -ne 0 ] && [ \"$status\" -ne 2 ] && [ \"$status\" -lt 128 ]; then\n"
           "  echo \"" +
           name +
           ": failed: step of $run\"\n"
           "  [ \"$run\" = backup ] && echo \"" +
           name +
           ": failed: dump NV memory\"\n"
           "fi\n"
           "exit \"$status\"\n";
}

struct ScriptCase {
    const char *statuses;  // STATUS_arm=... for the stand-ins
    int status;
    const char *err;           // standard error, whole
    const char *arm_log_line;  // the second line of arm-server.log ("" for none)
};

void PrintTo(const ScriptCase &c, std::ostream *os) {
    *os << c.statuses;
}

class RunMachinesTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(RunMachinesTest, NamesEachFailedRunAndExitsWithTheFirstOnesStatus) {
    const ScriptCase &c = GetParam();
    ibv_test::TempDir tree;
    const std::string t = tree.path();
    fs::create_directories(t + "/scripts");
    fs::create_directories(t + "/fakebin");
    fs::create_directories(t + "/build/default/bin");
    fs::copy_file(std::string(PROJECT_SOURCE_DIR) + "/scripts/run-machines", t + "/scripts/run-machines");
    WriteScript(t + "/scripts/install-deps", "exit 0\n");
    WriteScript(t + "/fakebin/cmake", "exit 0\n");
    WriteScript(t + "/build/default/bin/arm-server",
                FakeRunner("arm-server", "$(case \"$*\" in *pcie-reset*) echo reset;; *) echo arm;; esac)"));
    WriteScript(t + "/build/default/bin/x86-server",
                FakeRunner("x86-server", "$(case \"$*\" in *--state*) echo backup;; *) echo x86;; esac)"));
    RunResult r = run_command("cd " + t + " && env PATH=" + t + "/fakebin:$PATH " + c.statuses +
                              " scripts/run-machines --chips 2 2>&1 >/dev/null");
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(r.out, c.err);
    // Every run ran, with its own log.
    std::ifstream log(t + "/build/default/arm-server.log");
    std::string first;
    std::getline(log, first);
    EXPECT_EQ(first, "arm-server: ran --chips 2");
    // A runner's standard error goes to its log too: a usage error is there.
    std::string second;
    std::getline(log, second);
    EXPECT_EQ(second, std::string(c.arm_log_line));
    for (const char *name : {"arm-server-pcie-reset", "x86-server", "x86-server-backup"}) {
        EXPECT_TRUE(fs::is_regular_file(t + "/build/default/" + name + ".log")) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, RunMachinesTest,
    ::testing::Values(
        ScriptCase{"STATUS_arm=0", 0, "run-machines: all 4 runs passed\n", ""},
        ScriptCase{"STATUS_arm=1 STATUS_reset=3 STATUS_backup=4", 1,
                   "run-machines: arm-server failed (exit status 1): step of arm\n"
                   "run-machines: arm-server-pcie-reset failed (exit status 3): step of reset\n"
                   "run-machines: x86-server-backup failed (exit status 4): step of backup; dump NV memory\n",
                   "arm-server: failed: step of arm"},
        ScriptCase{"STATUS_x86=5 STATUS_backup=1", 5,
                   "run-machines: x86-server failed (exit status 5): step of x86\n"
                   "run-machines: x86-server-backup failed (exit status 1): step of backup; dump NV memory\n",
                   ""},
        // A usage error names no step; the log says why.
        ScriptCase{"STATUS_arm=2", 2, "run-machines: arm-server failed (exit status 2)\n",
                   "arm-server: usage error of arm"},
        // A run killed by a signal names no step.
        ScriptCase{"STATUS_reset=139", 139, "run-machines: arm-server-pcie-reset failed (exit status 139)\n",
                   ""}),
    [](const ::testing::TestParamInfo<ScriptCase> &i) { return "Case" + std::to_string(i.index); });

}  // namespace
