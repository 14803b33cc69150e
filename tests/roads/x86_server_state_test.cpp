// x86-server over damaged or unusable state and input files: each case is refused with one line
// naming the file and why, exit status 1, and the state directory as it was, byte for byte.
#include "arm_server_run.h"
#include "file_kinds.h"
#include "x86_server_run.h"

#include <ibv_test/file_kinds.h>
#include <ibv_test/temp_dir.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The backup disk of an 8 GiB NV memory, as the board sizes it.
constexpr std::uint64_t kBackupDiskBytes = (0x100000 + (8ull << 30) / 512 + 0x800) * 512;
constexpr char kVar[] = "/variables/A04A27F4-DF00-4D42-B552-39511302113D-Probe.var";

void Write(const std::string &path, const std::string &bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// Sets or clears the immutable attribute (as chattr +i / -i does); "" when done, else why not.
std::string SetImmutable(const std::string &path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    int flags = 0;
    std::string why;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        why = std::string("FS_IOC_GETFLAGS: ") + std::strerror(errno);
    } else {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
            why = std::string("FS_IOC_SETFLAGS: ") + std::strerror(errno);
        }
    }
    ::close(fd);
    return why;
}

// Files and directories a row made immutable; the fixture clears them whatever the row's outcome.
std::vector<std::string> &ImmutablePaths() {
    static std::vector<std::string> files;
    return files;
}

// Thrown by a row whose spoiling the host does not allow: the row is skipped with the reason.
struct RowNotPossibleHere {
    std::string why;
};

// Makes a file or directory immutable for the row; the fixture clears it again.
void Immutable(const std::string &path) {
    if (std::string why = SetImmutable(path, true); !why.empty()) {
        throw RowNotPossibleHere{"cannot make " + path + " immutable: " + why};
    }
    ImmutablePaths().push_back(path);
}

// Open files of a row that hold a lock (as another run would); the fixture closes them.
std::vector<int> &HeldLocks() {
    static std::vector<int> fds;
    return fds;
}

// Holds a lock on the state directory, as another run on it would: operation LOCK_EX, or LOCK_SH
// (which only a run that takes its own lock exclusively is kept off by).
void HoldTheStateLock(const std::string &state, int operation = LOCK_EX) {
    const int fd = ::open(state.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        HeldLocks().push_back(fd);
    }
    if (fd < 0 || ::flock(fd, operation | LOCK_NB) != 0) {
        throw RowNotPossibleHere{"cannot lock " + state + ": " + std::strerror(errno)};
    }
}

// A FIFO with no writer: a runner that opens it to read would wait for ever.
std::string Fifo(const std::string &path) {
    if (::mkfifo(path.c_str(), 0644) != 0) {
        throw RowNotPossibleHere{"cannot make the FIFO " + path + ": " + std::strerror(errno)};
    }
    return path;
}

// The TLS certificate manager's form set, the one the board's setup has.
const std::string kTlsForms = "{B0EAE4F8-9A04-4C6D-A748-793DAA0F65DF}";

// A setup script beside the state; returns the runner's extra arguments.
std::string Script(const std::string &s, const std::string &text) {
    Write(s + ".setup", text);
    return "--disks 0 --setup " + s + ".setup";
}

// --load-nv of a sparse image a byte larger than the board's 8 GiB NV memory.
std::string LoadNvLargerThanTheNvMemory(const std::string &s) {
    Write(s + ".nv", "");
    fs::resize_file(s + ".nv", (8ull << 30) + 1);
    return "--load-nv " + s + ".nv";
}

struct StateCase {
    const char *name;
    // Spoils the state directory (s) or a file beside it; returns the runner's extra arguments.
    std::function<std::string(const std::string &s)> spoil;
    const char *line;  // the last line; "S" stands for the state directory, "N" for a number
    // Whether the run makes the state: S is not there before it, and must not be after.
    bool new_state = false;
};

