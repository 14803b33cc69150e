// End to end with the real qrv_diag_server on 127.0.0.1:6112, the test agent program and an
// in-test client. CTest runs the tests on port 6112 one at a time.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "qrv_test_support.h"

using qrvtest::Make;
using qrvtest::Received;
using qrvtest::Texts;
using qrvtest::UdpPeer;
using qrvtest::Words;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint16_t kPort = qrvtest::kServerPort;
using qrvtest::kReadyMs;
using qrvtest::kReplyMs;

// The test agent's help: all four commands, registered after it logged in.
const std::vector<std::string> kHelp = {
    "<command>        <description>\n"
    " big              print 2500 bytes\n"
    " order            buffered and direct output\n"
    " hold             hold a command slot\n"
    " echo             echo the arguments\n"};

class AgentE2eTest : public ::testing::Test {
  protected:
    // Allows up to 200 x 10 ms = 2 s for an earlier holder to release the port. A port still taken
    // after that skips the test, because the failure would say nothing about the agent.
    void SetUp() override {
        for (int i = 0; i < 200 && !qrvtest::PortFree(kPort); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!qrvtest::PortFree(kPort)) {
            GTEST_SKIP() << "127.0.0.1:6112 is in use by a process this test did not start";
        }
    }
    // Returns once the server answers, so the login that follows can be sent a single time.
    void StartServer() {
        ASSERT_TRUE(qrvtest::StartDaemon(QRV_DIAG_SERVER_PATH, server_));
        ASSERT_TRUE(qrvtest::WaitServerAnswers(kPort, kReadyMs));
    }
    void StartAgent() { ASSERT_TRUE(agent_.Start({QRV_TEST_AGENT_PATH})); }
    // The server assigns the client id in its option 4 reply. Cmd stamps id_ on its messages, so a
    // login has to come before the first command.
    void Login() {
        client_.Send(Make(0, 0), kPort);
        auto r = client_.Recv(kReplyMs);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->msg.option, 4);
        id_ = r->msg.clientid;
    }
    std::vector<Received> Cmd(const std::vector<std::string> &words, int timeoutMs = kReplyMs) {
        client_.Send(Make(1, 0, id_, 0, Words(words)), kPort);
        return client_.RecvUntilCmdDone(timeoutMs);
    }
    bool AgentListed() {
        // The pid is matched with a space on both sides, so pid 123 does not match the line of
        // 1234. The program name must end the line.
        std::string line = " " + std::to_string(agent_.Pid());
        for (const auto &t : Texts(Cmd({"ls"}))) {
            if (t.rfind(line + " ", 0) == 0 && t.find("qrv_test_agent\n") != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // Time until the agent shows in ls, or -1.
    int WaitListed(int timeoutMs) {
        // The deadline is tested before each ls, not after it, so the time returned can exceed
        // timeoutMs by one round trip. Callers that need a strict limit compare the result
        // themselves.
        auto t0 = Clock::now();
        while (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count() < timeoutMs) {
            if (AgentListed()) {
                return static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }
    // The reply is three messages, and the middle one has to carry option 8. The size is asserted
    // first because out[1] is read next.
    void Attach() {
        auto out = Cmd({"attach", std::to_string(agent_.Pid())});
        ASSERT_EQ(out.size(), 3U);
        ASSERT_EQ(out[1].msg.option, 8);
    }
    // The agent is listed once it logged in, before its commands are registered: attach, then wait
    // until its help names every command.
    void AttachWhenReady() {
        ASSERT_GE(WaitListed(kReadyMs), 0);
        Attach();
        auto end = Clock::now() + std::chrono::milliseconds(kReadyMs);
        // The whole help text is compared, so a list with only some of the commands registered
        // keeps the loop polling. A failed assertion leaves only this helper, which is why the
        // tests wrap the call in ASSERT_NO_FATAL_FAILURE.
        while (Texts(Cmd({"help"})) != kHelp) {
            ASSERT_LT(Clock::now(), end) << "the test agent's commands are registered";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Type 1 with option 2 is the command-done message that ends the output of a command.
    static bool IsDone(const Received &r) { return r.msg.type == 1 && r.msg.option == 2; }

    qrvtest::Process server_;
    qrvtest::Process agent_;
    UdpPeer client_;
    uint32_t id_ = 0;
};

TEST_F(AgentE2eTest, AgentAppearsInLsSoonAfterTheServerStarts) {
    StartServer();
    Login();
    StartAgent();
    // The wait is longer than the accepted 3500 ms, so an agent that is somewhat late fails with
    // its measured time and not just with -1.
    int ms = WaitListed(4000);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 3500);
}

TEST_F(AgentE2eTest, AgentStartedFirstIsRegisteredByItsKeepAlive) {
    StartAgent();
    // Its five login attempts find no server; then only the keep-alive (every 3 s) can register it.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    StartServer();
    auto t0 = Clock::now();  // the server answers from here on
    Login();
    int ms = WaitListed(5000);
    ASSERT_GE(ms, 0);
    // WaitListed starts its own clock after Login, so the time is taken again from t0. The limit
    // is the 3000 ms period plus 600 ms for the login, the ls round trips and the 100 ms polling
    // step.
    auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_LT(sinceStart, 3600) << "within one keep-alive period of the server starting";
}

TEST_F(AgentE2eTest, CommandsOfAnAttachedClient) {
    StartServer();
    StartAgent();
    Login();
    ASSERT_NO_FATAL_FAILURE(AttachWhenReady());
    uint32_t pid = static_cast<uint32_t>(agent_.Pid());

    // 2500 buffered bytes: 1023, 1023 and 454, then command done.
    auto out = Cmd({"big"});
    // Asserted before the loop, which indexes the three output messages, and before out[3] is
    // taken as the command done.
    ASSERT_EQ(out.size(), 4U);
    std::string all;
    std::vector<size_t> sizes;
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(out[i].msg.type, 2);
        EXPECT_EQ(out[i].msg.option, 1);
        EXPECT_EQ(out[i].msg.agentid, pid);
        EXPECT_EQ(out[i].msg.clientid, id_);
        EXPECT_TRUE(out[i].crcOk);
        sizes.push_back(out[i].msg.data.size());
        all += out[i].msg.data;
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{1023, 1023, 454}));
    std::string expect;
    // 250 x 10 characters give the 2500 bytes. Comparing the joined text catches a lost, repeated
    // or reordered chunk that the sizes alone would miss.
    for (int i = 0; i < 250; i++) {
        expect += "0123456789";
    }
    EXPECT_EQ(all, expect);
    EXPECT_TRUE(IsDone(out[3]));
    EXPECT_EQ(out[3].msg.agentid, pid);

    out = Cmd({"order"});
    EXPECT_EQ(Texts(out), (std::vector<std::string>{"first\n", "second 2\n", "third\n"}));
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(IsDone(out.back()));

    out = Cmd({"x"});
    ASSERT_EQ(out.size(), 2U);
    EXPECT_EQ(out[0].msg.Text(), "Error: command `x` not found.\n");
    EXPECT_TRUE(IsDone(out[1]));

    out = Cmd({"help"});
    EXPECT_EQ(Texts(out), kHelp);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(IsDone(out.back()));

    out = Cmd({"help", "big"});
    ASSERT_EQ(out.size(), 1U);
    EXPECT_TRUE(IsDone(out[0]));

    // The command name is matched without regard to case, while the arguments keep theirs.
    out = Cmd({"ECHO", "Mixed", "Case"});
    EXPECT_EQ(Texts(out), (std::vector<std::string>{"Mixed Case\n"}));

    // Without its two arguments the command prints its usage instead of holding a slot. The error,
    // the heading, the usage text and the hint each arrive as a separate message.
    out = Cmd({"hold"});
    EXPECT_EQ(Texts(out), (std::vector<std::string>{"hold needs two args\n", "\nUsage: ", "hold <ms> <tag>\n",
                                                    "\nTry `hold ?` for more information.\n"}));
}

TEST_F(AgentE2eTest, EleventhCommandWaitsForAFreeSlot) {
    StartServer();
    StartAgent();
    Login();
    ASSERT_NO_FATAL_FAILURE(AttachWhenReady());
    // Each command holds its slot long enough for all ten to start on a loaded machine.
    for (int i = 0; i < 11; i++) {
        // All eleven are sent without waiting for replies, so they compete for the slots. The tag
        // makes each start message unique.
        client_.Send(Make(1, 0, id_, 0, Words({"hold", "3000", std::to_string(i)})), kPort);
    }
    std::vector<std::string> events;
    // Ten holds of 3 s and then the eleventh take about 6 s, so 20 s leaves room for a loaded
    // machine. The short receive timeout lets the loop notice the deadline.
    auto end = Clock::now() + std::chrono::seconds(20);
    int done = 0;
    while (done < 11 && Clock::now() < end) {
        auto r = client_.Recv(500);
        if (!r) {
            continue;
        }
        if (IsDone(*r)) {
            done++;
            events.push_back("done");
        } else if (r->msg.type == 2) {
            events.push_back(r->msg.Text());
        }
    }
    EXPECT_EQ(done, 11);
    // Gives the index of the first matching event, or -1. Positions in events stand for arrival
    // order, which is what the checks below compare.
    auto pos = [&events](const std::string &e) {
        for (size_t i = 0; i < events.size(); i++) {
            if (events[i] == e) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    int firstDone = pos("done");
    ASSERT_GE(firstDone, 0);
    for (int i = 0; i < 10; i++) {
        int p = pos("start " + std::to_string(i) + "\n");
        EXPECT_GE(p, 0) << i;
        EXPECT_LT(p, firstDone) << "ten commands run at once";
    }
    // A start message that never came gives -1, which is not greater than firstDone, so that case
    // fails here too.
    EXPECT_GT(pos("start 10\n"), firstDone) << "the eleventh starts only when a slot is free";
}

}  // namespace
