// The agent runtime and its registry in-process, against a fake server of the
// test's own on an ephemeral port: it answers the login and collects what the agent sends.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <own_process/own_process.h>

#include "qrv_diag_agent.h"
#include "qrv_test_support.h"

using qrvtest::Make;
using qrvtest::Received;
using qrvtest::Texts;
using qrvtest::UdpPeer;
using qrvtest::Words;

namespace {

// Answers logins with option 4 and queues every other datagram.
class FakeServer {
  public:
    FakeServer() {
        // The thread starts in the constructor body, when every member it uses is initialised;
        // thread_ is declared before most of them, so starting it in the initialiser list would be
        // too early.
        thread_ = std::thread([this] {
            while (!stop_) {
                // The 20 ms timeout bounds how long the destructor waits for the loop to see
                // stop_.
                auto r = peer_.Recv(20);
                if (!r) {
                    continue;
                }
                if (r->msg.type == 0 && r->msg.option == 1) {
                    // Port and count are stored before the reply goes out, so both are valid by
                    // the time the agent's init has its answer and returns.
                    agentPort_ = r->fromPort;
                    logins_++;
                    auto reply = r->msg;
                    reply.option = 4;
                    // The reply is a copy of the request, whose checksum and length are cleared
                    // and not sent back with the changed option.
                    reply.crc.reset();
                    reply.dataLen.reset();
                    peer_.Send(reply, r->fromPort);
                    continue;
                }
                std::lock_guard<std::mutex> lock(mutex_);
                // Keep-alives are counted but not queued, so the periodic ones cannot disturb
                // UntilDone or Quiet.
                if (r->msg.type == 3) {
                    keepAlives_++;
                    cv_.notify_all();
                    continue;
                }
                queue_.push_back(*r);
                cv_.notify_all();
            }
        });
    }
    // The thread uses the members, so it is joined before any of them is destroyed.
    ~FakeServer() {
        stop_ = true;
        thread_.join();
    }
    uint16_t Port() const { return peer_.Port(); }
    uint16_t AgentPort() const { return agentPort_; }
    int Logins() const { return logins_; }
    // Whether a keep-alive arrived within ms.
    bool KeepAliveWithin(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The count is not reset, so this returns at once if a keep-alive has already come, even
        // before the call.
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return keepAlives_ > 0; });
    }
    // Needs a login first, since agentPort_ is 0 until then. The command leaves from the same
    // socket that answered the login, and carries the pid that Init passes to the agent.
    void SendCmd(const std::vector<std::string> &words, uint8_t option = 0, uint32_t clientid = 7) {
        peer_.Send(Make(1, option, clientid, static_cast<uint32_t>(getpid()), Words(words)), agentPort_);
    }
    // What the agent sent up to and including its command done.
    std::vector<Received> UntilDone(int timeoutMs = 3000) {
        std::vector<Received> out;
        std::unique_lock<std::mutex> lock(mutex_);
        // One deadline covers the whole collection, so a steady trickle of messages cannot extend
        // it. On timeout the messages so far are returned without a command done, and the caller's
        // comparison is what fails.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            if (!cv_.wait_until(lock, end, [this] { return !queue_.empty(); })) {
                return out;
            }
            out.push_back(queue_.front());
            // Messages after the command done stay queued for the next call, so each command sent
            // needs its own UntilDone.
            queue_.pop_front();
            if (out.back().msg.type == 1 && out.back().msg.option == 2) {
                return out;
            }
        }
    }
    // Returns false at once if something is already queued, so earlier output has to be drained
    // first. Logins and keep-alives do not count as noise.
    bool Quiet(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !queue_.empty(); });
    }

  private:
    UdpPeer peer_;
    std::thread thread_;
    // These three are shared with the receiving thread without a lock, hence atomic. keepAlives_
    // and queue_ are plain because they are touched only while mutex_ is held.
    std::atomic<bool> stop_{false};
    std::atomic<uint16_t> agentPort_{0};
    std::atomic<int> logins_{0};
    int keepAlives_ = 0;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Received> queue_;
};

QRV_CmdReg Reg(const std::string &name, QRV_CmdFn fn, const char *desc = "desc",
               QRV_CmdUsageFn usage = nullptr) {
    QRV_CmdReg reg;
    std::memset(&reg, 0, sizeof(reg));
    // A name as long as the field or longer fills it and leaves no terminator, which lets the
    // tests offer such names. The description is copied one byte short and so keeps its
    // terminator.
    std::memcpy(reg.pszCmd, name.data(), std::min(name.size(), sizeof(reg.pszCmd)));
    std::strncpy(reg.desc, desc, sizeof(reg.desc) - 1);
    reg.fnCmd = fn;
    reg.fnUsage = usage;
    return reg;
}