// Every run has a TMPDIR of its own, which it must leave empty.
class X86ServerStateTest : public ::testing::TestWithParam<StateCase> {
  protected:
    void SetUp() override {
        if (const char *old = std::getenv("TMPDIR")) {
            old_tmpdir_ = old;
        }
        fs::create_directories(tmpdir);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
    }
    void TearDown() override {
        for (const std::string &file : ImmutablePaths()) {
            EXPECT_EQ(SetImmutable(file, false), "") << file;
        }
        ImmutablePaths().clear();
        for (const int fd : HeldLocks()) {
            ::close(fd);
        }
        HeldLocks().clear();
        std::error_code ec;
        fs::permissions(dir.path() + "/state", fs::perms::owner_all, fs::perm_options::add, ec);
        if (old_tmpdir_) {
            ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    ibv_test::TempDir dir;
    const std::string tmpdir = dir.path() + "/tmp";

  private:
    std::optional<std::string> old_tmpdir_;
};

TEST_P(X86ServerStateTest, IsRefusedWithOneLineAndTheStateUntouched) {
    const StateCase &c = GetParam();
    const std::string state = dir.path() + "/state";
    if (!c.new_state) {
        fs::create_directories(state);
    }
    std::string args;
    try {
        args = c.spoil(state);
    } catch (const RowNotPossibleHere &e) {
        GTEST_SKIP() << e.why;
    }
    const auto before = c.new_state ? std::map<std::string, std::string>() : DirSnapshot(state);

    RunnerOutput r = X86Server("--state " + state + " " + args);

    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.lines.empty());
    std::string line = std::regex_replace(r.lines.back(), std::regex(state), "S");
    line = std::regex_replace(line, std::regex(" [0-9]+(?= |$)"), " N");
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(r.lines.size(), 1u);
    if (c.new_state) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(state)));
    } else {
        EXPECT_EQ(DirSnapshot(state), before);
    }
    EXPECT_TRUE(fs::is_empty(tmpdir));
}

