// x86-server's NV memory as part of its state: a run that would drop stored data, or overwrite a file
// it needs, is refused with one line before anything is written.
#include "x86_server_backup_disks.h"
#include "x86_server_run.h"

#include <ibv_test/temp_dir.h>
#include <ram_restore_fixture.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using ram_restore_test::SampleContent;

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

}  // namespace