int Nop(uint32_t, char *[]) {
    return 0;
}

// Each line is 99 digits and a newline, so 25 lines make 2500 bytes, more than two full chunks of
// 1023.
int Big(uint32_t, char *[]) {
    for (int i = 0; i < 25; i++) {
        QRV_DbgPrintBuf("%099d\n", i);
    }
    return 0;
}

// Uses both kinds of output in one command, to show that the direct text does not overtake the
// buffered one.
int Order(uint32_t, char *[]) {
    QRV_DbgPrintBuf("buffered\n");
    QRV_DbgPrint("direct %s\n", "now");
    return 0;
}

void Usage(const char *name, uint32_t flag) {
    QRV_DbgPrint("%s <n> (%u)\n", name, flag);
}

// Leaves text in the buffer before reporting the error, so the test can see that the buffered part
// is sent first.
int BadArgs(uint32_t argc, char *[]) {
    QRV_DbgPrintBuf("partial\n");
    QRV_DbgShowUsageAndErrMsg("bad argc %u\n", argc);
    return 1;
}

// A process has one agent, which runs until the process ends: each case that initialises it, or needs
// it not initialised, runs its checks in a process of their own.
class AgentTest : public ::testing::Test {
  protected:
    // The agent finds its server through this global, so it is set to the fake server's ephemeral
    // port before any case calls Init.
    void SetUp() override {
        g_qrvAgentServerPort = server_.Port();
        qrvtest::ClearLog();
    }
    void Init() {
        ASSERT_EQ(QRV_DiagnoseAgentInit(static_cast<unsigned>(getpid()), "/usr/bin/my_service"), 0);
        // The agent sends its login again when the answer takes longer than its wait, as it can on a
        // busy host; the init returns once an answer came, so the server has counted one at least.
        ASSERT_GE(server_.Logins(), 1);
    }
    FakeServer server_;
};

TEST_F(AgentTest, InitLogsInOnceAndASecondInitChangesNothing) {
    own_process::InOwnProcess([&] {
        Init();
        // Well within the 3 s keep-alive period. The keep-alive follows every login the first init
        // sent, so the count is final once it came.
        EXPECT_TRUE(server_.KeepAliveWithin(2000)) << "the keep-alive thread sends at once";
        // Sampled after the first keep-alive, because a repeated login sent earlier could
        // otherwise still raise the count and look like the second init's doing.
        const int logins = server_.Logins();
        // A login waits for its answer, so one the second init sent would be counted when it returns.
        EXPECT_EQ(QRV_DiagnoseAgentInit(1, "other"), 0);
        EXPECT_EQ(server_.Logins(), logins);
    });
}

TEST_F(AgentTest, InitRefusesMissingArgumentsAndCanRunLater) {
    own_process::InOwnProcess([&] {
        // A refused init must not count as the one init of the process: after a zero pid and a
        // null name, the proper call still has to log in.
        EXPECT_EQ(QRV_DiagnoseAgentInit(0, "x"), 1);
        EXPECT_TRUE(qrvtest::LogContains("[ERR][Qrv agent init fail uiCurPid(0) pAppName("));
        EXPECT_EQ(QRV_DiagnoseAgentInit(5, nullptr), 1);
        Init();
    });
}

TEST_F(AgentTest, RegistrationNeedsAnInitialisedAgent) {
    // Init is left out on purpose. QRV_UnRegCmd returns nothing, so its refusal can be seen only
    // in the log.
    own_process::InOwnProcess([&] {
        QRV_CmdReg reg = Reg("abc", Nop, "d");
        EXPECT_EQ(QRV_RegCmd(&reg), 1);
        EXPECT_TRUE(qrvtest::LogContains("[ERR][Agent is not init cmd<abc> desc<d>.][QRV_RegCmd,"));
        QRV_UnRegCmd("abc");
        EXPECT_TRUE(qrvtest::LogContains("[ERR][Agent is not init cmd<abc>.][QRV_UnRegCmd,"));
        EXPECT_EQ(QRV_RegCmd(nullptr), 1);
    });
}

// One registration attempt and its expected result. An empty log means that the log is not checked
// for that row.
struct NameCase {
    std::string name;
    bool nullFn;
    int result;
    std::string log;
};