INSTANTIATE_TEST_SUITE_P(
    Files, X86ServerStateTest,
    ::testing::Values(
        StateCase{"DiskImageLongerThanTheDisk",
                  [](const std::string &s) {
                      Write(s + "/backup-port0.img", "backup data");
                      fs::resize_file(s + "/backup-port0.img", kBackupDiskBytes + 512);
                      return "";
                  },
                  "x86-server: failed: disk image S/backup-port0.img holds N bytes, the board's disk N"},
        StateCase{"DiskImageShorterThanTheDisk",
                  [](const std::string &s) {
                      Write(s + "/backup-port1.img", std::string(4096, 'd'));
                      return "";
                  },
                  "x86-server: failed: disk image S/backup-port1.img holds N bytes, the board's disk N"},
        // Root opens a file of mode 0444 read-write all the same; not one that is immutable.
        StateCase{"DiskImageThatCannotBeOpenedReadWrite",
                  [](const std::string &s) {
                      const std::string image = s + "/backup-port0.img";
                      Write(image, "backup data");
                      fs::resize_file(image, kBackupDiskBytes);
                      Immutable(image);
                      return "";
                  },
                  "x86-server: failed: disk image S/backup-port0.img cannot be opened read-write: "
                  "Operation not permitted"},
        // The machine creates its disk images and replaces its NIC NVM there: refused before the
        // first file is opened, also when the event log is already there.
        StateCase{"StateDirectoryThatIsImmutable",
                  [](const std::string &s) {
                      Write(s + "/bmc-events.log", "0 BIOS,event\n");
                      Immutable(s);
                      return "";
                  },
                  "x86-server: failed: state directory S cannot be written: Operation not permitted"},
        StateCase{"StateDirectoryThatIsReadOnly",
                  [](const std::string &s) {
                      Write(s + "/bmc-events.log", "0 BIOS,event\n");
                      fs::permissions(s, fs::perms::owner_read | fs::perms::owner_exec);
                      if (::access(s.c_str(), W_OK) == 0) {
                          fs::permissions(s, fs::perms::owner_all);
                          throw RowNotPossibleHere{"mode 0500 does not stop this user writing " + s};
                      }
                      return "";
                  },
                  "x86-server: failed: state directory S cannot be written: Permission denied"},
        // One run at a time on a state: a second one is refused at once, before it reads the state.
        StateCase{"StateHeldByAnotherRun",
                  [](const std::string &s) {
                      Write(s + "/bmc-events.log", "0 BIOS,event\n");
                      HoldTheStateLock(s);
                      return "";
                  },
                  "x86-server: failed: state directory S is held by another run"},
        StateCase{"StateHeldSharedByAnotherRun",
                  [](const std::string &s) {
                      Write(s + "/bmc-events.log", "0 BIOS,event\n");
                      HoldTheStateLock(s, LOCK_SH);
                      return "";
                  },
                  "x86-server: failed: state directory S is held by another run"},
        StateCase{"DiskImageIsADirectory",
                  [](const std::string &s) {
                      fs::create_directories(s + "/system.img");
                      return "--disks 0";
                  },
                  "x86-server: failed: disk image S/system.img is a directory"},
        StateCase{"VariableFileWithoutNv",
                  [](const std::string &s) {
                      Write(s + kVar, Le32(0x6) + "data");
                      return "--disks 0";
                  },
                  "x86-server: failed: load variables: variable file "
                  "A04A27F4-DF00-4D42-B552-39511302113D-Probe.var: "
                  "attributes 0x00000006 are not a non-volatile variable's"},
        StateCase{"VariableFileWithAReservedBit",
                  [](const std::string &s) {
                      Write(s + kVar, Le32(0x107) + "data");
                      return "--disks 0";
                  },
                  "x86-server: failed: load variables: variable file "
                  "A04A27F4-DF00-4D42-B552-39511302113D-Probe.var: "
                  "attributes 0x00000107 are not a non-volatile variable's"},
        StateCase{"VariableFileLargerThanTheStoreTakes",
                  [](const std::string &s) {
                      Write(s + kVar, Le32(0x7) + std::string(64 * 1024 + 1, 'v'));
                      return "--disks 0";
                  },
                  "x86-server: failed: load variables: variable file "
                  "A04A27F4-DF00-4D42-B552-39511302113D-Probe.var: "
                  "N bytes of data, the store takes N"},
        // A sparse 1 TiB one: refused by its size at once, none of it read.
        StateCase{"VariableFileOfOneTiB",
                  [](const std::string &s) {
                      fs::create_directories(s + "/variables");
                      if (std::string why = ibv_test::MakeFileOfKind(ibv_test::FileKind::SparseTiB, s + kVar);
                          !why.empty()) {
                          throw RowNotPossibleHere{why};
                      }
                      return "--disks 0";
                  },
                  "x86-server: failed: load variables: variable file "
                  "A04A27F4-DF00-4D42-B552-39511302113D-Probe.var: "
                  "N bytes of data, the store takes N"},
        StateCase{"VariableFileIsADirectory",
                  [](const std::string &s) {
                      fs::create_directories(s + kVar);
                      return "--disks 0";
                  },
                  "x86-server: failed: load variables: variable file "
                  "A04A27F4-DF00-4D42-B552-39511302113D-Probe.var "
                  "is a directory"},
        StateCase{"VariablesIsAFile",
                  [](const std::string &s) {
                      Write(s + "/variables", "not a directory");
                      return "--disks 0";
                  },
                  "x86-server: failed: load variables: S/variables: Not a directory"},
        StateCase{"EventLogIsADirectory",
                  [](const std::string &s) {
                      fs::create_directories(s + "/bmc-events.log");
                      return "--disks 0";
                  },
                  "x86-server: failed: BMC event log S/bmc-events.log is a directory"},
        StateCase{"NicNvmLongerThanTheNvm",
                  [](const std::string &s) {
                      Write(s + "/nic-nvm", std::string(0x40 * 2 + 1, '\x11'));
                      return "--disks 0";
                  },
                  "x86-server: failed: load NIC NVM: S/nic-nvm: longer than the NVM"},
        // A sparse 1 TiB one: refused as longer, no more of it read than the NVM and a byte.
        StateCase{"NicNvmOfOneTiB",
                  [](const std::string &s) {
                      if (std::string why = ibv_test::MakeFileOfKind(ibv_test::FileKind::SparseTiB, s + "/nic-nvm");
                          !why.empty()) {
                          throw RowNotPossibleHere{why};
                      }
                      return "--disks 0";
                  },
                  "x86-server: failed: load NIC NVM: S/nic-nvm: longer than the NVM"},
        StateCase{"NicNvmIsADirectory",
                  [](const std::string &s) {
                      fs::create_directories(s + "/nic-nvm");
                      return "--disks 0";
                  },
                  "x86-server: failed: load NIC NVM: S/nic-nvm is a directory"},
        // Input files are opened without waiting: a FIFO or a device is named, not read until it ends.
        StateCase{"FlashIsAFifo",
                  [](const std::string &s) { return "--disks 0 --flash " + Fifo(s + ".fifo"); },
                  "x86-server: failed: flash image S.fifo is a FIFO, not a regular file"},
        StateCase{"SetupScriptIsAFifo",
                  [](const std::string &s) { return "--disks 0 --setup " + Fifo(s + ".fifo"); },
                  "x86-server: failed: setup script S.fifo is a FIFO, not a regular file"},
        StateCase{"NvMemoryImageIsAFifo",
                  [](const std::string &s) { return "--disks 0 --load-nv " + Fifo(s + ".fifo"); },
                  "x86-server: failed: NV memory image S.fifo is a FIFO, not a regular file"},
        // The open fails on these, before it could look: named all the same.
        StateCase{"FlashIsASocket",
                  [](const std::string &s) {
                      roads::Socket(s + ".sock");
                      return "--disks 0 --flash " + s + ".sock";
                  },
                  "x86-server: failed: flash image S.sock is a socket, not a regular file"},
        StateCase{"FlashIsALinkToNothing",
                  [](const std::string &s) {
                      roads::LinkToNothing(s + ".link", s + ".none");
                      return "--disks 0 --flash " + s + ".link";
                  },
                  "x86-server: failed: flash image S.link is a symbolic link to S.none, which does not exist"},
        StateCase{"SetupScriptIsASocket",
                  [](const std::string &s) {
                      roads::Socket(s + ".sock");
                      return "--disks 0 --setup " + s + ".sock";
                  },
                  "x86-server: failed: setup script S.sock is a socket, not a regular file"},
        StateCase{"SetupScriptIsALinkToNothing",
                  [](const std::string &s) {
                      roads::LinkToNothing(s + ".link", s + ".none");
                      return "--disks 0 --setup " + s + ".link";
                  },
                  "x86-server: failed: setup script S.link is a symbolic link to S.none, which does not exist"},
        StateCase{"NvMemoryImageIsASocket",
                  [](const std::string &s) {
                      roads::Socket(s + ".sock");
                      return "--disks 0 --load-nv " + s + ".sock";
                  },
                  "x86-server: failed: NV memory image S.sock is a socket, not a regular file"},
        StateCase{"NvMemoryImageIsALinkToNothing",
                  [](const std::string &s) {
                      roads::LinkToNothing(s + ".link", s + ".none");
                      return "--disks 0 --load-nv " + s + ".link";
                  },
                  "x86-server: failed: NV memory image S.link is a symbolic link to S.none, which does not "
                  "exist"},
        StateCase{"NvMemoryImageIsADevice", [](const std::string &) { return "--disks 0 --load-nv /dev/urandom"; },
                  "x86-server: failed: NV memory image /dev/urandom is a character device, not a regular file"},
        // What a link names is there: a link, whose chain ends in nothing.
        StateCase{"FlashIsALinkToALinkToNothing",
                  [](const std::string &s) {
                      roads::LinkToNothing(s + ".dangling", s + ".none");
                      roads::LinkToNothing(s + ".link", s + ".dangling");
                      return "--disks 0 --flash " + s + ".link";
                  },
                  "x86-server: failed: flash image S.link is a symbolic link to S.dangling, a symbolic link "
                  "that leads to nothing"},
        StateCase{"NvMemoryImageIsALinkToALinkToNothing",
                  [](const std::string &s) {
                      roads::LinkToNothing(s + ".dangling", s + ".none");
                      roads::LinkToNothing(s + ".link", s + ".dangling");
                      return "--disks 0 --load-nv " + s + ".link";
                  },
                  "x86-server: failed: NV memory image S.link is a symbolic link to S.dangling, a symbolic "
                  "link that leads to nothing"},
        // A volume is named for what is there, as an input file is.
        StateCase{"VolumeIsAFifo", [](const std::string &s) { return "--disks 0 --volume " + Fifo(s + ".fifo"); },
                  "x86-server: failed: volume S.fifo is a FIFO, not a directory"},
        StateCase{"VolumeIsASocket",
                  [](const std::string &s) {
                      roads::Socket(s + ".sock");
                      return "--disks 0 --volume " + s + ".sock";
                  },
                  "x86-server: failed: volume S.sock is a socket, not a directory"},
        StateCase{"VolumeIsADevice", [](const std::string &) { return "--disks 0 --volume /dev/null"; },
                  "x86-server: failed: volume /dev/null is a character device, not a directory"},
        StateCase{"VolumeIsARegularFile",
                  [](const std::string &s) {
                      Write(s + ".file", "not a directory");
                      return "--disks 0 --volume " + s + ".file";
                  },
                  "x86-server: failed: volume S.file is a regular file, not a directory"},
        StateCase{"VolumeIsALinkToNothing",
                  [](const std::string &s) {
                      roads::LinkToNothing(s + ".link", s + ".none");
                      return "--disks 0 --volume " + s + ".link";
                  },
                  "x86-server: failed: volume S.link is a symbolic link to S.none, which does not exist"},
        StateCase{"VolumeIsALinkToALinkToNothing",
                  [](const std::string &s) {
                      roads::LinkToNothing(s + ".dangling", s + ".none");
                      roads::LinkToNothing(s + ".link", s + ".dangling");
                      return "--disks 0 --volume " + s + ".link";
                  },
                  "x86-server: failed: volume S.link is a symbolic link to S.dangling, a symbolic link that "
                  "leads to nothing"},
        StateCase{"VolumeMissing", [](const std::string &s) { return "--disks 0 --volume " + s + ".none"; },
                  "x86-server: failed: volume S.none cannot be read: No such file or directory"},
        // Its size is checked before the board makes its disk images in the state.
        StateCase{"NvMemoryImageLargerThanTheNvMemory",
                  LoadNvLargerThanTheNvMemory,
                  "x86-server: failed: load NV memory: S.nv is larger than the NV memory"},
        // A state the run would make is not made for a run refused at its start.
        StateCase{"NvMemoryImageLargerThanTheNvMemoryOnANewState",
                  LoadNvLargerThanTheNvMemory,
                  "x86-server: failed: load NV memory: S.nv is larger than the NV memory", true},
        StateCase{"SetupScriptUnknownCommandOnANewState",
                  [](const std::string &s) { return Script(s, "foo\n"); },
                  "x86-server: failed: setup script S.setup:1: unknown command \"foo\"", true},
        // The size is checked before the file is read.
        StateCase{"FlashOfAnotherSize",
                  [](const std::string &s) {
                      Write(s + ".flash", "");
                      fs::resize_file(s + ".flash", 64u << 20);
                      return "--disks 0 --flash " + s + ".flash";
                  },
                  "x86-server: failed: flash image S.flash: not a N MiB image"},
        // The NV memory dump's file, named as given before the first boot.
        StateCase{"DumpNvIntoAMissingDirectory",
                  [](const std::string &s) { return "--disks 0 --dump-nv " + s + ".none/nv.img"; },
                  "x86-server: failed: --dump-nv S.none/nv.img: cannot be created: No such file or directory"},
        StateCase{"DumpNvOntoADirectory",
                  [](const std::string &s) {
                      fs::create_directories(s + ".dir");
                      return "--disks 0 --dump-nv " + s + ".dir";
                  },
                  "x86-server: failed: --dump-nv S.dir: is a directory"},
        StateCase{"DumpNvIntoARegularFile",
                  [](const std::string &s) {
                      Write(s + ".file", "kept");
                      return "--disks 0 --dump-nv " + s + ".file/nv.img";
                  },
                  "x86-server: failed: --dump-nv S.file/nv.img: cannot be created: S.file is a regular file, "
                  "not a directory"},
        StateCase{"DumpNvIntoRegularFilesDirectory",
                  [](const std::string &s) {
                      Write(s + ".file", "kept");
                      return "--disks 0 --dump-nv " + s + ".file/sub/nv.img";
                  },
                  "x86-server: failed: --dump-nv S.file/sub/nv.img: cannot be created: Not a directory"},
        StateCase{"DumpNvIntoAnImmutableDirectory",
                  [](const std::string &s) {
                      fs::create_directories(s + ".frozen");
                      Immutable(s + ".frozen");
                      return "--disks 0 --dump-nv " + s + ".frozen/nv.img";
                  },
                  "x86-server: failed: --dump-nv S.frozen/nv.img: cannot be created: Operation not permitted"},
        StateCase{"FlashIsADirectory",
                  [](const std::string &s) {
                      fs::create_directories(s + "/flash");
                      return "--disks 0 --flash " + s + "/flash";
                  },
                  "x86-server: failed: flash image S/flash is a directory"},
        StateCase{"SetupScriptIsADirectory",
                  [](const std::string &s) {
                      fs::create_directories(s + "/script");
                      return "--disks 0 --setup " + s + "/script";
                  },
                  "x86-server: failed: setup script S/script is a directory"},
        // A script line it does not understand is named by its line before the first boot.
        StateCase{"SetupScriptUnknownCommandFirst",
                  [](const std::string &s) { return Script(s, "# comment\n\nfoo bar\nformset " + kTlsForms); },
                  "x86-server: failed: setup script S.setup:3: unknown command \"foo\""},
        StateCase{"SetupScriptUnknownCommandInAFormSet",
                  [](const std::string &s) { return Script(s, "formset " + kTlsForms + "\nselect 0x500\nSelect 0x5000\n"); },
                  "x86-server: failed: setup script S.setup:3: unknown command \"Select\""},
        StateCase{"SetupScriptSelectBeforeAFormSet",
                  [](const std::string &s) { return Script(s, "key esc\nchoose Import Certificate\n"); },
                  "x86-server: failed: setup script S.setup:2: no form set open"},
        StateCase{"SetupScriptFormSetWithoutBraces",
                  [](const std::string &s) { return Script(s, "formset " + kTlsForms.substr(1, 36) + "\n"); },
                  "x86-server: failed: setup script S.setup:1: formset "
                  "\"B0EAE4F8-9A04-4C6D-A748-793DAA0F65DF\": not a {GUID}"},
        StateCase{"SetupScriptSelectOfNoNumber",
                  [](const std::string &s) { return Script(s, "formset " + kTlsForms + "\nselect Import\n"); },
                  "x86-server: failed: setup script S.setup:2: select \"Import\": not a question number (0-0xFFFF)"},
        StateCase{"SetupScriptUnknownKey",
                  [](const std::string &s) { return Script(s, "key escape\n"); },
                  "x86-server: failed: setup script S.setup:1: unknown key \"escape\""},
        // No row has an empty prompt: refused with the script, not at the boot.
        StateCase{"SetupScriptChooseWithoutAPrompt",
                  [](const std::string &s) { return Script(s, "formset " + kTlsForms + "\nchoose\n"); },
                  "x86-server: failed: setup script S.setup:2: choose \"\": no prompt"},
        StateCase{"SetupScriptChooseOfOnlySpaces",
                  [](const std::string &s) { return Script(s, "formset " + kTlsForms + "\r\nchoose   \r\n"); },
                  "x86-server: failed: setup script S.setup:2: choose \"\": no prompt"},
        StateCase{"SetupScriptKeyWithoutAKey",
                  [](const std::string &s) { return Script(s, "key enter\nkey\n"); },
                  "x86-server: failed: setup script S.setup:2: unknown key \"\""},
        // Quoted as printable text, the quote closed and followed by its reason.
        StateCase{"SetupScriptQuotingANul",
                  [](const std::string &s) { return Script(s, std::string("fo\0o bar\n", 9)); },
                  "x86-server: failed: setup script S.setup:1: unknown command \"fo\\0o\""},
        StateCase{"SetupScriptQuotingAnEscape",
                  [](const std::string &s) { return Script(s, "key enter\n\x1b[2Jformset " + kTlsForms + "\n"); },
                  "x86-server: failed: setup script S.setup:2: unknown command \"\\x1b[2Jformset\""},
        // A long word is quoted by its first bytes and its size, not whole.
        StateCase{"SetupScriptQuotingALongWord",
                  [](const std::string &s) { return Script(s, "formset " + std::string(100000, 'w') + "\n"); },
                  "x86-server: failed: setup script S.setup:1: formset \"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"
                  "wwwwwwwwwwwwww\"... (100000 bytes): not a {GUID}"},
        // A disk image given by mistake: refused by its size at once, none of it read.
        StateCase{"SetupScriptOfOneTiB",
                  [](const std::string &s) {
                      if (std::string why = ibv_test::MakeFileOfKind(ibv_test::FileKind::SparseTiB, s + ".setup");
                          !why.empty()) {
                          throw RowNotPossibleHere{why};
                      }
                      return "--disks 0 --setup " + s + ".setup";
                  },
                  "x86-server: failed: setup script S.setup is N bytes, more than the N it may hold"},
        // A read that fails (this process's memory at address 0) is named, never a shorter script.
        StateCase{"SetupScriptThatCannotBeRead", [](const std::string &) { return "--disks 0 --setup /proc/self/mem"; },
                  "x86-server: failed: setup script /proc/self/mem cannot be read: Input/output error"},
        StateCase{"TruncatedFirmwareImage",
                  [](const std::string &s) {
                      fs::copy(std::string(PLATFORM_BINARY_DIR) + "/lib/firmware", s + "/fw");
                      fs::resize_file(s + "/fw/SioK7Pei.efi", 4096);
                      return "--disks 0 --firmware-dir " + s + "/fw";
                  },
                  "x86-server: failed: firmware image S/fw/SioK7Pei.efi is truncated: N bytes, "
                  "its segments need N"},
        StateCase{"FirmwareImageThatIsNoImage",
                  [](const std::string &s) {
                      fs::copy(std::string(PLATFORM_BINARY_DIR) + "/lib/firmware", s + "/fw");
                      Write(s + "/fw/ZelBootFlag.efi", "MZ not an image");
                      return "--disks 0 --firmware-dir " + s + "/fw";
                  },
                  "x86-server: failed: firmware image S/fw/ZelBootFlag.efi is not a 64-bit ELF shared "
                  "object (15 bytes)"}),
    [](const ::testing::TestParamInfo<StateCase> &i) { return std::string(i.param.name); });

