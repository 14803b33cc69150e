// Both runners on a host that cannot give them the memory they ask for, and x86-server on one
// without the page map: a failed step naming what could not be had, exit status 1, and nothing of
// the run left behind. The host's limit is one the run's own shell sets on the address space
// (ulimit -v), so no row depends on free memory.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <ibv_test/temp_dir.h>

#include "arm_server_run.h"

namespace {

namespace fs = std::filesystem;

// Stands for the row's directory in a command; no name the test makes holds an "@".
constexpr const char *kDirMark = "@DIR@";

struct HostMemoryCase {
    const char *name;
    const char *command;  // the runner and its arguments; kDirMark stands for the row's directory
    const char *log;      // a kernel log line the run prints before them, or ""
    const char *lines;    // the run's last lines
};

class RunnerHostMemoryTest : public ::testing::TestWithParam<HostMemoryCase> {};

TEST_P(RunnerHostMemoryTest, IsAFailedStepThatNamesWhatCouldNotBeHad) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address space limit";
#endif
    const HostMemoryCase &c = GetParam();
    ibv_test::TempDir dir;
    fs::create_directory(dir.path() + "/tmp");
    std::string command = c.command;
    // The search goes on after the path put in: what the path holds is never replaced again.
    for (std::size_t at = 0; (at = command.find(kDirMark, at)) != std::string::npos;
         at += dir.path().size()) {
        command.replace(at, std::strlen(kDirMark), dir.path());
    }

    // 4 GiB: what the runners need to start, less than either one's largest mapping.
    const roads::RunResult r = roads::run_command("ulimit -v 4194304 && env TMPDIR=" + dir.path() + "/tmp " +
                                                  PLATFORM_BINARY_DIR + "/bin/" + command + " 2>&1");

    EXPECT_EQ(r.status, 1);
    const std::string lines = c.lines;
    ASSERT_GE(r.out.size(), lines.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - lines.size()), lines) << r.out;
    if (*c.log != '\0') {
        EXPECT_NE(r.out.find(std::string("\n") + c.log + "\n"), std::string::npos) << r.out;
    }
    EXPECT_TRUE(fs::is_empty(dir.path() + "/tmp"));
    EXPECT_FALSE(fs::exists(dir.path() + "/state"));
}

INSTANTIATE_TEST_SUITE_P(
    Runners, RunnerHostMemoryTest,
    ::testing::Values(
        // The NV memory's range is mapped before the first boot.
        HostMemoryCase{
            "X86ServerNvMemory", "x86-server --disks 0 --state @DIR@/state/new", "",
            "x86-server: failed: load the state: nv memory: mmap of 8 GiB: Cannot allocate memory\n"},
        // The module's init fails on an ioremap the host could not back: not the module's -1.
        HostMemoryCase{"ArmServerIoremap", "arm-server --chips 1",
                       "hostkernel: out of host memory: ioremap's 64 GiB of address space",
                       "arm-server: insmod serlane chipn=1: Cannot allocate memory (-12)\n"
                       "arm-server: failed: insmod serlane chipn=1\n"
                       "arm-server: loaded: ksafemem\n"},
        // The same load in the port reset road's pre-boot kernel, whose log goes with it: the step
        // names it.
        HostMemoryCase{"ArmServerPcieResetRoad", "arm-server --chips 1 --road pcie-reset", "",
                       "arm-server: firmware: insmod serlane chipn=1: Cannot allocate memory (-12)\n"
                       "arm-server: firmware: chip 0 macros 5 and 6 in PCIe use mode: failed\n"
                       "arm-server: failed: firmware step\n"}),
    [](const ::testing::TestParamInfo<HostMemoryCase> &i) { return std::string(i.param.name); });

// x86-server tells the NV memory's written pages by the host's page map: a host where it cannot be
// opened fails the run before the first boot, the state it would have made not made. The page map
// is covered, in a mount namespace of the run's own, by a socket, which no open can open.
TEST(X86ServerHost, WithoutThePageMapIsAFailedStepBeforeTheFirstBoot) {
    ibv_test::TempDir dir;
    fs::create_directory(dir.path() + "/tmp");
    const std::string socket_path = dir.path() + "/sock";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    ::close(sock);
    // The shell's own page map, which the runner it becomes (exec) opens as /proc/self/pagemap.
    const std::string cover = "unshare -Urm sh -c 'mount --bind " + socket_path + " /proc/$$/pagemap";
    const roads::RunResult probe = roads::run_command(cover + "' 2>&1");
    if (probe.status != 0) {
        GTEST_SKIP() << "no mount namespace of its own here: " << probe.out;
    }

    const roads::RunResult r =
        roads::run_command(cover + " && exec env TMPDIR=" + dir.path() + "/tmp " + PLATFORM_BINARY_DIR +
                           "/bin/x86-server --disks 0 --state " + dir.path() + "/state/new' 2>&1");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "x86-server: failed: load the state: nv memory: open /proc/self/pagemap: No such device or "
              "address\n");
    EXPECT_TRUE(fs::is_empty(dir.path() + "/tmp"));
    EXPECT_FALSE(fs::exists(dir.path() + "/state"));
}

}  // namespace
