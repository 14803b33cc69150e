// Every script under scripts/ answers --help and -h with its usage on standard output and does
// nothing else, and refuses an argument it does not take with one line on standard error and exit
// status 2, before any work. Each runs in a copy of the tree where the other scripts and the tools
// they call (cmake, ctest, git, apt-get, ...) are stand-ins that note each call.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <ibv_test/temp_dir.h>

#include "arm_server_run.h"
#include "script_file.h"

namespace {

namespace fs = std::filesystem;

const std::string kScripts = std::string(PROJECT_SOURCE_DIR) + "/scripts";

std::string ReadAll(const std::string &path) {
    std::ifstream f(path);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A file of the tree copy in place of its default stand-in, if any: its text after the #! line. $TREE
// is the copy, in the environment of the script and of what it runs.
struct StandIn {
    std::string path;
    std::string text;
};

struct ScriptRun {
    int status;
    std::string out;
    std::string err;
    std::string calls;  // what the stand-ins noted, one line a call
};

// Runs scripts/<name> with args in a fresh copy of the tree, through launcher when one is given.
ScriptRun RunScript(const std::string &name, const std::string &args, const std::string &launcher = "",
                    const std::vector<StandIn> &stand_ins = {}) {
    ibv_test::TempDir tree;
    const std::string t = tree.path();
    fs::create_directories(t + "/scripts");
    fs::create_directories(t + "/fakebin");
    const std::string note = "echo \"$0 $*\" >>" + t + "/calls\n";
    for (const auto &entry : fs::directory_iterator(kScripts)) {
        const std::string script = entry.path().filename();
        if (script == name) {
            fs::copy_file(entry.path(), t + "/scripts/" + script);
        } else {
            roads::WriteScript(t + "/scripts/" + script, note);
        }
    }
    for (const char *tool :
         {"cmake", "ctest", "ninja", "git", "clang-format", "clang-format-14", "apt-get", "sudo"}) {
        roads::WriteScript(t + "/fakebin/" + tool, note);
    }
    for (const StandIn &s : stand_ins) {
        fs::create_directories(fs::path(t + "/" + s.path).parent_path());
        roads::WriteScript(t + "/" + s.path, s.text);
    }
    roads::RunResult r =
        roads::run_command("cd " + t + " && env PATH=" + t + "/fakebin:$PATH TREE=" + t + " " + launcher +
                           " scripts/" + name + " " + args + " 2>" + t + "/err");
    return {r.status, r.printed, ReadAll(t + "/err"), ReadAll(t + "/calls")};
}

struct HelpCase {
    const char *name;
    const char *usage;  // the first line of its help
    const char *args;   // what comes before --help or -h
};

void PrintTo(const HelpCase &c, std::ostream *os) {
    *os << c.name << " " << c.args;
}

class ScriptHelpTest : public ::testing::TestWithParam<HelpCase> {};

TEST_P(ScriptHelpTest, PrintsItsUsageAndDoesNothingElse) {
    const HelpCase &c = GetParam();
    const ScriptRun help = RunScript(c.name, std::string(c.args) + " --help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.substr(0, help.out.find('\n')), c.usage);
    EXPECT_EQ(help.out.back(), '\n');
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.calls, "");
    const ScriptRun h = RunScript(c.name, std::string(c.args) + " -h");
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, help.out);
    EXPECT_EQ(h.err, "");
    EXPECT_EQ(h.calls, "");
}

const HelpCase kHelpCases[] = {
    {"check-format", "Usage: scripts/check-format [--fix [FILE...]]", ""},
    {"install-deps", "Usage: scripts/install-deps", ""},
    {"lint-deliverables", "Usage: scripts/lint-deliverables [DIR...]", ""},
    {"run-fuzzers", "Usage: scripts/run-fuzzers [SECONDS]", ""},
    {"run-machines", "Usage: scripts/run-machines [ARM-SERVER ARGUMENTS...]", ""},
    // The other arguments are arm-server's; a help among them is the script's own.
    {"run-machines", "Usage: scripts/run-machines [ARM-SERVER ARGUMENTS...]", "--chips 4"},
    {"run-tests", "Usage: scripts/run-tests", ""},
    {"run-whole-binaries", "Usage: scripts/run-whole-binaries [--jobs]", ""},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptHelpTest, ::testing::ValuesIn(kHelpCases),
                         [](const ::testing::TestParamInfo<HelpCase> &i) {
                             return "Case" + std::to_string(i.index);
                         });

TEST(ScriptHelpTable, NamesEveryScript) {
    std::vector<std::string> scripts;
    for (const auto &entry : fs::directory_iterator(kScripts)) {
        scripts.push_back(entry.path().filename());
    }
    std::sort(scripts.begin(), scripts.end());
    std::vector<std::string> named;
    for (const HelpCase &c : kHelpCases) {
        if (named.empty() || named.back() != c.name) {
            named.push_back(c.name);
        }
    }
    EXPECT_EQ(named, scripts);
}

struct RefusalCase {
    const char *name;
    const char *args;
    const char *err;  // standard error, whole
};

void PrintTo(const RefusalCase &c, std::ostream *os) {
    *os << c.name << " " << c.args;
}

class ScriptRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ScriptRefusalTest, SaysWhyInOneLineAndExits2) {
    const RefusalCase &c = GetParam();
    const ScriptRun r = RunScript(c.name, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.calls, "");
}