// A state directory whose making fails part way (a name longer than the file system takes) takes
// the directories the run made on the way with it.
TEST(X86ServerNewState, ThatCannotBeMadeLeavesNoneOfItsParentsBehind) {
    ibv_test::TempDir dir;
    const std::string state = dir.path() + "/ST/new/" + std::string(300, 'a');

    const RunnerOutput r = X86Server("--disks 0 --state " + state);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines, std::vector<std::string>{"x86-server: failed: state directory " + state +
                                                ": File name too long"});
    EXPECT_EQ(DirSnapshot(dir.path()), (std::map<std::string, std::string>{}));
}

// The BMC event log takes each record on a line of its own: a log whose last line lost its newline
// (an editor, a copy cut short) gets one before the run's first record, and one that has it, or is
// empty, gets no empty line.
struct EventLogCase {
    const char *name;
    std::string before;  // the log the state holds
    std::string kept;    // what comes before the run's records after the run
};

class X86ServerEventLog : public ::testing::TestWithParam<EventLogCase> {};

TEST_P(X86ServerEventLog, TakesEachRecordOnALineOfItsOwn) {
    const EventLogCase &c = GetParam();
    ibv_test::TempDir dir;
    const std::string log = dir.path() + "/state/bmc-events.log";
    Write(log, c.before);

    const RunnerOutput r = X86Server("--state " + dir.path() + "/state --disks 0");

    EXPECT_EQ(r.status, 0);
    std::string records;
    for (const std::string &line : r.lines) {
        if (line.starts_with("bmc-event ")) {
            records += line.substr(std::string("bmc-event ").size()) + "\n";
        }
    }
    ASSERT_FALSE(records.empty());
    std::ifstream in(log, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, c.kept + records);
}

