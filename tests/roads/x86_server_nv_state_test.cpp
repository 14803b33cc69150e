// x86-server's NV memory as part of its state: what one run leaves, the next boot holds, whichever
// events end the runs and wherever a run is killed; a run that would lose it is refused first.
#include "x86_server_backup_disks.h"
#include "x86_server_run.h"

#include <ibv_test/temp_dir.h>
#include <ram_restore_fixture.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ram_restore_test::NvContent;
using ram_restore_test::SampleContent;

constexpr char kIdentical[] = "x86-server: NV memory identical";

// A state whose disks hold a good backup of content, and the copy a boot compares with.
void PrepareBackedUpState(const std::string &state, const NvContent &content) {
    PrepareDoubleBackup(state, content);
    WriteNvImage(state + "/nv-expected.img", content);
}

std::string LastLine(const RunnerOutput &r) {
    return r.lines.empty() ? "" : r.lines.back();
}

// Runs that would drop stored data or overwrite a file they need are refused with one line before
// anything is written.
struct RefusalCase {
    const char *name;
    // Prepares the state directory s (and files beside it in d); returns the runner's arguments.
    std::function<std::string(const std::string &s, const std::string &d)> prepare;
    const char *line;  // "S" stands for the state directory, "D" for the directory beside it
};

class X86ServerNvStateRefusal : public ::testing::TestWithParam<RefusalCase> {
  protected:
    ibv_test::TempDir dir;
};

TEST_P(X86ServerNvStateRefusal, IsOneLineAndTheStateUntouched) {
    const RefusalCase &c = GetParam();
    const std::string state = dir.path() + "/state";
    fs::create_directories(state);
    const std::string args = c.prepare(state, dir.path());
    const auto before = DirSnapshot(state);

    const RunnerOutput r = X86Server("--state " + state + " " + args);

    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 1u) << LastLine(r);
    std::string line = std::regex_replace(r.lines[0], std::regex(state), "S");
    EXPECT_EQ(std::regex_replace(line, std::regex(dir.path()), "D"), c.line);
    EXPECT_EQ(DirSnapshot(state), before);
}

