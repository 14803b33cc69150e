// x86-server's NV memory as part of its state: a run that would drop stored data, or overwrite a file
// it needs, is refused with one line before anything is written.
#include "x86_server_backup_disks.h"
#include "x86_server_run.h"

#include <ibv_test/temp_dir.h>
#include <ram_restore_fixture.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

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

// A state whose disks hold a good backup, with the mark of a killed run's cut backup holding text,
// and the NV memory image that mark goes with when with_nv.
std::function<std::string(const std::string &, const std::string &)> CutMark(std::string text, bool with_nv) {
    return [text, with_nv](const std::string &s, const std::string &) {
        PrepareBackedUpState(s, SampleContent(3));
        if (with_nv) {
            WriteNvImage(s + "/nv-memory.img", SampleContent(3));
        }
        WriteFile(s + "/backup-cut", text);
        return "--event ac";
    };
}

// A state whose disks held a good backup until one disk image was spoiled by change.
std::function<std::string(const std::string &, const std::string &)> SpoiledBackupDisk(
    unsigned port, std::function<void(const std::string &image)> change, const char *args) {
    return [port, change, args](const std::string &s, const std::string &) {
        PrepareBackedUpState(s, SampleContent(3));
        change(s + "/backup-port" + std::to_string(port) + ".img");
        return std::string(args);
    };
}

void Remove(const std::string &image) {
    fs::remove(image);
}

void Zero(const std::string &image) {
    const auto bytes = fs::file_size(image);
    fs::resize_file(image, 0);
    fs::resize_file(image, bytes);
}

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
                    "A04A27F4-DF00-4D42-B552-39511302113D-A.var name one variable"},
        // 43 escaped characters make a name of 256 bytes, which cannot be saved as a file.
        RefusalCase{
            "VariableFileWhoseNameCannotBeSavedAgain",
            [](const std::string &s, const std::string &) {
                WriteFile(
                    s + "/variables/A04A27F4-DF00-4D42-B552-39511302113D-" + std::string(43, '-') + ".var",
                    std::string("\x07\0\0\0A", 5));
                return "--disks 0";
            },
            "x86-server: failed: load variables: variable file A04A27F4-DF00-4D42-B552-39511302113D-"
            "-------------------------------------------.var: saved again, its name would take 256 bytes, "
            "more than a file name's 251"}),
    [](const ::testing::TestParamInfo<RefusalCase> &i) { return std::string(i.param.name); });

// What no run leaves: a killed run's marks come with the NV memory image they belong to, and a
// backup has its records on every disk it was made on.
INSTANTIATE_TEST_SUITE_P(
    NoRunsState, X86ServerNvStateRefusal,
    ::testing::Values(
        RefusalCase{"CutMarkOfAnAcLossWithoutNvMemory", CutMark("1\n", false),
                    "x86-server: failed: cut backup mark S/backup-cut without the NV memory image "
                    "S/nv-memory.img"},
        RefusalCase{"CutMarkOfAPowerOffWithoutNvMemory", CutMark("2\n", false),
                    "x86-server: failed: cut backup mark S/backup-cut without the NV memory image "
                    "S/nv-memory.img"},
        RefusalCase{"CutMarkOfAnUceResetWithoutNvMemory", CutMark("4\n", false),
                    "x86-server: failed: cut backup mark S/backup-cut without the NV memory image "
                    "S/nv-memory.img"},
        RefusalCase{"CutMarkHoldingTypeNone", CutMark("0\n", true),
                    "x86-server: failed: cut backup mark S/backup-cut holds no RAM backup type"},
        RefusalCase{"CutMarkHoldingAnUnknownType", CutMark("3\n", true),
                    "x86-server: failed: cut backup mark S/backup-cut holds no RAM backup type"},
        RefusalCase{"CutMarkWithoutItsNewline", CutMark("1", true),
                    "x86-server: failed: cut backup mark S/backup-cut holds no RAM backup type"},
        RefusalCase{"CutMarkThatIsEmpty", CutMark("", true),
                    "x86-server: failed: cut backup mark S/backup-cut holds no RAM backup type"},
        RefusalCase{"CutMarkThatIsADirectory",
                    [](const std::string &s, const std::string &) {
                        PrepareBackedUpState(s, SampleContent(3));
                        fs::create_directories(s + "/backup-cut");
                        return "--event ac";
                    },
                    "x86-server: failed: cut backup mark S/backup-cut is a directory"},
        RefusalCase{"UnsigningMarkWithoutNvMemory",
                    [](const std::string &s, const std::string &) {
                        PrepareBackedUpState(s, SampleContent(3));
                        WriteFile(s + "/backup-records-unsigning", "");
                        return "--event ac";
                    },
                    "x86-server: failed: unsigning mark S/backup-records-unsigning without the NV memory "
                    "image S/nv-memory.img"},
        RefusalCase{"UnsigningMarkThatIsADirectory",
                    [](const std::string &s, const std::string &) {
                        PrepareBackedUpState(s, SampleContent(3));
                        WriteNvImage(s + "/nv-memory.img", SampleContent(3));
                        fs::create_directories(s + "/backup-records-unsigning");
                        return "--event ac";
                    },
                    "x86-server: failed: unsigning mark S/backup-records-unsigning is a directory"},
        RefusalCase{"SecondDiskOfTheBackupMissing", SpoiledBackupDisk(1, Remove, "--event ac"),
                    "x86-server: failed: backup disk image S/backup-port1.img missing: the RAM backup on "
                    "S/backup-port0.img was made on port 1 too"},
        RefusalCase{"SecondDiskOfTheBackupMissingWithOneDisk", SpoiledBackupDisk(1, Remove, "--disks 1"),
                    "x86-server: failed: backup disk image S/backup-port1.img missing: the RAM backup on "
                    "S/backup-port0.img was made on port 1 too"},
        RefusalCase{"FirstDiskOfTheBackupZeroed", SpoiledBackupDisk(0, Zero, "--event ac"),
                    "x86-server: failed: backup disk image S/backup-port0.img holds no RAM backup record: "
                    "the RAM backup on S/backup-port1.img was made on port 0 too"}),
    [](const ::testing::TestParamInfo<RefusalCase> &i) { return std::string(i.param.name); });

// The NV memory dump never replaces a file of the state, whichever it is.
class X86ServerDumpNvOntoAStateFile : public ::testing::TestWithParam<const char *> {
  protected:
    ibv_test::TempDir dir;
};

TEST_P(X86ServerDumpNvOntoAStateFile, IsRefused) {
    const std::string state = dir.path() + "/state";
    fs::create_directories(state);

    const RunnerOutput r = X86Server("--state " + state + " --disks 0 --dump-nv " + state + "/" + GetParam());

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines, std::vector<std::string>{"x86-server: failed: --dump-nv " + state + "/" + GetParam() +
                                                ": is a file of the state " + state});
    EXPECT_EQ(DirSnapshot(state), (std::map<std::string, std::string>{}));
}

INSTANTIATE_TEST_SUITE_P(Files, X86ServerDumpNvOntoAStateFile,
                         ::testing::Values("backup-port0.img", "backup-port1.img", "system.img",
                                           "bmc-events.log", "nic-nvm", "nv-expected.img", "nv-memory.img",
                                           "backup-records-unsigning", "backup-cut", "variables"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             std::string name;
                             for (const char *c = i.param; *c != '\0'; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

}  // namespace