// run-machines takes every argument: arm-server judges them.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptRefusalTest,
    ::testing::Values(
        RefusalCase{"check-format", "--bogus", "check-format: unknown argument: --bogus (see --help)\n"},
        RefusalCase{"check-format", "src.cpp", "check-format: unknown argument: src.cpp (see --help)\n"},
        RefusalCase{"install-deps", "--bogus", "install-deps: unknown argument: --bogus (see --help)\n"},
        RefusalCase{"lint-deliverables", "--bogus",
                    "lint-deliverables: unknown argument: --bogus (see --help)\n"},
        RefusalCase{"lint-deliverables", "--self-test pcxep",
                    "lint-deliverables: --self-test takes no other argument (see --help)\n"},
        RefusalCase{"run-fuzzers", "--bogus", "run-fuzzers: not a number of seconds: --bogus (see --help)\n"},
        RefusalCase{"run-fuzzers", "0", "run-fuzzers: not a number of seconds: 0 (see --help)\n"},
        RefusalCase{"run-fuzzers", "60 30", "run-fuzzers: unknown argument: 30 (see --help)\n"},
        RefusalCase{"run-tests", "--bogus", "run-tests: unknown argument: --bogus (see --help)\n"},
        RefusalCase{"run-whole-binaries", "--bogus",
                    "run-whole-binaries: unknown argument: --bogus (see --help)\n"},
        RefusalCase{"run-whole-binaries", "--jobs 4",
                    "run-whole-binaries: unknown argument: 4 (see --help)\n"}),
    [](const ::testing::TestParamInfo<RefusalCase> &i) { return "Case" + std::to_string(i.index); });

// The first cpus CPUs of this process's own set, as taskset -c takes them; all of it for 0.
std::string FirstCpus(int cpus) {
    cpu_set_t own;
    if (::sched_getaffinity(0, sizeof(own), &own) != 0) {
        return "";
    }
    cpus = cpus == 0 ? CPU_COUNT(&own) : cpus;
    std::string list;
    for (int cpu = 0, taken = 0; taken < cpus; ++cpu) {
        if (CPU_ISSET(cpu, &own)) {
            list += (taken++ == 0 ? "" : ",") + std::to_string(cpu);
        }
    }
    return list;
}

// run-whole-binaries runs as many binaries at once as there are CPUs it may run on (its CPU set, as
// under `taskset -c 0,1 bash .ci/run`), not as many as the machine has: a one-CPU set runs one.
TEST(RunWholeBinariesJobs, AreTheCpusOfItsCpuSet) {
    cpu_set_t own;
    ASSERT_EQ(::sched_getaffinity(0, sizeof(own), &own), 0);
    const int count = CPU_COUNT(&own);
    for (const int cpus : {1, count}) {
        const std::string list = FirstCpus(cpus);
        const ScriptRun r = RunScript("run-whole-binaries", "--jobs", "taskset -c " + list);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "run-whole-binaries: " + std::to_string(cpus) + " at once\n")
            << "taskset -c " << list;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.calls, "") << "it runs nothing";
    }
}

// A whole run of run-whole-binaries over stand-ins: git, whose HEAD is kHead; ctest, which lists three
// binaries of a case each; the binaries, which note their arguments.
const char kHead[] = "9b1e54c3d7a2f6084e1c5b3a2d9f7e6c5b4a3928";

struct WholeRunCase {
    const char *name;
    int cpus;            // its CPU set: the first cpus CPUs of this process's, all of it for 0
    const char *binary;  // what each binary does after it noted its arguments
};

void PrintTo(const WholeRunCase &c, std::ostream *os) {
    *os << c.name;
}

class RunWholeBinariesRun : public ::testing::TestWithParam<WholeRunCase> {};

TEST_P(RunWholeBinariesRun, RunsEachBinaryOnceShuffledByTheCommitsSeed) {
    const WholeRunCase &c = GetParam();
    std::string listing;
    std::vector<StandIn> stand_ins = {{"fakebin/git", std::string("echo ") + kHead + "\n"}};
    for (const std::string binary : {"one", "two", "three"}) {
        const std::string path = "build/asan/tests/" + binary + "/" + binary + "_test";
        listing += std::string(listing.empty() ? "" : ",") + "{\"command\": [\"$TREE/" + path +
                   "\", \"--gtest_filter=Case.Runs\"], \"properties\": []}";
        stand_ins.push_back({path, std::string("echo \"${0##*/} $*\" >>\"$TREE/calls\"\n") + c.binary});
    }
    stand_ins.push_back({"fakebin/ctest", "cat <<EOF\n{\"tests\": [" + listing + "]}\nEOF\n"});
    const ScriptRun r = RunScript("run-whole-binaries", "", "taskset -c " + FirstCpus(c.cpus), stand_ins);
    EXPECT_EQ(r.status, 0) << r.err;
    // The seed: the hash's first eight digits in hex, int("9b1e54c3", 16) % 9999 + 1.
    EXPECT_EQ(r.out, "run-whole-binaries: all 3 binaries passed, run whole and shuffled (seed 6531)\n");
    EXPECT_EQ(r.err, "");
    std::vector<std::string> calls;
    std::istringstream lines(r.calls);
    for (std::string line; std::getline(lines, line);) {
        calls.push_back(line);
    }
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"one_test --gtest_shuffle --gtest_random_seed=6531",
                                               "three_test --gtest_shuffle --gtest_random_seed=6531",
                                               "two_test --gtest_shuffle --gtest_random_seed=6531"}));
}

// On one CPU a binary that finds another running (its directory there) fails: it holds it for a
// while, so that two run at once would meet.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunWholeBinariesRun,
    ::testing::Values(
        WholeRunCase{"AllItsCpus", 0, ""},
        WholeRunCase{"OneCpuRunsOneAtATime", 1,
                     "mkdir \"$TREE/running\" 2>/dev/null || { echo \"${0##*/}: another runs\"; exit 1; }\n"
                     "sleep 0.2\n"
                     "rmdir \"$TREE/running\"\n"}),
    [](const ::testing::TestParamInfo<WholeRunCase> &i) { return std::string(i.param.name); });

}  // namespace