TEST_F(AgentTest, NameRules) {
    own_process::InOwnProcess([&] {
        Init();
        // Row order matters: "ab" is refused as a repeat only because "Ab" was registered just
        // before it. The rows also fix the limits: 2 to 19 characters pass and 1 or 20 do not, an
        // underscore is accepted, a hyphen or space is not.
        const std::vector<NameCase> cases = {
            {"Ab", false, 0, ""},
            {"ab", false, 1, "[ERR][RegCmd: ab fail, repeat register.]"},
            {"ls", false, 1, "[ERR][Cann't register diagnose pszCmd: ls.]"},
            {"HELP", false, 1, "[ERR][Cann't register diagnose pszCmd: help.]"},
            {"quit", false, 1, "[ERR][Cann't register diagnose pszCmd: quit.]"},
            {"exit", false, 1, "[ERR][Cann't register diagnose pszCmd: exit.]"},
            {"attach", false, 1, "[ERR][Cann't register diagnose pszCmd: attach.]"},
            {"a", false, 1, "[ERR][Invalid diagnose pszCmd: a.]"},
            {std::string(20, 'n'), false, 1, "[ERR][Invalid diagnose pszCmd: " + std::string(20, 'n') + ".]"},
            {std::string(19, 'n'), false, 0, ""},
            {"a-b", false, 1, "[ERR][Invalid diagnose pszCmd: a-b.]"},
            {"a b", false, 1, "[ERR][Invalid diagnose pszCmd: a b.]"},
            {"a_b9", false, 0, ""},
            {"nofn", true, 1, "[ERR][Invalid diagnose fnCmd: (nil).]"},
        };
        for (const auto &c : cases) {
            // Cleared for every row, so that a message from an earlier row cannot satisfy this
            // one.
            qrvtest::ClearLog();
            QRV_CmdReg reg = Reg(c.name, c.nullFn ? nullptr : Nop);
            EXPECT_EQ(QRV_RegCmd(&reg), c.result) << c.name;
            if (!c.log.empty()) {
                EXPECT_TRUE(qrvtest::LogContains(c.log)) << c.name << ": " << c.log;
            }
        }
    });
}

TEST_F(AgentTest, The257thRegistrationIsRefused) {
    own_process::InOwnProcess([&] {
        Init();
        // Names c0 to c255 fill all 256 entries, so the refusal of c256 comes from the table's
        // size and not from its name.
        for (int i = 0; i < 256; i++) {
            QRV_CmdReg reg = Reg("c" + std::to_string(i), Nop);
            ASSERT_EQ(QRV_RegCmd(&reg), 0) << i;
        }
        QRV_CmdReg reg = Reg("c256", Nop);
        EXPECT_EQ(QRV_RegCmd(&reg), 1);
        EXPECT_TRUE(
            qrvtest::LogContains("[ERR][RegCmd: c256 fail, max support cmd num: 256.][QRV_AgentRegCmd,"));
        // The upper-case spelling removes c17, so removal ignores case as registration does.
        QRV_UnRegCmd("C17");
        EXPECT_EQ(QRV_RegCmd(&reg), 0) << "a removed entry is free again";
    });
}

// A command function gets only its arguments, so Block and the test share state through globals.
// The mutex guards the two flags; the sequence counter gives each return a number. Nothing resets
// them, which suffices for one case in a process of its own.
std::mutex g_blockMutex;
std::condition_variable g_blockCv;
bool g_blockStarted = false;
bool g_blockRelease = false;
std::atomic<int> g_sequence{0};
std::atomic<int> g_blockReturnedAt{-1};

// Reports that it is running, then blocks until the test releases it. Its number is taken as the
// last step, so a removal that waits for the return must get a higher one.
int Block(uint32_t, char *[]) {
    std::unique_lock<std::mutex> lock(g_blockMutex);
    g_blockStarted = true;
    g_blockCv.notify_all();
    g_blockCv.wait(lock, [] { return g_blockRelease; });
    g_blockReturnedAt = g_sequence++;
    return 0;
}

