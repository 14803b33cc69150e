// x86-server's NV memory as part of its state: a run that would drop stored data, or overwrite a file
// it needs, is refused with one line before anything is written.
#include "x86_server_backup_disks.h"
#include "x86_server_run.h"

#include <ibv_test/temp_dir.h>
#include <ram_restore_fixture.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// Guards the empty case, since back() on an empty vector is undefined. A run that printed nothing
// then gives "", so a failure message can still be built from it.
std::string LastLine(const RunnerOutput &r) {
    return r.lines.empty() ? "" : r.lines.back();
}

// Runs that would drop stored data or overwrite a file they need are refused with one line before
// anything is written.
struct RefusalCase {
    // Becomes the last part of the test's name through each suite's name generator, so it has to
    // be letters and digits only and unique within its INSTANTIATE_TEST_SUITE_P.
    const char *name;
    // Prepares the state directory s (and files beside it in d); returns the runner's arguments.
    std::function<std::string(const std::string &s, const std::string &d)> prepare;
    // Compared for equality with the one line printed, after the paths in that line are replaced,
    // so a change to the runner's wording has to be made here too.
    std::string line;         // "S" stands for the state directory, "D" for the directory beside it
    std::string absent = "";  // a path ("D/...") the run may not make, a link's target
};

// googletest builds a new fixture for each case, so each one starts from its own directory. The
// state is a subdirectory of dir: what a case puts beside it (load images, link targets) stays out
// of the snapshot that must not change.
class X86ServerNvStateRefusal : public ::testing::TestWithParam<RefusalCase> {
  protected:
    ibv_test::TempDir dir;
};

// Runs one refusal from start to end: prepare fills the state and gives the arguments, a snapshot
// is taken, the runner is started, and then its status, its single line and the state are checked.
// New cases need only a RefusalCase, as nothing here depends on which one runs.
TEST_P(X86ServerNvStateRefusal, IsOneLineAndTheStateUntouched) {
    const RefusalCase &c = GetParam();
    const std::string state = dir.path() + "/state";
    // Made before prepare is called, so that a case that puts nothing in the state, such as
    // DumpOverTheLoadedImage, still hands the runner an existing, empty directory.
    fs::create_directories(state);
    const std::string args = c.prepare(state, dir.path());
    // Taken after prepare and before the run: a difference found at the end can then come only
    // from the runner, not from the set-up.
    const auto before = DirSnapshot(state);

    const RunnerOutput r = X86Server("--state " + state + " " + args);

    if (!c.absent.empty()) {
        // The anchor limits the replacement to the leading letter: "D/none" becomes the path of
        // none beside the state, while a capital D later in the path would stay as it is.
        const std::string absent = std::regex_replace(c.absent, std::regex("^D"), dir.path());
        // symlink_status looks at the path itself. A plain exists() follows links and would report
        // a dangling link left there as absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(absent))) << absent;
    }
    EXPECT_EQ(r.status, 1);
    // Fatal, because r.lines[0] is read next. The exact count matters as well: a run that got as
    // far as a boot prints lines such as "x86-server: boot 1", so a single line shows that it was
    // refused before that.
    ASSERT_EQ(r.lines.size(), 1u) << LastLine(r);
    // The state's path is replaced first because it starts with dir's path. The other way round,
    // DIR/state/nv-memory.img would turn into D/state/nv-memory.img and the S of the expected
    // lines would not appear.
    std::string line = std::regex_replace(r.lines[0], std::regex(state), "S");
    EXPECT_EQ(std::regex_replace(line, std::regex(dir.path()), "D"), c.line);
    // Compares the whole snapshot, so a file added, removed or changed by the refused run fails
    // the case even when its status and line are right.
    EXPECT_EQ(DirSnapshot(state), before);
}

