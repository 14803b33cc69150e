// What the runners write from their command lines (x86-server --dump-nv FILE, x86-flash-build --out
// FILE, arm-server --acpi-dump DIR's table files) goes only to a regular file or a new one: a FIFO,
// a symbolic link, a directory, a socket or a device is one line and exit status 1 before anything
// runs, and stays as it was. A longer regular file of that name is written over as a new one would be.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <ibv_test/temp_dir.h>

#include "arm_server_run.h"

namespace {

using roads::run_command;
using roads::RunResult;

// A node as a run could change it: its kind, identity, size, a link's target and, for a link to a
// file, that file's bytes.
std::string Snapshot(const std::string &path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return "absent";
    }
    std::ostringstream s;
    s << std::oct << st.st_mode << std::dec << " " << st.st_ino << " " << st.st_rdev << " " << st.st_size;
    if (S_ISLNK(st.st_mode)) {
        char target[4096] = {};
        const ssize_t n = ::readlink(path.c_str(), target, sizeof(target) - 1);
        s << " -> " << std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0) << " "
          << Snapshot(target);
        std::ifstream in(target, std::ios::binary);
        if (in) {
            s << " " << in.rdbuf();
        }
    }
    return s.str();
}

// text with every "{KEY}" replaced by value.
std::string Fill(std::string text, const std::string &key, const std::string &value) {
    const std::string token = "{" + key + "}";
    for (std::size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + value.size())) {
        text.replace(at, token.size(), value);
    }
    return text;
}

struct Kind {
    const char *name;
    // Makes the node at path (a name in the row's directory) and returns the node to give, which
    // is path except for a device.
    std::function<std::string(const std::string &path)> make;
    const char *problem;
};

const Kind kKinds[] = {
    {"Fifo",
     [](const std::string &p) {
         EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
         return p;
     },
     "is a FIFO, not a regular file"},
    {"SymlinkToAFile",
     [](const std::string &p) {
         std::ofstream(p + ".target") << "kept";
         EXPECT_EQ(::symlink((p + ".target").c_str(), p.c_str()), 0);
         return p;
     },
     "is a symbolic link, not a regular file"},
    {"SymlinkToNothing",
     [](const std::string &p) {
         EXPECT_EQ(::symlink((p + ".none").c_str(), p.c_str()), 0);
         return p;
     },
     "is a symbolic link, not a regular file"},
    {"Directory",
     [](const std::string &p) {
         EXPECT_EQ(::mkdir(p.c_str(), 0755), 0);
         return p;
     },
     "is a directory"},
    {"Socket",
     [](const std::string &p) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         EXPECT_LT(p.size(), sizeof(address.sun_path));
         std::strncpy(address.sun_path, p.c_str(), sizeof(address.sun_path) - 1);
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
         ::close(fd);
         return p;
     },
     "is a socket, not a regular file"},
    // A null device: made in the row's directory where the test may make devices, so a runner
    // that took it for a file never replaces the host's /dev/null; elsewhere /dev/null itself, which
    // such a runner could not replace there. Last: arm-server's table files take every kind but
    // this one, which may not be in their directory.
    {"Device",
     [](const std::string &p) {
         return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? p : std::string("/dev/null");
     },
     "is a character device, not a regular file"},
};

struct OutputRunner {
    const char *name;
    // The command line that writes to node (made in directory d).
    std::function<std::string(const std::string &d, const std::string &node)> args;
    // Where in d the node goes.
    const char *node_name;
    // The run's one line: {N} stands for the node, {P} for its problem, {D} for the directory.
    const char *line;
};

const OutputRunner kX86Server{
    "X86Server",
    [](const std::string &, const std::string &node) { return "x86-server --disks 0 --dump-nv " + node; },
    "nv.img", "x86-server: failed: --dump-nv {N}: {P}"};
const OutputRunner kFlashBuild{
    "FlashBuild",
    [](const std::string &, const std::string &node) { return "x86-flash-build --out " + node; }, "flash.img",
    "x86-flash-build: {N} {P}"};
// The first table's file: the check names it before the firmware ran.
const OutputRunner kArmServer{
    "ArmServer", [](const std::string &d, const std::string &) { return "arm-server --acpi-dump " + d; },
    "00-DSDT.dat", "arm-server: failed: --acpi-dump {D}: {N} {P}"};

class RunnerOutputFileTest : public ::testing::TestWithParam<std::tuple<OutputRunner, Kind>> {};

TEST_P(RunnerOutputFileTest, IsRefusedInOneLineAndLeftAsItWas) {
    const auto &[runner, kind] = GetParam();
    ibv_test::TempDir dir;
    const std::string node = kind.make(dir.path() + "/" + runner.node_name);
    const std::string before = Snapshot(node);

    // timeout: a FIFO without a reader must not be waited on.
    const RunResult r = run_command("timeout 60 " + std::string(PLATFORM_BINARY_DIR) + "/bin/" +
                                    runner.args(dir.path(), node) + " 2>&1");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Fill(Fill(Fill(runner.line, "N", node), "P", kind.problem), "D", dir.path()) + "\n");
    EXPECT_EQ(Snapshot(node), before);
}

