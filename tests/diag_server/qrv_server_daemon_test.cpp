// The real qrv_diag_server binary on 127.0.0.1:6112. These tests share the port, so
// CTest runs them one at a time (RESOURCE_LOCK); each kills only the daemon it started.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

#include "qrv_test_support.h"

using qrvtest::Make;
using qrvtest::UdpPeer;
using qrvtest::Words;

namespace {

using qrvtest::kReadyMs;
using qrvtest::kReplyMs;

std::string ServerPath() {
    const char *env = std::getenv("QRV_DIAG_SERVER_BIN");  // the installed binary, when set
    return env != nullptr && env[0] != '\0' ? env : QRV_DIAG_SERVER_PATH;
}

class DaemonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A leftover server may hold the port for a moment; never touch a process this test did
        // not start.
        for (int i = 0; i < 200 && !qrvtest::PortFree(qrvtest::kServerPort); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!qrvtest::PortFree(qrvtest::kServerPort)) {
            GTEST_SKIP() << "127.0.0.1:6112 is in use by a process this test did not start";
        }
    }
    void StartServer() {
        int status = -1;
        ASSERT_TRUE(qrvtest::StartDaemon(ServerPath(), daemon_, &status)) << ServerPath();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the foreground process exits with 0";
        ASSERT_TRUE(qrvtest::WaitServerAnswers(qrvtest::kServerPort, kReadyMs));
    }
    uint32_t Login(const UdpPeer &c) {
        c.Send(Make(0, 0), qrvtest::kServerPort);
        auto r = c.Recv(kReplyMs);
        EXPECT_TRUE(r);
        if (!r) {
            return 0;
        }
        EXPECT_EQ(r->fromPort, qrvtest::kServerPort);
        EXPECT_EQ(r->msg.option, 4);
        return r->msg.clientid;
    }

    qrvtest::Process daemon_;
};

// The command line is read before anything starts: --help and a refused option leave no server
// behind (nothing binds the port), each with its lines and exit status.
const char kUsage[] =
    "usage: qrv_diag_server [--help]\n"
    "  starts the diagnose server and returns; the server (user and group 8004 when started as root)\n"
    "  runs in the background in a session of its own, answers agents on UDP 127.0.0.1:6112 and logs\n"
    "  to syslog\n";

struct CommandLineCase {
    const char *args;
    int status;
    const char *output;  // standard output and standard error, whole
};

void PrintTo(const CommandLineCase &c, std::ostream *os) {
    *os << c.args;
}

class DaemonCommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(DaemonCommandLineTest, StartsNoServer) {
    const CommandLineCase &c = GetParam();
    qrvtest::Process daemon;
    int status = -1;
    std::string output;

    // Standard error goes where standard output went first, so a row may move standard output.
    const bool started =
        qrvtest::StartDaemon({"/bin/sh", "-c", "exec 2>&1; exec \"$0\" " + std::string(c.args), ServerPath()},
                             ServerPath(), daemon, &status, &output, 0);

    EXPECT_FALSE(started) << "a server was left running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
    EXPECT_EQ(output, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Args, DaemonCommandLineTest,
    ::testing::Values(CommandLineCase{"--help", 0, kUsage}, CommandLineCase{"-h", 0, kUsage},
                      CommandLineCase{"--port 7000", 2, "qrv_diag_server: unknown option --port\n"},
                      CommandLineCase{"''", 2, "qrv_diag_server: unknown option \"\"\n"},
                      // A usage that could not be written is a failure, not a silent success.
                      CommandLineCase{"--help >/dev/full", 1,
                                      "qrv_diag_server: failed: standard output: No space left on device\n"},
                      CommandLineCase{"--help >&-", 1,
                                      "qrv_diag_server: failed: standard output: Bad file descriptor\n"}),
    [](const ::testing::TestParamInfo<CommandLineCase> &i) { return "Case" + std::to_string(i.index); });

TEST_F(DaemonTest, StartedAsRootRunsInTheBackgroundAsUser8004) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    StartServer();
    pid_t pid = daemon_.Pid();
    EXPECT_EQ(qrvtest::ProcStatusField(pid, "Uid:"), "8004\t8004\t8004\t8004");
    EXPECT_EQ(qrvtest::ProcStatusField(pid, "Gid:"), "8004\t8004\t8004\t8004");
    EXPECT_EQ(qrvtest::ProcStatusField(pid, "Groups:"), "");
    EXPECT_EQ(getsid(pid), pid) << "a session of its own";
    // Every inherited descriptor was closed: only its sockets are left, none of them on a standard
    // stream's number, which /dev/null holds.
    std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    DIR *d = opendir(fdDir.c_str());
    ASSERT_NE(d, nullptr);
    int sockets = 0;
    std::string others;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        char target[256] = {0};
        readlink((fdDir + "/" + e->d_name).c_str(), target, sizeof(target) - 1);
        const int fd = std::atoi(e->d_name);
        if (fd <= 2 ? std::string(target) == "/dev/null" : std::string(target).rfind("socket:", 0) == 0) {
            sockets += fd > 2;
        } else {
            others += std::string(e->d_name) + " -> " + target + "\n";
        }
    }
    closedir(d);
    EXPECT_GE(sockets, 1);
    EXPECT_EQ(others, "");

    UdpPeer c;
    uint32_t id = Login(c);
    EXPECT_EQ(id, c.Port());
    c.Send(Make(1, 0, id, 0, Words({"ls"})), qrvtest::kServerPort);
    auto out = c.RecvUntilCmdDone(kReplyMs);
    ASSERT_EQ(out.size(), 2U);
    EXPECT_EQ(out[0].msg.Text(), "<AppId>        <State>            <AppName>\n");
    EXPECT_EQ(out[1].msg.type, 1);
    EXPECT_EQ(out[1].msg.option, 2);
}

// Started as another user, the identity change fails, is reported on standard output, and the
// server runs on as that user.
TEST_F(DaemonTest, StartedAsAnotherUserGoesOnUnderItsIdentity) {
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "needs root and setpriv to start the server as nobody";
    }
    int status = -1;
    std::string output;
    ASSERT_TRUE(qrvtest::StartDaemon(
        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", ServerPath()}, ServerPath(),
        daemon_, &status, &output));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(output, "Set gid failed, ret is -1.\nSet uid failed, ret is -1.\n");
    ASSERT_TRUE(qrvtest::WaitServerAnswers(qrvtest::kServerPort, kReadyMs));
    EXPECT_EQ(qrvtest::ProcStatusField(daemon_.Pid(), "Uid:"), "65534\t65534\t65534\t65534");
    UdpPeer c;
    EXPECT_EQ(Login(c), c.Port());
}

TEST_F(DaemonTest, SilentClientGoesOfflineInRealTime) {
    StartServer();
    UdpPeer c, other;
    uint32_t id = Login(c);
    ASSERT_NE(id, 0U);
    std::this_thread::sleep_for(std::chrono::milliseconds(10300));
    // Its sweep finds the silent client. The daemon serves one socket in arrival order, so the
    // command sent next is handled after the sweep.
    other.Send(Make(3, 0, 50000, 0), qrvtest::kServerPort);
    c.Send(Make(1, 0, id, 0, Words({"stat"})), qrvtest::kServerPort);
    auto out = c.RecvUntilCmdDone(kReplyMs);
    ASSERT_EQ(out.size(), 2U);
    EXPECT_EQ(out[0].msg.Text(), "Invalid client Id<" + std::to_string(id) + ">, please login again.\n");
    EXPECT_EQ(out[1].msg.type, 1);
    EXPECT_EQ(out[1].msg.option, 2);
}

}  // namespace