TEST_F(AgentTest, UnregisterReturnsOnlyAfterTheRunningCommandReturned) {
    own_process::InOwnProcess([&] {
        Init();
        QRV_CmdReg reg = Reg("block", Block);
        ASSERT_EQ(QRV_RegCmd(&reg), 0);
        server_.SendCmd({"block"});
        {
            // The removal may start only once the command is running; before that there would be
            // nothing for it to wait for.
            std::unique_lock<std::mutex> lock(g_blockMutex);
            ASSERT_TRUE(g_blockCv.wait_for(lock, std::chrono::seconds(3), [] { return g_blockStarted; }));
        }
        std::atomic<int> unregReturnedAt{-1};
        std::thread remover([&] {
            QRV_UnRegCmd("BLOCK");
            unregReturnedAt = g_sequence++;
        });
        // Gives the remover time to enter QRV_UnRegCmd. Had it returned without waiting, it would
        // have stored a number by now in place of -1.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(unregReturnedAt.load(), -1) << "the removal waits for the running command";
        EXPECT_EQ(QRV_RegCmd(&reg), 1) << "a name being removed is a repeat";
        EXPECT_TRUE(qrvtest::LogContains("[ERR][RegCmd: block fail, repeat register.]"));
        {
            // The flag is changed under the mutex, so Block cannot miss the wake-up between
            // testing it and going to sleep.
            std::lock_guard<std::mutex> lock(g_blockMutex);
            g_blockRelease = true;
            g_blockCv.notify_all();
        }
        remover.join();
        EXPECT_EQ(g_blockReturnedAt.load(), 0);
        EXPECT_EQ(unregReturnedAt.load(), 1);
        // Takes the first command's done message off the queue. Left there, it would end the next
        // UntilDone before the answer to the second command.
        EXPECT_EQ(server_.UntilDone().size(), 1U);
        server_.SendCmd({"block"});
        auto out = server_.UntilDone();
        EXPECT_EQ(Texts(out), (std::vector<std::string>{"Error: command `block` not found.\n"}));
    });
}

TEST_F(AgentTest, BufferedOutputGoesOutInChunksThenCommandDone) {
    own_process::InOwnProcess([&] {
        Init();
        QRV_CmdReg reg = Reg("big", Big);
        ASSERT_EQ(QRV_RegCmd(&reg), 0);
        server_.SendCmd({"big"}, 0, 4321);
        auto out = server_.UntilDone();
        ASSERT_EQ(out.size(), 4U);
        EXPECT_EQ(out[0].msg.data.size(), 1023U);
        EXPECT_EQ(out[1].msg.data.size(), 1023U);
        EXPECT_EQ(out[2].msg.data.size(), 454U);
        for (const auto &r : out) {
            EXPECT_TRUE(r.crcOk);
            EXPECT_EQ(r.msg.clientid, 4321U);
            EXPECT_EQ(r.msg.agentid, static_cast<uint32_t>(getpid()));
            // Each datagram is a 24-byte header followed by its data, so the first is 24 + 1023 =
            // 1047 bytes and the command done, if it has no data, 24.
            EXPECT_EQ(r.wire.size(), 24U + r.msg.data.size());
        }
        EXPECT_EQ(out[0].msg.type, 2);
        EXPECT_EQ(out[0].msg.option, 1);
        EXPECT_EQ(out[3].msg.type, 1);
        EXPECT_EQ(out[3].msg.option, 2);
        EXPECT_EQ(out[0].msg.data.substr(0, 100), std::string(98, '0') + "0\n");
    });
}

TEST_F(AgentTest, DirectOutputFollowsWhatWasBuffered) {
    own_process::InOwnProcess([&] {
        Init();
        QRV_CmdReg reg = Reg("order", Order);
        ASSERT_EQ(QRV_RegCmd(&reg), 0);
        server_.SendCmd({"order"});
        // Two messages are expected, so the direct print sends the buffered text first and as a
        // datagram of its own.
        EXPECT_EQ(Texts(server_.UntilDone()), (std::vector<std::string>{"buffered\n", "direct now\n"}));
    });
}

TEST_F(AgentTest, UsageAndErrorMessage) {
    own_process::InOwnProcess([&] {
        Init();
        QRV_CmdReg reg = Reg("bad", BadArgs, "d", Usage);
        ASSERT_EQ(QRV_RegCmd(&reg), 0);
        server_.SendCmd({"bad", "1", "2"});
        // The count is 3 because argc includes the command name. The registered usage function is
        // called with flag 0 between the heading and the closing hint, and its output is a message
        // of its own.
        EXPECT_EQ(Texts(server_.UntilDone()),
                  (std::vector<std::string>{"partial\n", "bad argc 3\n", "\nUsage: ", "bad <n> (0)\n",
                                            "\nTry `bad ?` for more information.\n"}));
    });
}