INSTANTIATE_TEST_SUITE_P(Files, RunnerOutputFileTest,
                         ::testing::Combine(::testing::Values(kX86Server, kFlashBuild),
                                            ::testing::ValuesIn(kKinds)),
                         [](const auto &i) {
                             return std::string(std::get<0>(i.param).name) + std::get<1>(i.param).name;
                         });
INSTANTIATE_TEST_SUITE_P(AcpiDumpFiles, RunnerOutputFileTest,
                         ::testing::Combine(::testing::Values(kArmServer),
                                            ::testing::ValuesIn(std::begin(kKinds), std::end(kKinds) - 1)),
                         [](const auto &i) {
                             return std::string(std::get<0>(i.param).name) + std::get<1>(i.param).name;
                         });

// A file's size and its data regions, each as its offset and bytes (holes skipped: an 8 GiB NV memory
// dump compares quickly).
std::string Contents(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "absent";
    }
    struct stat st {};
    ::fstat(fd, &st);
    std::ostringstream s;
    s << "size " << st.st_size;
    for (off_t at = ::lseek(fd, 0, SEEK_DATA); at >= 0 && at < st.st_size; at = ::lseek(fd, at, SEEK_DATA)) {
        const off_t end = std::min<off_t>(::lseek(fd, at, SEEK_HOLE), st.st_size);
        std::string bytes(static_cast<std::size_t>(end - at), '\0');
        if (::pread(fd, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size())) {
            ADD_FAILURE() << "read " << path;
        }
        // A written page of zeros and a hole read the same.
        if (bytes.find_first_not_of('\0') != std::string::npos) {
            s << " @" << at << " " << bytes;
        }
        at = end;
    }
    ::close(fd);
    return s.str();
}

