// x86-server over damaged or unusable state and input files: each case is refused with one line
// naming the file and why, exit status 1, and the state directory as it was, byte for byte.
#include "x86_server_run.h"

#include <ibv_test/temp_dir.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Files a row made immutable; the fixture clears them whatever the row's outcome.
std::vector<std::string> &ImmutableFiles() {
    static std::vector<std::string> files;
    return files;
}

// Thrown by a row whose spoiling the host does not allow: the row is skipped with the reason.
struct RowNotPossibleHere {
    std::string why;
};

struct StateCase {
    const char *name;
    // Spoils the state directory (s) or a file beside it; returns the runner's extra arguments.
    std::function<std::string(const std::string &s)> spoil;
    const char *line;  // the last line; "S" stands for the state directory, "N" for a number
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
        for (const std::string &file : ImmutableFiles()) {
            EXPECT_EQ(SetImmutable(file, false), "") << file;
        }
        ImmutableFiles().clear();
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
    fs::create_directories(state);
    std::string args;
    try {
        args = c.spoil(state);
    } catch (const RowNotPossibleHere &e) {
        GTEST_SKIP() << e.why;
    }
    const auto before = DirSnapshot(state);

    RunnerOutput r = X86Server("--state " + state + " " + args);

    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.lines.empty());
    std::string line = std::regex_replace(r.lines.back(), std::regex(state), "S");
    line = std::regex_replace(line, std::regex(" [0-9]+(?= |$)"), " N");
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(DirSnapshot(state), before);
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
                      if (std::string why = SetImmutable(image, true); !why.empty()) {
                          throw RowNotPossibleHere{"cannot make " + image + " immutable: " + why};
                      }
                      ImmutableFiles().push_back(image);
                      return "";
                  },
                  "x86-server: failed: disk image S/backup-port0.img cannot be opened read-write: "
                  "Operation not permitted"},
        StateCase{"DiskImageIsADirectory",
                  [](const std::string &s) {
                      fs::create_directories(s + "/system.img");
                      return "--disks 0";
                  },
                  "x86-server: failed: disk image S/system.img is not a regular file"},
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
        StateCase{"VariableFileIsADirectory",
                  [](const std::string &s) {
                      fs::create_directories(s + kVar);
                      return "--disks 0";
                  },
                  "x86-server: failed: load variables: variable file "
                  "A04A27F4-DF00-4D42-B552-39511302113D-Probe.var "
                  "is not a regular file"},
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
                  "x86-server: failed: BMC event log S/bmc-events.log cannot be written: not a regular file"},
        StateCase{"NicNvmLongerThanTheNvm",
                  [](const std::string &s) {
                      Write(s + "/nic-nvm", std::string(0x40 * 2 + 1, '\x11'));
                      return "--disks 0";
                  },
                  "x86-server: failed: load NIC NVM: S/nic-nvm: longer than the NVM"},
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

// Without --state the run needs a scratch directory under TMPDIR; one it cannot make fails the run
// with one line, and nothing is left behind.
TEST(X86ServerScratch, MissingOrUnwritableTmpdirIsOneLine) {
    ibv_test::TempDir dir;
    const std::string file = dir.path() + "/file";
    Write(file, "x");
    for (const std::string &tmpdir : {dir.path() + "/none", file}) {
        const std::string cmd =
            "env TMPDIR=" + tmpdir + " " + std::string(PLATFORM_BINARY_DIR) + "/bin/x86-server --disks 0";
        FILE *p = popen((cmd + " 2>&1").c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[512];
        for (std::size_t n; (n = fread(buf, 1, sizeof(buf), p)) > 0;) {
            out.append(buf, n);
        }
        const int st = pclose(p);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << tmpdir << out;
        EXPECT_EQ(out, "x86-server: failed: scratch directory in " + tmpdir + ": " +
                           (tmpdir == file ? "Not a directory" : "No such file or directory") + "\n");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