void WriteFile(const std::string &path, const std::string &bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

const std::string kSetupVar = "/variables/A04A27F4-DF00-4D42-B552-39511302113D-Setup.var";

INSTANTIATE_TEST_SUITE_P(
    Runs, X86ServerNvStateRefusal,
    ::testing::Values(
        RefusalCase{"FewerDisksThanTheBackupWasMadeOn",
                    [](const std::string &s, const std::string &) {
                        PrepareBackedUpState(s, SampleContent(3));
                        return "--disks 1 --event ac";
                    },
                    "x86-server: failed: backup disk image S/backup-port1.img: --disks 1 leaves port 1 out"},
        RefusalCase{"LoadOverABackupTheRestoreWouldBringBack",
                    [](const std::string &s, const std::string &d) {
                        PrepareDoubleBackup(s, SampleContent(3));
                        WriteNvImage(d + "/big.img", SampleContent(4));
                        return "--load-nv " + d + "/big.img --event ac";
                    },
                    "x86-server: failed: --load-nv D/big.img: the state S holds a RAM backup, which the "
                    "first boot would restore over it"},
        RefusalCase{"LoadOverNvMemoryThatHoldsData",
                    [](const std::string &s, const std::string &d) {
                        WriteNvImage(s + "/nv-memory.img", SampleContent(3));
                        WriteNvImage(d + "/big.img", SampleContent(4));
                        return "--load-nv " + d + "/big.img --event ac";
                    },
                    "x86-server: failed: --load-nv D/big.img: the state's NV memory S/nv-memory.img holds "
                    "data, which it would replace"},
        RefusalCase{"NvMemoryImageOfAnotherSize",
                    [](const std::string &s, const std::string &) {
                        WriteNvImage(s + "/nv-memory.img", SampleContent(3), 16ull << 30);
                        return "--disks 0";
                    },
                    "x86-server: failed: NV memory image S/nv-memory.img holds 17179869184 bytes, the "
                    "NV memory 8589934592"},
        RefusalCase{"DumpOverTheLoadedImage",
                    [](const std::string &, const std::string &d) {
                        WriteNvImage(d + "/f.img", SampleContent(4));
                        return "--load-nv " + d + "/f.img --dump-nv " + d + "/./f.img --event ac";
                    },
                    "x86-server: failed: --dump-nv D/./f.img: is the input D/f.img"},
        RefusalCase{"DumpOverTheStatesCopy",
                    [](const std::string &s, const std::string &) {
                        PrepareBackedUpState(s, SampleContent(3));
                        return "--event ac --dump-nv " + s + "/nv-expected.img";
                    },
                    "x86-server: failed: --dump-nv S/nv-expected.img: is a file of the state S"},
        RefusalCase{"DumpIntoTheVariables",
                    [](const std::string &s, const std::string &) {
                        return "--disks 0 --dump-nv " + s + "/variables/x.var";
                    },
                    "x86-server: failed: --dump-nv S/variables/x.var: is a file of the state S"},
        RefusalCase{"TwoVariableFilesOfOneVariableByGuidCase",
                    [](const std::string &s, const std::string &) {
                        WriteFile(s + kSetupVar, std::string("\x07\0\0\0A", 5));
                        WriteFile(s + "/variables/a04a27f4-df00-4d42-b552-39511302113d-Setup.var",
                                  std::string("\x07\0\0\0B", 5));
                        return "--disks 0";
                    },
                    "x86-server: failed: load variables: variable files "
                    "A04A27F4-DF00-4D42-B552-39511302113D-Setup.var and "
                    "a04a27f4-df00-4d42-b552-39511302113d-Setup.var name one variable"},
        RefusalCase{"TwoVariableFilesOfOneVariableByAnEscapedLetter",
                    [](const std::string &s, const std::string &) {
                        WriteFile(s + "/variables/A04A27F4-DF00-4D42-B552-39511302113D-A.var",
                                  std::string("\x07\0\0\0A", 5));
                        WriteFile(s + "/variables/A04A27F4-DF00-4D42-B552-39511302113D-%0041.var",
                                  std::string("\x07\0\0\0B", 5));
                        return "--disks 0";
                    },
                    "x86-server: failed: load variables: variable files "
                    "A04A27F4-DF00-4D42-B552-39511302113D-%0041.var and "
                    "A04A27F4-DF00-4D42-B552-39511302113D-A.var name one variable"}),
    [](const ::testing::TestParamInfo<RefusalCase> &i) { return std::string(i.param.name); });

// One state directory through runs that end every way: each boot that reaches the OS finds the data
// of the first backup, until the last run backs it up again.
TEST(X86ServerNvState, EveryRunOnOneStateKeepsTheBackedUpData) {
    ibv_test::TempDir state;
    PrepareBackedUpState(state.path(), SampleContent(6));
    const std::string s = "--state " + state.path() + " ";

    // Without --event the machine stays on: its restored NV memory stays with the state.
    RunnerOutput r = X86Server(s);
    ASSERT_EQ(r.status, 0) << LastLine(r);
    EXPECT_TRUE(fs::exists(state.path() + "/nv-memory.img"));
    for (const char *event : {"warm", "button", "s5", "ac"}) {
        r = X86Server(s + "--event " + event);
        EXPECT_EQ(r.status, 0) << event;
        EXPECT_EQ(LastLine(r), kIdentical) << event;
    }
    // The node is off and its NV memory gone: the disks hold it, and the next boot restores it.
    EXPECT_FALSE(fs::exists(state.path() + "/nv-memory.img"));
    r = X86Server(s + "--event warm --boots 2");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(LastLine(r), kIdentical);
}

// Killed just before its N-th write to a backup disk, a two-boot AC road leaves a state whose next
// boot holds the data. The writes, in order: 4 by the first boot's restore (the used records), the
// AC loss's backup, 4 by the second boot's restore, the second backup.
class X86ServerKilledRun : public ::testing::TestWithParam<unsigned> {};

TEST_P(X86ServerKilledRun, NextBootHoldsTheData) {
    ibv_test::TempDir state;
    PrepareBackedUpState(state.path(), SampleContent(7));
    const std::string s = "--state " + state.path() + " ";
    ::setenv("X86_SERVER_KILL_AT_DISK_WRITE", std::to_string(GetParam()).c_str(), 1);
    const RunnerOutput killed = X86Server(s + "--event ac --boots 2");
    ::unsetenv("X86_SERVER_KILL_AT_DISK_WRITE");
    ASSERT_EQ(killed.status, -1) << LastLine(killed);

    const RunnerOutput next = X86Server(s + "--event warm");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(LastLine(next), kIdentical);
}

INSTANTIATE_TEST_SUITE_P(AtWrite, X86ServerKilledRun, ::testing::Values(1u, 4u, 5u, 40000u, 69923u, 69927u));

}  // namespace