// The names in dir.
std::vector<std::string> Names(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A regular file of the name a runner writes, longer than what it writes, there before the run.
struct OverwriteCase {
    const char *name;
    // The command line that writes its output in d.
    std::function<std::string(const std::string &d)> args;
    const char *file_name;  // in d
    off_t size;             // of the file made there: old bytes at its start and at its end, a hole between
};

class RunnerOutputOverwriteTest : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(RunnerOutputOverwriteTest, WritesALongerFileOverAsANewOne) {
    const OverwriteCase &c = GetParam();
    ibv_test::TempDir dir;
    const std::string fresh = dir.path() + "/fresh";
    const std::string over = dir.path() + "/over";
    ASSERT_EQ(::mkdir(fresh.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(over.c_str(), 0755), 0);
    {
        const int fd = ::open((over + "/" + c.file_name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string old(4096, '\xAA');
        EXPECT_EQ(::pwrite(fd, old.data(), old.size(), 0), static_cast<ssize_t>(old.size()));
        EXPECT_EQ(::pwrite(fd, old.data(), old.size(), c.size - 4096), static_cast<ssize_t>(old.size()));
        ::close(fd);
    }
    const std::string bin = "timeout 120 " + std::string(PLATFORM_BINARY_DIR) + "/bin/";

    const RunResult first = run_command(bin + c.args(fresh) + " >/dev/null 2>&1");
    const RunResult second = run_command(bin + c.args(over) + " >/dev/null 2>&1");

    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0);
    // The file written over: its bytes as a fresh run wrote them (another table of the dump may hold
    // a host address, which moves with the command line).
    const std::string written = Contents(fresh + "/" + c.file_name);
    const std::string overwritten = Contents(over + "/" + c.file_name);
    // The start only: a flash image's bytes would fill the log.
    EXPECT_TRUE(overwritten == written)
        << overwritten.substr(0, 40) << " instead of " << written.substr(0, 40);
    EXPECT_EQ(Names(over), Names(fresh));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RunnerOutputOverwriteTest,
    ::testing::Values(
        // A table file: the APIC table is some 10 KiB.
        OverwriteCase{"ArmServerAcpiDumpTable",
                      [](const std::string &d) { return "arm-server --acpi-dump " + d; }, "02-APIC.dat",
                      64 << 10},
        // The 16 MiB flash image over a 17 MiB file.
        OverwriteCase{"FlashBuild",
                      [](const std::string &d) { return "x86-flash-build --out " + d + "/flash.img"; },
                      "flash.img", off_t{17} << 20},
        // The 8 GiB NV memory over a 9 GiB file (sparse, as the dump is).
        OverwriteCase{"X86ServerDumpNv",
                      [](const std::string &d) { return "x86-server --disks 0 --dump-nv " + d + "/nv.img"; },
                      "nv.img", off_t{9} << 30}),
    [](const ::testing::TestParamInfo<OverwriteCase> &i) { return std::string(i.param.name); });

// --acpi-dump's DIR itself: an existing directory, which the run does not make.
struct DumpDirCase {
    const char *name;
    std::function<std::string(const std::string &d)> make;  // returns the DIR to give
    const char *line;                                       // {D} stands for the row's directory
};

class AcpiDumpDirTest : public ::testing::TestWithParam<DumpDirCase> {};

TEST_P(AcpiDumpDirTest, IsRefusedInOneLineBeforeAnythingRuns) {
    const DumpDirCase &c = GetParam();
    ibv_test::TempDir dir;
    const std::string given = c.make(dir.path());
    const std::string before = Snapshot(given);

    const RunResult r = run_command("timeout 60 " + std::string(PLATFORM_BINARY_DIR) +
                                    "/bin/arm-server --acpi-dump " + given + " 2>&1");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Fill(c.line, "D", dir.path()) + "\n");
    EXPECT_EQ(Snapshot(given), before);
}

INSTANTIATE_TEST_SUITE_P(
    Dirs, AcpiDumpDirTest,
    ::testing::Values(
        DumpDirCase{
            "Missing", [](const std::string &d) { return d + "/none/tables"; },
            "arm-server: failed: --acpi-dump {D}/none/tables: cannot be written: No such file or directory"},
        DumpDirCase{"Fifo",
                    [](const std::string &d) {
                        EXPECT_EQ(::mkfifo((d + "/fifo").c_str(), 0644), 0);
                        return d + "/fifo";
                    },
                    "arm-server: failed: --acpi-dump {D}/fifo: is a FIFO, not a directory"},
        DumpDirCase{"RegularFile",
                    [](const std::string &d) {
                        std::ofstream(d + "/file") << "kept";
                        return d + "/file";
                    },
                    "arm-server: failed: --acpi-dump {D}/file: is a regular file, not a directory"},
        DumpDirCase{"Device", [](const std::string &) { return std::string("/dev/null"); },
                    "arm-server: failed: --acpi-dump /dev/null: is a character device, not a directory"}),
    [](const ::testing::TestParamInfo<DumpDirCase> &i) { return std::string(i.param.name); });

// Standard output that cannot be written (a full disk, or closed: a closed one is never a file of the
// run's) is a failure said on standard error once the run ended, whatever else the run did.
struct StandardOutputCase {
    const char *name;
    const char *command;   // of bin/, standard error on the test's pipe
    const char *redirect;  // of standard output
    const char *line;      // standard error, whole
};

class RunnerStandardOutputTest : public ::testing::TestWithParam<StandardOutputCase> {};

TEST_P(RunnerStandardOutputTest, ThatCannotBeWrittenIsAFailureOnStandardError) {
    const StandardOutputCase &c = GetParam();
    ibv_test::TempDir dir;
    const RunResult r =
        run_command("TMPDIR=" + dir.path() + " timeout 300 " + std::string(PLATFORM_BINARY_DIR) + "/bin/" +
                    c.command + " 2>&1 " + c.redirect);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string(c.line) + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Runners, RunnerStandardOutputTest,
    ::testing::Values(StandardOutputCase{"ArmServerFull", "arm-server", ">/dev/full",
                                         "arm-server: failed: standard output: No space left on device"},
                      StandardOutputCase{"ArmServerClosed", "arm-server", ">&-",
                                         "arm-server: failed: standard output: Bad file descriptor"},
                      StandardOutputCase{"X86ServerFull", "x86-server --disks 0", ">/dev/full",
                                         "x86-server: failed: standard output: No space left on device"},
                      StandardOutputCase{"X86ServerClosed", "x86-server --disks 0", ">&-",
                                         "x86-server: failed: standard output: Bad file descriptor"},
                      // A failed step's line went nowhere: standard error still says the run failed.
                      StandardOutputCase{"ArmServerFailedToolFull", "arm-server --tool 'MAININFO val0=4'",
                                         ">/dev/full",
                                         "arm-server: failed: standard output: No space left on device"}),
    [](const ::testing::TestParamInfo<StandardOutputCase> &i) { return std::string(i.param.name); });

// A program started with a standard stream closed where /dev/null cannot be opened (here a mount
// namespace of its own with an empty /dev) ends before it opens anything, with its line on standard
// error and exit status 1: no file of its run takes the closed stream's number.
class NoNullDeviceTest : public ::testing::TestWithParam<const char *> {};

TEST_P(NoNullDeviceTest, EndsTheProgramWithItsLineBeforeAnythingIsOpened) {
    const std::string program = GetParam();
    ibv_test::TempDir dir;
    const RunResult r =
        run_command("TMPDIR=" + dir.path() + " timeout 300 unshare --mount sh -c 'mount -t tmpfs none " +
                    "/dev && exec " + PLATFORM_BINARY_DIR + "/" + program + " 2>&1 >&-'");
    if (r.out.rfind("unshare: ", 0) == 0 || r.out.rfind("mount: ", 0) == 0) {
        GTEST_SKIP() << "no mount namespace of its own here: " << r.out;
    }
    const std::string name = program.substr(program.find('/') + 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, name + ": failed: /dev/null: No such file or directory\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Programs, NoNullDeviceTest,
                         ::testing::Values("bin/arm-server", "bin/x86-server", "bin/x86-flash-build",
                                           "bin/fv-build", "sbin/qrv_diag_server"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             std::string name;
                             for (const char *c = std::strchr(i.param, '/') + 1; *c != '\0'; ++c) {
                                 if (*c != '-' && *c != '_') {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

}  // namespace