// Makes the missing parent directories first, so a case can write straight into variables/ of an
// empty state. The stream is a temporary, closed at the end of its statement, so the bytes are in
// the file before the runner starts. Binary mode keeps them as given, and an empty string makes an
// empty file.
void WriteFile(const std::string &path, const std::string &bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Starts with a slash because it is appended to the state's path as it is. Cases also append
// ".tmp" to it to get the temporary file of the same variable.
const std::string kSetupVar = "/variables/A04A27F4-DF00-4D42-B552-39511302113D-Setup.var";

// A state whose disks hold a good backup, with the mark of a killed run's cut backup holding text,
// and the NV memory image that mark goes with when with_nv.
std::function<std::string(const std::string &, const std::string &)> CutMark(std::string text, bool with_nv) {
    // Captures copies, as the preparer is called long after CutMark has returned and its
    // parameters are gone. The directory beside the state is not needed, so that parameter has no
    // name.
    return [text, with_nv](const std::string &s, const std::string &) {
        PrepareBackedUpState(s, SampleContent(3));
        // A mark is accepted only together with its NV memory image. Cases about the mark's text
        // pass true, so that the missing image cannot be what the run is refused for; cases about
        // the missing image pass false with a text that would otherwise do.
        if (with_nv) {
            WriteNvImage(s + "/nv-memory.img", SampleContent(3));
        }
        // Written exactly as given, with no newline added: "1" without its newline and the empty
        // text are cases of their own.
        WriteFile(s + "/backup-cut", text);
        return "--event ac";
    };
}

// A state whose disks held a good backup until one disk image was spoiled by change.
std::function<std::string(const std::string &, const std::string &)> SpoiledBackupDisk(
    unsigned port, std::function<void(const std::string &image)> change, const char *args) {
    // The change is copied into the preparer, but args is kept as a bare pointer, so callers have
    // to pass a string that outlives the test set-up, such as a literal.
    return [port, change, args](const std::string &s, const std::string &) {
        PrepareBackedUpState(s, SampleContent(3));
        // Only one port's image is changed, after the backup was made on both: port 1 gives
        // S/backup-port1.img, while the record on port 0 still says that the backup has a part on
        // port 1. The runner finds the damage from that remaining record.
        change(s + "/backup-port" + std::to_string(port) + ".img");
        return std::string(args);
    };
}

// Wraps fs::remove, whose overloads and bool result make it awkward to pass by name, in the
// void(image) form SpoiledBackupDisk takes.
void Remove(const std::string &image) {
    fs::remove(image);
}

// A symbolic link at path to target.
void Link(const std::string &target, const std::string &path) {
    // Needed for links inside variables/, a directory an empty state does not have yet.
    fs::create_directories(fs::path(path).parent_path());
    // The target comes first, as in symlink(2), and need not exist: cases use a missing D/none to
    // make a dangling link.
    fs::create_symlink(target, path);
}

// A FIFO with no writer at path: a run that opened it to read would wait for ever.
void Fifo(const std::string &path) {
    fs::create_directories(fs::path(path).parent_path());
    // ASSERT_EQ returns from the enclosing function and so compiles only in a void one, which is
    // why the helper gives no result. On failure it leaves this helper, not the test, which goes
    // on and is reported as failed.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

// A state file that is no regular file: refused with its kind before the first boot, whatever it
// names (a link to a good file of its own included), and left as it is.
std::function<std::string(const std::string &, const std::string &)> NotAFile(
    std::function<void(const std::string &s, const std::string &d)> make, const char *args) {
    // Joins a set-up step that returns nothing with fixed arguments, giving the one signature
    // RefusalCase takes. Both are captured by value; args stays a pointer, so it has to be a
    // literal or live as long.
    return [make, args](const std::string &s, const std::string &d) {
        make(s, d);
        return std::string(args);
    };
}

// A variable file whose name, escaped again for the save, takes bytes bytes: the GUID and its dash,
// then each '-' escaped as %002D (five bytes) and letters (one), then ".var".
std::string VariableOfSavedName(std::size_t bytes) {
    // 37 is the GUID's 36 characters and its dash, 4 is ".var". For 252 bytes 211 are left: 42
    // dashes escape to 210 and one 'A' fills the last. The name on disk is then only 84 bytes, so
    // the file can be made although its escaped form is too long. bytes must be at least 41, or
    // the unsigned subtraction wraps.
    const std::size_t name = bytes - 37 - 4;
    return "A04A27F4-DF00-4D42-B552-39511302113D-" + std::string(name / 5, '-') + std::string(name % 5, 'A') +
           ".var";
}

std::function<std::string(const std::string &, const std::string &)> LongVariableName(std::size_t bytes) {
    return [bytes](const std::string &s, const std::string &) {
        // The length 5 has to be given because the value holds NUL bytes: made from the literal
        // alone, the string would end after its first byte.
        WriteFile(s + "/variables/" + VariableOfSavedName(bytes), std::string("\x07\0\0\0A", 5));
        return "--disks 0";
    };
}

// Builds the name with the same function as the file itself, so the file and the line expected for
// it cannot drift apart. The limit of 251 leaves four bytes for the ".tmp" of the save within a
// 255-byte file name.
std::string LongNameLine(std::size_t bytes) {
    return "x86-server: failed: load variables: variable file " + VariableOfSavedName(bytes) +
           ": saved again, its name would take " + std::to_string(bytes) +
           " bytes, more than a file name's 251";
}

void Zero(const std::string &image) {
    // Read before the truncation, which would otherwise lose the size to go back to.
    const auto bytes = fs::file_size(image);
    // Cutting the file to nothing and growing it again leaves an image of the same size that reads
    // as zeros, without writing gigabytes. The size stays right, so the case is refused for the
    // missing record and not for a short image.
    fs::resize_file(image, 0);
    fs::resize_file(image, bytes);
}

// Refusals that come from the arguments set against the state, or from two files of the state set
// against each other. Each of these is a regular file in its proper place; wrong kinds of file
// have a suite of their own below.
INSTANTIATE_TEST_SUITE_P(
    Runs, X86ServerNvStateRefusal,
    ::testing::Values(
        RefusalCase{"FewerDisksThanTheBackupWasMadeOn",
                    [](const std::string &s, const std::string &) {
                        // The backup is made on both ports, and the run then offers only port 0.
                        // With one disk its records would name a port the run does not have.
                        PrepareBackedUpState(s, SampleContent(3));
                        return "--disks 1 --event ac";
                    },
                    "x86-server: failed: backup disk image S/backup-port1.img: --disks 1 leaves port 1 out"},
        RefusalCase{"LoadOverABackupTheRestoreWouldBringBack",
                    [](const std::string &s, const std::string &d) {
                        PrepareDoubleBackup(s, SampleContent(3));
                        // Lies beside the state, not in it, so it takes no part in the snapshot
                        // and shows up as D in the line.
                        WriteNvImage(d + "/big.img", SampleContent(4));
                        return "--load-nv " + d + "/big.img --event ac";
                    },
                    "x86-server: failed: --load-nv D/big.img: the state S holds a RAM backup, which the "
                    "first boot would restore over it"},
        RefusalCase{"LoadOverNvMemoryThatHoldsData",
                    [](const std::string &s, const std::string &d) {
                        // Here the data is in the state's own NV memory image and there is no
                        // backup on disks, so the line names that file instead of the restore that
                        // would undo the load.
                        WriteNvImage(s + "/nv-memory.img", SampleContent(3));
                        WriteNvImage(d + "/big.img", SampleContent(4));
                        return "--load-nv " + d + "/big.img --event ac";
                    },
                    "x86-server: failed: --load-nv D/big.img: the state's NV memory S/nv-memory.img holds "
                    "data, which it would replace"},
        RefusalCase{"NvMemoryImageOfAnotherSize",
                    [](const std::string &s, const std::string &) {
                        // 16ull << 30 is 17179869184 bytes, twice the 8589934592 the run expects.
                        // The ull matters: the same shift on an int would overflow.
                        WriteNvImage(s + "/nv-memory.img", SampleContent(3), 16ull << 30);
                        return "--disks 0";
                    },
                    "x86-server: failed: NV memory image S/nv-memory.img holds 17179869184 bytes, the "
                    "NV memory 8589934592"},
        RefusalCase{"DumpOverTheLoadedImage",
                    [](const std::string &, const std::string &d) {
                        WriteNvImage(d + "/f.img", SampleContent(4));
                        // The same file spelled in two ways: D/./f.img and D/f.img differ as text,
                        // so the refusal cannot rest on comparing the arguments as strings. The
                        // line repeats each path as it was typed.
                        return "--load-nv " + d + "/f.img --dump-nv " + d + "/./f.img --event ac";
                    },
                    "x86-server: failed: --dump-nv D/./f.img: is the input D/f.img"},
        RefusalCase{"DumpOverTheStatesCopy",
                    [](const std::string &s, const std::string &) {
                        PrepareBackedUpState(s, SampleContent(3));
                        // The state holds a backup in this case; the same path given with an empty
                        // state is covered by X86ServerDumpNvOntoAStateFile.
                        return "--event ac --dump-nv " + s + "/nv-expected.img";
                    },
                    "x86-server: failed: --dump-nv S/nv-expected.img: is a file of the state S"},
        RefusalCase{"DumpIntoTheVariables",
                    [](const std::string &s, const std::string &) {
                        // Neither x.var nor the variables directory exists here: lying under
                        // S/variables is reason enough to refuse the path. The unchanged snapshot
                        // also shows that the directory was not made on the way.
                        return "--disks 0 --dump-nv " + s + "/variables/x.var";
                    },
                    "x86-server: failed: --dump-nv S/variables/x.var: is a file of the state S"},
        RefusalCase{"TwoVariableFilesOfOneVariableByGuidCase",
                    [](const std::string &s, const std::string &) {
                        // The two names differ only in the case of the GUID's letters, and the
                        // values differ in their last byte. Loading both would let one value
                        // silently win and the next save drop the other.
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
                        // %0041 is the escaped form of 'A' (0x41), so both names decode to the
                        // variable A. The expected line has this file first although it is written
                        // second: '%' sorts before 'A'.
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
                // 37 bytes of GUID and dash, 43 times 5 and 4 of ".var" come to 256. It is the
                // same name VariableOfSavedName(256) gives, written out here so that one case does
                // not depend on that helper's arithmetic.
                WriteFile(
                    s + "/variables/A04A27F4-DF00-4D42-B552-39511302113D-" + std::string(43, '-') + ".var",
                    std::string("\x07\0\0\0A", 5));
                return "--disks 0";
            },
            "x86-server: failed: load variables: variable file A04A27F4-DF00-4D42-B552-39511302113D-"
            "-------------------------------------------.var: saved again, its name would take 256 bytes, "
            "more than a file name's 251"}),
    [](const ::testing::TestParamInfo<RefusalCase> &i) { return std::string(i.param.name); });

// The save writes "<name>.tmp" and renames it, so a name escaped again to 252 bytes or more could
// be loaded but never saved; 251 bytes is saved (below).
INSTANTIATE_TEST_SUITE_P(
    VariableNames, X86ServerNvStateRefusal,
    ::testing::Values(RefusalCase{"SavedNameOf252Bytes", LongVariableName(252), LongNameLine(252)},
                      RefusalCase{"SavedNameOf253Bytes", LongVariableName(253), LongNameLine(253)},
                      RefusalCase{"SavedNameOf255Bytes", LongVariableName(255), LongNameLine(255)},
                      RefusalCase{"SavedNameOf256Bytes", LongVariableName(256), LongNameLine(256)}),
    [](const ::testing::TestParamInfo<RefusalCase> &i) { return std::string(i.param.name); });

// Every file of the state the run reads or writes in place is a regular file or absent: any other
// kind is named before the first boot, a link never followed to what it names.
INSTANTIATE_TEST_SUITE_P(
    NotAFile, X86ServerNvStateRefusal,
    ::testing::Values(
        RefusalCase{"NvCopyThatIsADirectory",
                    NotAFile([](const std::string &s,
                                const std::string &) { fs::create_directories(s + "/nv-expected.img"); },
                             "--disks 0"),
                    "x86-server: failed: NV memory copy S/nv-expected.img is a directory"},
        RefusalCase{"NvCopyThatIsAFifo",
                    NotAFile([](const std::string &s, const std::string &) { Fifo(s + "/nv-expected.img"); },
                             "--disks 0"),
                    "x86-server: failed: NV memory copy S/nv-expected.img is a FIFO, not a regular file"},
        // The restore would unsign the records, then the compare fail on the copy.
        RefusalCase{"NvCopyThatIsADirectoryOverABackup",
                    NotAFile(
                        [](const std::string &s, const std::string &) {
                            PrepareBackedUpState(s, SampleContent(3));
                            // Clears the path first: create_directories fails on a path that is
                            // already a regular file. Removing a file that is not there is no
                            // error, so the step holds either way.
                            fs::remove(s + "/nv-expected.img");
                            fs::create_directories(s + "/nv-expected.img");
                        },
                        "--event ac"),
                    "x86-server: failed: NV memory copy S/nv-expected.img is a directory"},
        RefusalCase{
            "CutMarkThatIsALinkToAGoodMark",
            [](const std::string &s, const std::string &d) {
                PrepareBackedUpState(s, SampleContent(3));
                // The mark's text is a valid type and its NV memory image is in place, so the link
                // is all that is left to refuse. Without the image, the run could be refused for
                // the missing image instead.
                WriteNvImage(s + "/nv-memory.img", SampleContent(3));
                WriteFile(d + "/mark", "1\n");
                Link(d + "/mark", s + "/backup-cut");
                return "--event ac";
            },
            "x86-server: failed: cut backup mark S/backup-cut is a symbolic link, not a regular file"},
        RefusalCase{
            "CutMarkTemporaryFileThatIsALink",
            NotAFile([](const std::string &s,
                        const std::string &d) { Link(d + "/none", s + "/backup-cut.tmp"); },
                     "--disks 0"),
            "x86-server: failed: cut backup mark S/backup-cut.tmp is a symbolic link, not a regular file"},
        RefusalCase{"UnsigningMarkThatIsALinkToAFile",
                    [](const std::string &s, const std::string &d) {
                        PrepareBackedUpState(s, SampleContent(3));
                        // Present for the same reason as with the cut mark: an unsigning mark
                        // without the NV memory image is refused with another line, which would
                        // hide the check of the link.
                        WriteNvImage(s + "/nv-memory.img", SampleContent(3));
                        WriteFile(d + "/mark", "");
                        Link(d + "/mark", s + "/backup-records-unsigning");
                        return "--event ac";
                    },
                    "x86-server: failed: unsigning mark S/backup-records-unsigning is a symbolic link, not a "
                    "regular file"},
        RefusalCase{
            "UnsigningMarkThatIsAFifo",
            NotAFile(
                [](const std::string &s, const std::string &) {
                    // Keeps the missing image from being the reason. The FIFO also makes the case
                    // a check against blocking: if the runner opened the mark to read it, the run
                    // would hang instead of giving its line.
                    WriteNvImage(s + "/nv-memory.img", SampleContent(3));
                    Fifo(s + "/backup-records-unsigning");
                },
                "--disks 0"),
            "x86-server: failed: unsigning mark S/backup-records-unsigning is a FIFO, not a regular file"},
        RefusalCase{
            "NvMemoryImageThatIsALinkToAGoodImage",
            NotAFile(
                [](const std::string &s, const std::string &d) {
                    // The target is a good image of the right size, so a runner that followed the
                    // link would find nothing wrong with it and carry on.
                    WriteNvImage(d + "/nv.img", SampleContent(3));
                    Link(d + "/nv.img", s + "/nv-memory.img");
                },
                "--disks 0"),
            "x86-server: failed: NV memory image S/nv-memory.img is a symbolic link, not a regular file"},
        // Named as a link, not by the size of the file it names.
        RefusalCase{
            "NvMemoryImageThatIsALinkToAShortImage",
            NotAFile(
                [](const std::string &s, const std::string &d) {
                    // 4096 bytes is far from the 8589934592 the NV memory takes. If the size were
                    // checked through the link, the line would speak of bytes, as in
                    // NvMemoryImageOfAnotherSize.
                    WriteFile(d + "/nv.img", std::string(4096, 'n'));
                    Link(d + "/nv.img", s + "/nv-memory.img");
                },
                "--disks 0"),
            "x86-server: failed: NV memory image S/nv-memory.img is a symbolic link, not a regular file"},
        RefusalCase{
            "DiskImageThatIsALinkToNothing",
            NotAFile([](const std::string &s, const std::string &d) { Link(d + "/none", s + "/system.img"); },
                     "--disks 0"),
            "x86-server: failed: disk image S/system.img is a symbolic link, not a regular file"},
        RefusalCase{"BackupDiskImageThatIsAFifo",
                    NotAFile([](const std::string &s, const std::string &) { Fifo(s + "/backup-port0.img"); },
                             "--disks 1"),
                    "x86-server: failed: disk image S/backup-port0.img is a FIFO, not a regular file"},
        RefusalCase{
            "EventLogThatIsALinkToAFile",
            NotAFile(
                [](const std::string &s, const std::string &d) {
                    // An ordinary file to append to: if the link were followed, the run would
                    // write its events to a file outside the state, which the state's snapshot
                    // would not show. The expected line is what catches it.
                    WriteFile(d + "/log", "0 BIOS,event\n");
                    Link(d + "/log", s + "/bmc-events.log");
                },
                "--disks 0"),
            "x86-server: failed: BMC event log S/bmc-events.log is a symbolic link, not a regular file"},
        // Followed, the log's append would make the file the link names, outside the state.
        RefusalCase{
            "EventLogThatIsALinkToNothing",
            NotAFile([](const std::string &s,
                        const std::string &d) { Link(d + "/none", s + "/bmc-events.log"); },
                     "--disks 0"),
            "x86-server: failed: BMC event log S/bmc-events.log is a symbolic link, not a regular file",
            "D/none"},
        RefusalCase{"NicNvmThatIsALinkToAFile",
                    NotAFile(
                        [](const std::string &s, const std::string &d) {
                            WriteFile(d + "/nvm", std::string(0x80, '\x11'));
                            Link(d + "/nvm", s + "/nic-nvm");
                        },
                        "--disks 0"),
                    "x86-server: failed: load NIC NVM: S/nic-nvm is a symbolic link, not a regular file"},
        RefusalCase{"NicNvmTemporaryFileThatIsAFifo",
                    NotAFile([](const std::string &s, const std::string &) { Fifo(s + "/nic-nvm.tmp"); },
                             "--disks 0"),
                    "x86-server: failed: load NIC NVM: S/nic-nvm.tmp is a FIFO, not a regular file"},
        RefusalCase{"VariablesThatIsALinkToADirectory",
                    NotAFile(
                        [](const std::string &s, const std::string &d) {
                            // A real directory, so following the link would work. This is the one
                            // entry of the state expected to be a directory, hence "not a
                            // directory" in the line where the others say "not a regular file".
                            fs::create_directories(d + "/vars");
                            Link(d + "/vars", s + "/variables");
                        },
                        "--disks 0"),
                    "x86-server: failed: load variables: S/variables is a symbolic link, not a directory"},
        RefusalCase{"VariableFileThatIsALinkToAFile",
                    NotAFile(
                        [](const std::string &s, const std::string &d) {
                            // The same five bytes the other cases use for a variable, reached by a
                            // name that is well formed, so neither content nor name gives a reason
                            // to refuse the file.
                            WriteFile(d + "/var", std::string("\x07\0\0\0A", 5));
                            Link(d + "/var", s + kSetupVar);
                        },
                        "--disks 0"),
                    "x86-server: failed: load variables: variable file "
                    "A04A27F4-DF00-4D42-B552-39511302113D-Setup.var is a symbolic link, not a regular file"},
        RefusalCase{
            "VariableTemporaryFileThatIsALink",
            NotAFile([](const std::string &s,
                        const std::string &d) { Link(d + "/none", s + kSetupVar + ".tmp"); },
                     "--disks 0"),
            "x86-server: failed: load variables: variable file "
            "A04A27F4-DF00-4D42-B552-39511302113D-Setup.var.tmp is a symbolic link, not a regular file"}),
    [](const ::testing::TestParamInfo<RefusalCase> &i) { return std::string(i.param.name); });

// A directory where a state file belongs is named as one, wherever it is (the system disk, the event
// log and a variable file: X86ServerStateTest).
std::function<std::string(const std::string &, const std::string &)> Directory(const std::string &name,
                                                                               const char *args) {
    // Copies name into the lambda, since callers pass temporaries such as kSetupVar + ".tmp" that
    // are gone when the case runs. name starts with a slash, being appended to the state's path;
    // missing parents such as variables/ are made too.
    return NotAFile([name](const std::string &s, const std::string &) { fs::create_directories(s + name); },
                    args);
}

// Apart from the directory the state is empty, so nothing else can cause the refusal. The backup
// disk's case runs with --disks 1, which puts port 0 in the run; the others do without backup
// disks.
INSTANTIATE_TEST_SUITE_P(
    Directories, X86ServerNvStateRefusal,
    ::testing::Values(RefusalCase{"BackupDiskImage", Directory("/backup-port0.img", "--disks 1"),
                                  "x86-server: failed: disk image S/backup-port0.img is a directory"},
                      RefusalCase{"NvMemoryImage", Directory("/nv-memory.img", "--disks 0"),
                                  "x86-server: failed: NV memory image S/nv-memory.img is a directory"},
                      RefusalCase{"NicNvmTemporaryFile", Directory("/nic-nvm.tmp", "--disks 0"),
                                  "x86-server: failed: load NIC NVM: S/nic-nvm.tmp is a directory"},
                      RefusalCase{"CutMarkTemporaryFile", Directory("/backup-cut.tmp", "--disks 0"),
                                  "x86-server: failed: cut backup mark S/backup-cut.tmp is a directory"},
                      RefusalCase{"VariableTemporaryFile", Directory(kSetupVar + ".tmp", "--disks 0"),
                                  "x86-server: failed: load variables: variable file "
                                  "A04A27F4-DF00-4D42-B552-39511302113D-Setup.var.tmp is a directory"}),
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
        // The longest mark is a 32-bit type's 10 digits and a newline: a larger one is refused by its
        // size, none of it read, a huge sparse one at once.
        RefusalCase{
            "CutMarkLongerThanAnyType", CutMark("000000000001\n", true),
            "x86-server: failed: cut backup mark S/backup-cut is 13 bytes, more than the 11 it may hold"},
        RefusalCase{
            "CutMarkOfFourGiB",
            [](const std::string &s, const std::string &d) {
                // Runs the shared preparer on the spot for its files and drops the arguments it
                // returns; the case returns its own below.
                CutMark("1\n", true)(s, d);
                // Grows the mark to 4294967296 bytes without writing them, so it still begins with
                // the valid "1\n" and only its size is wrong. std::uint64_t keeps the shift from
                // overflowing an int.
                fs::resize_file(s + "/backup-cut", std::uint64_t{4} << 30);
                return "--event ac";
            },
            "x86-server: failed: cut backup mark S/backup-cut is 4294967296 bytes, more than the 11 it "
            "may hold"},
        RefusalCase{"CutMarkThatIsADirectory",
                    [](const std::string &s, const std::string &) {
                        PrepareBackedUpState(s, SampleContent(3));
                        // No NV memory image is written here, yet the expected line names the
                        // directory and not the missing image: the kind of the mark is checked
                        // before what it belongs with.
                        fs::create_directories(s + "/backup-cut");
                        return "--event ac";
                    },
                    "x86-server: failed: cut backup mark S/backup-cut is a directory"},
        RefusalCase{"UnsigningMarkWithoutNvMemory",
                    [](const std::string &s, const std::string &) {
                        PrepareBackedUpState(s, SampleContent(3));
                        // The mark is an empty regular file, so its kind is right and what is
                        // missing is the NV memory image. The next case turns this round: the
                        // image is there and the mark is a directory.
                        WriteFile(s + "/backup-records-unsigning", "");
                        return "--event ac";
                    },
                    "x86-server: failed: unsigning mark S/backup-records-unsigning without the NV memory "
                    "image S/nv-memory.img"},
        RefusalCase{"UnsigningMarkThatIsADirectory",
                    [](const std::string &s, const std::string &) {
                        PrepareBackedUpState(s, SampleContent(3));
                        // Leaves the mark's kind as the only thing wrong, the image it belongs
                        // with being present.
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

// Takes the names one by one against an empty state. None of the files exists yet, so the refusal
// has to come from the path itself and not from finding something there to overwrite.
TEST_P(X86ServerDumpNvOntoAStateFile, IsRefused) {
    const std::string state = dir.path() + "/state";
    fs::create_directories(state);

    // --disks 0 also shows that the names of the backup disk images are refused in a run that uses
    // no backup disks.
    const RunnerOutput r = X86Server("--state " + state + " --disks 0 --dump-nv " + state + "/" + GetParam());

    EXPECT_EQ(r.status, 1);
    // Built with the real paths, as this test does not shorten them to S and D. Comparing the
    // whole vector checks the text and that there is just one line.
    EXPECT_EQ(r.lines, std::vector<std::string>{"x86-server: failed: --dump-nv " + state + "/" + GetParam() +
                                                ": is a file of the state " + state});
    // An empty map, so the refused run made no file in the state, not even one it would normally
    // set up at its start.
    EXPECT_EQ(DirSnapshot(state), (std::map<std::string, std::string>{}));
}

// To be extended when the state gains a file: a name left out here is not tested. "variables" is
// the directory itself, while DumpIntoTheVariables covers a path inside it.
INSTANTIATE_TEST_SUITE_P(Files, X86ServerDumpNvOntoAStateFile,
                         ::testing::Values("backup-port0.img", "backup-port1.img", "system.img",
                                           "bmc-events.log", "nic-nvm", "nv-expected.img", "nv-memory.img",
                                           "backup-records-unsigning", "backup-cut", "variables"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             // googletest takes only letters, digits and underscores in a test
                             // name, so the dashes and dots are replaced: "backup-port0.img"
                             // becomes "backup_port0_img". Two parameters must not become the same
                             // name, or the suite cannot be registered.
                             std::string name;
                             for (const char *c = i.param; *c != '\0'; ++c) {
                                 // The cast keeps the argument in isalnum's range, whose behaviour
                                 // is undefined for a negative char.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

// A variable file whose name, escaped again, takes 251 bytes is saved under that name: with the
// save's ".tmp" it is the longest file name there is.
TEST(X86ServerVariableFiles, NameThatJustFitsIsSavedAgainEscaped) {
    ibv_test::TempDir dir;
    const std::string state = dir.path() + "/state";
    // 251 less 41 leaves 210, which is 42 dashes and no letter. WriteFile makes the state
    // directory along with variables/, so neither is made separately.
    WriteFile(state + "/variables/" + VariableOfSavedName(251), std::string("\x07\0\0\0A", 5));

    const RunnerOutput r = X86Server("--state " + state + " --disks 0");

    // Fatal, because the checks below look at files that only a finished run has saved.
    ASSERT_EQ(r.status, 0) << LastLine(r);
    std::string saved = state + "/variables/A04A27F4-DF00-4D42-B552-39511302113D-";
    // 42 dashes at five bytes each give 210, and with the 37 before them and the 4 of ".var" the
    // name has 251.
    for (int i = 0; i < 42; ++i) {
        saved += "%002D";
    }
    saved += ".var";
    // Checks the test's own expectation: if the loop's count and VariableOfSavedName came apart,
    // this says so, rather than a missing file below. filename() leaves out the directories, which
    // do not count towards the limit.
    ASSERT_EQ(fs::path(saved).filename().string().size(), 251u);
    // The value has to come through load and save unchanged. FileContents returns more than the
    // raw bytes, hence the "5:0+" before them.
    EXPECT_EQ(FileContents(saved), "5:0+" + std::string("\x07\0\0\0A", 5));
    // The unescaped file has to go once the escaped one is saved. Left side by side, the two would
    // name one variable, which a later load refuses.
    EXPECT_FALSE(fs::exists(state + "/variables/" + VariableOfSavedName(251)));
}

// A --state that is a link to nothing is named as one, and nothing is made where it points.
TEST(X86ServerStateDirectory, LinkToNothingIsNamedAsOne) {
    ibv_test::TempDir dir;
    // The state path is itself the link here, unlike the cases above where links lie inside a real
    // state directory, so the test stands apart from the refusal suite.
    fs::create_symlink(dir.path() + "/none", dir.path() + "/state");

    const RunnerOutput r = X86Server("--state " + dir.path() + "/state --disks 0");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines, std::vector<std::string>{"x86-server: failed: state directory " + dir.path() +
                                                "/state is a symbolic link to " + dir.path() +
                                                "/none, which does not exist"});
    // Looks at the path without following it, so a link made there would be found as well as a
    // file or directory. A runner that created its state directory through the link would fail
    // here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() + "/none")));
}

}  // namespace
