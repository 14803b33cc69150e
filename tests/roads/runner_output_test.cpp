// What the runners write from their command lines (x86-server --dump-nv FILE, x86-flash-build --out
// FILE, arm-server --acpi-dump DIR's table files) goes only to a regular file or a new one: a FIFO,
// a symbolic link, a directory, a socket or a device is one line and exit status 1 before anything
// runs, and stays as it was.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>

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

}  // namespace