TEST_F(AgentTest, UnknownCommandsHelpAndTheSecondRegistry) {
    own_process::InOwnProcess([&] {
        Init();
        QRV_CmdReg a = Reg("alpha", Nop, "first command");
        QRV_CmdReg b = Reg("beta", Nop, "second command");
        QRV_CmdReg c = Reg("gone", Nop, "removed");
        ASSERT_EQ(QRV_RegCmd(&a), 0);
        ASSERT_EQ(QRV_RegCmd(&c), 0);
        ASSERT_EQ(QRV_RegCmd(&b), 0);
        // "gone" was registered between the other two, so help has to list the commands on both
        // sides of it and leave it out.
        QRV_UnRegCmd("gone");

        server_.SendCmd({"x"});
        auto out = server_.UntilDone();
        ASSERT_EQ(out.size(), 2U);
        EXPECT_EQ(out[0].msg.Text(), "Error: command `x` not found.\n");

        server_.SendCmd({"help"});
        EXPECT_EQ(Texts(server_.UntilDone()),
                  (std::vector<std::string>{"<command>        <description>\n"
                                            " alpha            first command\n"
                                            " beta             second command\n"}));
        server_.SendCmd({"help", "alpha"});
        EXPECT_EQ(server_.UntilDone().size(), 1U) << "only command done";

        server_.SendCmd({"alpha"}, 1);  // option 1 names the second registry, which nothing fills
        EXPECT_EQ(Texts(server_.UntilDone()),
                  (std::vector<std::string>{"Error: command `alpha` not found.\n"}));

        // No words at all are sent here, and the client still has to get its command done, or it
        // would wait for one until its timeout.
        server_.SendCmd({}, 0);
        EXPECT_EQ(server_.UntilDone().size(), 1U) << "an empty command ends with command done";
    });
}

TEST_F(AgentTest, DatagramsFromOtherAddressesAreDropped) {
    own_process::InOwnProcess([&] {
        Init();
        QRV_CmdReg a = Reg("alpha", Nop);
        ASSERT_EQ(QRV_RegCmd(&a), 0);
        UdpPeer stranger;
        // The command is one the agent knows, sent to its real port, but from a socket other than
        // the server's. The same command from server_ succeeds below, which shows that the agent
        // was still listening.
        stranger.Send(Make(1, 0, 7, 0, Words({"alpha"})), server_.AgentPort());
        EXPECT_TRUE(server_.Quiet(400));
        server_.SendCmd({"alpha"});
        EXPECT_EQ(server_.UntilDone().size(), 1U);
    });
}

TEST_F(AgentTest, OutputOutsideACommandThreadIsRefused) {
    own_process::InOwnProcess([&] {
        Init();
        // The test's own thread runs no command, so there is no client to address. Each function
        // logs its refusal, and the final Quiet confirms that nothing was sent.
        EXPECT_EQ(QRV_DbgPrintBuf("text"), -1);
        EXPECT_TRUE(qrvtest::LogContains("[ERR][QRV_DbgPrintBuf: pCmdThrd is null.]"));
        QRV_DbgPrint("hello");
        EXPECT_TRUE(qrvtest::LogContains("[ERR][Invalid diagnose context: hello.][QRV_DbgPrint,"));
        QRV_DbgShowUsageAndErrMsg("oops");
        EXPECT_TRUE(
            qrvtest::LogContains("[ERR][Invalid diagnose context: oops.][QRV_DbgShowUsageAndErrMsg,"));
        EXPECT_EQ(QRV_AgentFlushBuf("x", 1), 1);
        EXPECT_TRUE(qrvtest::LogContains("[ERR][Diagnose is not in diagnose context.][QRV_AgentFlushBuf,"));
        EXPECT_EQ(QRV_AgentGetCurrentCmd(), nullptr);
        EXPECT_TRUE(server_.Quiet(100));
    });
}

// Needs neither the fixture nor a fake server, as the agent is not started. The missing init is
// reported here, where an initialised agent would complain about the context instead.
TEST(AgentNotInitTest, OutputBeforeInit) {
    own_process::InOwnProcess([&] {
        qrvtest::ClearLog();
        QRV_DbgPrint("x");
        EXPECT_TRUE(qrvtest::LogContains("[ERR][QRV_DbgPrint: Agent is not init.]"));
        QRV_DbgShowUsageAndErrMsg("x");
        EXPECT_TRUE(qrvtest::LogContains("[ERR][DBG_ShowUsageAndErrMsg: Agent is not init.]"));
    });
}

}  // namespace