INSTANTIATE_TEST_SUITE_P(
    Logs, X86ServerEventLog,
    ::testing::Values(EventLogCase{"WithoutItsLastNewline", "0 BIOS,event", "0 BIOS,event\n"},
                      EventLogCase{"WithItsLastNewline", "0 BIOS,event\n", "0 BIOS,event\n"},
                      EventLogCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<EventLogCase> &i) { return std::string(i.param.name); });

// Both runners keep their temporary files in a directory of the run under TMPDIR (x86-server its
// scratch state too, the host kernel its module copies). A TMPDIR they cannot use is one line and
// exit status 1 before anything runs, with --state too, and nothing is created.
struct TmpdirCase {
    const char *name;
    const char *command;  // the runner and its arguments; "D" stands for the row's directory
    // Makes the TMPDIR value in the row's directory d.
    std::function<std::string(const std::string &d)> tmpdir;
    const char *line;
};

class RunnerTmpdirTest : public ::testing::TestWithParam<TmpdirCase> {
  protected:
    void TearDown() override {
        for (const std::string &path : ImmutablePaths()) {
            EXPECT_EQ(SetImmutable(path, false), "") << path;
        }
        ImmutablePaths().clear();
    }
};

TEST_P(RunnerTmpdirTest, IsOneLineBeforeAnythingRuns) {
    const TmpdirCase &c = GetParam();
    ibv_test::TempDir dir;
    std::string tmpdir;
    try {
        tmpdir = c.tmpdir(dir.path());
    } catch (const RowNotPossibleHere &e) {
        GTEST_SKIP() << e.why;
    }
    const auto before = DirSnapshot(dir.path());
    const std::string command = std::regex_replace(c.command, std::regex("D"), dir.path());

    roads::RunResult r = roads::run_command("env TMPDIR='" + tmpdir + "' " +
                                            std::string(PLATFORM_BINARY_DIR) + "/bin/" + command + " 2>&1");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::regex_replace(r.out, std::regex(dir.path()), "D"), std::string(c.line) + "\n");
    EXPECT_EQ(DirSnapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Runners, RunnerTmpdirTest,
    ::testing::Values(TmpdirCase{"X86ServerTmpdirMissing", "x86-server --disks 0",
                                 [](const std::string &d) { return d + "/none"; },
                                 "x86-server: failed: TMPDIR D/none: No such file or directory"},
                      TmpdirCase{"X86ServerTmpdirMissingWithState", "x86-server --disks 0 --state D/state",
                                 [](const std::string &d) { return d + "/none"; },
                                 "x86-server: failed: TMPDIR D/none: No such file or directory"},
                      TmpdirCase{"X86ServerTmpdirEmpty", "x86-server --disks 0 --state D/state",
                                 [](const std::string &) { return ""; },
                                 "x86-server: failed: TMPDIR is empty"},
                      TmpdirCase{"X86ServerTmpdirIsAFile", "x86-server --disks 0",
                                 [](const std::string &d) {
                                     Write(d + "/file", "x");
                                     return d + "/file";
                                 },
                                 "x86-server: failed: TMPDIR D/file: Not a directory"},
                      TmpdirCase{"X86ServerTmpdirImmutable", "x86-server --disks 0 --state D/state",
                                 [](const std::string &d) {
                                     fs::create_directory(d + "/frozen");
                                     Immutable(d + "/frozen");
                                     return d + "/frozen";
                                 },
                                 "x86-server: failed: TMPDIR D/frozen: Operation not permitted"},
                      TmpdirCase{"ArmServerTmpdirMissing", "arm-server",
                                 [](const std::string &d) { return d + "/none"; },
                                 "arm-server: failed: TMPDIR D/none: No such file or directory"},
                      TmpdirCase{"ArmServerTmpdirEmpty", "arm-server", [](const std::string &) { return ""; },
                                 "arm-server: failed: TMPDIR is empty"},
                      TmpdirCase{"ArmServerTmpdirIsAFile", "arm-server --chips 2",
                                 [](const std::string &d) {
                                     Write(d + "/file", "x");
                                     return d + "/file";
                                 },
                                 "arm-server: failed: TMPDIR D/file: Not a directory"}),
    [](const ::testing::TestParamInfo<TmpdirCase> &i) { return std::string(i.param.name); });

}  // namespace
