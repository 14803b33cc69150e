// The server's handlers driven in-process: a context of the test's own on an ephemeral
// port, one receive-and-handle step per datagram, and a clock the test moves.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "qrv_diag_server.h"
#include "qrv_test_support.h"

using qrvtest::Make;
using qrvtest::Msg;
using qrvtest::Received;
using qrvtest::Texts;
using qrvtest::UdpPeer;
using qrvtest::Words;

namespace {

// The time TestClock hands to the server, in milliseconds. It sits at file scope because TestClock
// takes no arguments, and SetUp sets it back to 5000000 so that no test inherits the time of the
// one before.
uint64_t g_nowMs = 0;

uint64_t TestClock() {
    return g_nowMs;
}

// There is no server thread: the server runs inside Step, on the test's own thread. A datagram
// therefore has to be sent before the handling step, and a reply is already on its way to the peer
// when Step returns. Each test gets a new context, so tables start empty and a test can name the
// exact entry it expects.
class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx_ = std::make_unique<QRV_ServerCtx>();
        ASSERT_EQ(QRV_ServerInit(ctx_.get(), 0), 0);
        // Set before the first datagram is handled, so the times the handlers store come from
        // g_nowMs and a test can pass ten seconds without waiting.
        ctx_->getMs = TestClock;
        g_nowMs = 5000000;
        sockaddr_in a{};
        socklen_t len = sizeof(a);
        // Port 0 was passed to the init call, so the port the kernel picked has to be read back
        // from the socket before a peer can send to it.
        getsockname(ctx_->fd, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Drops lines logged so far, so a LogContains check can be met only by what the test's own
        // steps logged.
        qrvtest::ClearLog();
    }
    void TearDown() override { close(ctx_->fd); }

    // One datagram from a peer, then one receive-and-handle step.
    void Step(const UdpPeer &from, const Msg &m) {
        from.Send(m, port_);
        // A failed ASSERT leaves Step, not the calling test, which runs on with the failure
        // recorded.
        ASSERT_EQ(QRV_ServerRecvOnce(ctx_.get()), 0);
    }
    // Returns the id from the answer, or 0 when none came. The attached AppId travels in the
    // login's agentid field. The checks are EXPECTs because ASSERT can't be used in a function
    // that returns a value.
    uint32_t LoginClient(const UdpPeer &c, uint32_t attached = 0) {
        Step(c, Make(0, 0, 0, attached));
        auto r = c.Recv(1000);
        EXPECT_TRUE(r);
        if (!r) {
            return 0;
        }
        EXPECT_EQ(r->msg.type, 0);
        EXPECT_EQ(r->msg.option, 4);
        return r->msg.clientid;
    }
    void LoginAgent(const UdpPeer &a, uint32_t appId, const std::string &name) {
        // The name is the whole payload, sent without a terminating zero.
        Step(a, Make(0, 1, 0, appId, name));
        auto r = a.Recv(1000);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->msg.type, 0);
        EXPECT_EQ(r->msg.option, 4);
    }
    // A command line; the answer up to its command done.
    std::vector<Received> Cmd(const UdpPeer &c, uint32_t clientid, const std::vector<std::string> &words) {
        // If the command done doesn't come within 1000 ms, the result is simply shorter, so tests
        // check the size before they index into it. A command that is passed on to an agent needs
        // Step instead, as the client then gets no command done from the server.
        Step(c, Make(1, 0, clientid, 0, Words(words)));
        return c.RecvUntilCmdDone(1000);
    }
    // Success is three messages: a text, the type 0 option 8 acknowledgement that carries the
    // AppId, and the command done. Other outcomes have another count, 2 for a malformed AppId and
    // 5 for an unknown one, and give 0xFFFFFFFF, which matches no AppId used here.
    uint32_t Attach(const UdpPeer &c, uint32_t clientid, uint32_t appId) {
        auto out = Cmd(c, clientid, {"attach", std::to_string(appId)});
        return out.size() == 3 && out[1].msg.option == 8 ? out[1].msg.agentid : 0xFFFFFFFFU;
    }
    // RecvUntilCmdDone stops on type and option alone; this also insists that the message carries
    // no payload.
    static bool IsCmdDone(const Received &r) {
        return r.msg.type == 1 && r.msg.option == 2 && r.msg.data.empty();
    }
    // Moving the clock changes no entry by itself, since the server acts only when it handles a
    // datagram. This keep-alive from a separate socket gives it one after the clock has moved,
    // without refreshing the client or agent under test.
    void KeepAliveSweep() {
        UdpPeer other;
        Step(other, Make(3, 0, 60000, 0));
    }

    std::unique_ptr<QRV_ServerCtx> ctx_;
    uint16_t port_ = 0;
};

// Client entries are taken from the end of the table, so the first client is in clients[9] and
// clients[8] stays unused. Other tests rely on this when they look at clients[9].
TEST_F(ServerTest, ClientLoginGetsItsPortAsIdInTheLastEntry) {
    UdpPeer c;
    Step(c, Make(0, 0, 0, 0));
    auto r = c.Recv(1000);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->crcOk);
    // 24 bytes is a bare header, so the answer has no payload.
    EXPECT_EQ(r->wire.size(), 24U);
    EXPECT_EQ(r->msg.type, 0);
    EXPECT_EQ(r->msg.option, 4);
    EXPECT_EQ(r->msg.clientid, c.Port());
    EXPECT_EQ(ctx_->clients[9].state, 1U);
    EXPECT_EQ(ctx_->clients[9].clientId, c.Port());
    EXPECT_EQ(ntohs(ctx_->clients[9].addr.sin_port), c.Port());
    EXPECT_EQ(ctx_->clients[8].state, 0U);
    EXPECT_TRUE(qrvtest::LogContains("[INFO][Client login success, clientId: " + std::to_string(c.Port()) +
                                     ".][QRV_ServerClientLogin,"));
}

// Ten logins fill the table from clients[9] down to clients[0]; the next one is refused with
// option 5 and id 0.
TEST_F(ServerTest, EleventhClientIsRefused) {
    // The peers stay alive in the vector because an id is the client's port: a closed socket's
    // port could be handed out again, and that login would reuse an entry instead of taking a new
    // one.
    std::vector<std::unique_ptr<UdpPeer>> peers;
    for (int i = 0; i < 10; i++) {
        peers.push_back(std::make_unique<UdpPeer>());
        EXPECT_EQ(LoginClient(*peers.back()), peers.back()->Port());
    }
    UdpPeer eleventh;
    Step(eleventh, Make(0, 0, 0, 0));
    auto r = eleventh.Recv(1000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->msg.type, 0);
    EXPECT_EQ(r->msg.option, 5);
    EXPECT_EQ(r->msg.clientid, 0U);
    EXPECT_TRUE(
        qrvtest::LogContains("[INFO][Client login fail, clientId: " + std::to_string(eleventh.Port())));
    // The tenth peer took the last free entry, and the refused login must not push it out.
    EXPECT_EQ(ctx_->clients[0].clientId, peers[9]->Port());
}

// A second login from the same address is matched to the entry it already has, so clients[8] stays
// unused while the attached AppId changes from 0 to 4321.
TEST_F(ServerTest, LoginFromThePortOfAnOnlineClientReusesItsEntry) {
    UdpPeer c;
    LoginClient(c, 0);
    EXPECT_EQ(LoginClient(c, 4321), c.Port());
    EXPECT_EQ(ctx_->clients[9].attachedAppId, 4321U) << "the attached AppId comes from the login message";
    EXPECT_EQ(ctx_->clients[8].state, 0U);
}

// Agent entries are taken from the front, unlike client entries, so the first agent is in
// agents[0].
TEST_F(ServerTest, AgentLoginTakesTheFirstEntryAndGetsItsMessageBack) {
    UdpPeer a;
    Step(a, Make(0, 1, 0, 100, "alpha"));
    auto r = a.Recv(1000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->msg.option, 4);
    EXPECT_EQ(r->msg.agentid, 100U);
    EXPECT_EQ(r->msg.data, "alpha");
    EXPECT_EQ(ctx_->agents[0].state, 1U);
    EXPECT_STREQ(ctx_->agents[0].name, "alpha");
    EXPECT_TRUE(
        qrvtest::LogContains("[ERR][Agent login success, AppId: 100, name: alpha][QRV_ServerAgentLogin,"));
    // A long name is kept to 31 characters.
    UdpPeer b;
    LoginAgent(b, 200, std::string(40, 'n'));
    // A string built from the name field reads up to the first zero byte, so this also shows that
    // the terminator sits at index 31.
    EXPECT_EQ(std::string(ctx_->agents[1].name), std::string(31, 'n'));
}

// While an agent is online, its AppId belongs to the address it logged in from. A refused login
// must leave the stored address and name as they were and take no second entry.
TEST_F(ServerTest, AgentLoginFromAnotherAddressIsRefused) {
    UdpPeer a, evil;
    LoginAgent(a, 100, "alpha");
    Step(evil, Make(0, 1, 0, 100, "evil"));
    auto r = evil.Recv(1000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->msg.option, 5);
    EXPECT_TRUE(
        qrvtest::LogContains("[ERR][Agent login fail, AppId: 100, name: evil][QRV_ServerAgentLogin,"));
    EXPECT_EQ(ntohs(ctx_->agents[0].addr.sin_port), a.Port());
    EXPECT_STREQ(ctx_->agents[0].name, "alpha");
    EXPECT_EQ(ctx_->agents[1].state, 0U);
    // The same agent logging in again from its address is accepted in its entry.
    LoginAgent(a, 100, "alpha2");
    EXPECT_STREQ(ctx_->agents[0].name, "alpha2");
    EXPECT_EQ(ctx_->agents[1].state, 0U);
}

// Keep-alives fill the 256 entries because they register an unknown agent without an answer, so no
// replies pile up at the peer. One socket can stand for all of them, since agents are told apart
// by AppId.
TEST_F(ServerTest, AgentLoginWithAFullTableIsRefused) {
    UdpPeer many, late;
    for (uint32_t id = 1; id <= 256; id++) {
        many.Send(Make(3, 1, 0, id, "a" + std::to_string(id)), port_);
        // Each datagram is handled before the next is sent, so the server's receive buffer holds
        // one at a time and none is lost.
        ASSERT_EQ(QRV_ServerRecvOnce(ctx_.get()), 0);
    }
    EXPECT_EQ(ctx_->agents[255].appId, 256U);
    EXPECT_EQ(ctx_->agents[255].state, 1U);
    Step(late, Make(0, 1, 0, 1000, "late"));
    auto r = late.Recv(1000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->msg.option, 5);
    EXPECT_TRUE(
        qrvtest::LogContains("[ERR][Agent login fail, AppId: 1000, name: late][QRV_ServerAgentLogin,"));
    // Silence frees the entries: the first one that is not online is taken again.
    g_nowMs += 10001;
    Step(late, Make(0, 1, 0, 1000, "late"));
    r = late.Recv(1000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->msg.option, 4);
    // The 256 agents were all last heard at 5000000, so at 5010001 each has been silent for 10001
    // ms, and the search from the front ends at entry 0.
    EXPECT_EQ(ctx_->agents[0].appId, 1000U);
}

// Alpha is last heard at 5000000 and beta at 5006000. At the sweep, at 5011000, alpha has been
// silent for 11000 ms and is dropped, while beta, at 5000 ms, stays in the list.
TEST_F(ServerTest, LsListsOnlyOnlineAgents) {
    UdpPeer a, b, c;
    LoginAgent(a, 100, "alpha");
    g_nowMs += 6000;
    LoginAgent(b, 200, "beta");
    g_nowMs += 5000;  // alpha silent for 11000 ms
    KeepAliveSweep();
    uint32_t id = LoginClient(c);
    auto out = Cmd(c, id, {"ls"});
    // A heading, one row and the command done. Texts leaves the last one out, as it isn't of type
    // 2.
    ASSERT_EQ(out.size(), 3U);
    EXPECT_EQ(Texts(out), (std::vector<std::string>{"<AppId>        <State>            <AppName>\n",
                                                    " 200              1                beta\n"}));
    EXPECT_EQ(out[0].msg.option, 2);
    EXPECT_EQ(out[0].msg.clientid, id);
    EXPECT_EQ(out[0].msg.agentid, 0U);
    EXPECT_TRUE(IsCmdDone(out[2]));
    EXPECT_EQ(out[2].msg.clientid, id);
}

TEST_F(ServerTest, AttachDetachAndRefusals) {
    UdpPeer a, c;
    LoginAgent(a, 100, "alpha");
    uint32_t id = LoginClient(c);

    auto out = Cmd(c, id, {"ATTACH", "100"});
    ASSERT_EQ(out.size(), 3U);
    EXPECT_EQ(out[0].msg.Text(), "Attach AppId<100> success\n");
    EXPECT_EQ(out[1].msg.type, 0);
    EXPECT_EQ(out[1].msg.option, 8);
    EXPECT_EQ(out[1].msg.agentid, 100U);
    EXPECT_EQ(out[1].msg.data, Words({"attach", "100"}))
        << "the command message itself, first word lower-cased";
    EXPECT_TRUE(IsCmdDone(out[2]));
    EXPECT_EQ(ctx_->clients[9].attachedAppId, 100U);

    // AppId 0 detaches. It is acknowledged with option 8 like an attach, but with agentid 0.
    out = Cmd(c, id, {"attach", "0"});
    ASSERT_EQ(out.size(), 3U);
    EXPECT_EQ(out[0].msg.Text(), "Detach success\n");
    EXPECT_EQ(out[1].msg.option, 8);
    EXPECT_EQ(out[1].msg.agentid, 0U);
    EXPECT_EQ(ctx_->clients[9].attachedAppId, 0U);

    // The whole word has to be a number; leading digits are not enough.
    out = Cmd(c, id, {"attach", "1x"});
    ASSERT_EQ(out.size(), 2U);
    EXPECT_EQ(out[0].msg.Text(), "Invalid AppId.\n");
    EXPECT_TRUE(IsCmdDone(out[1]));

    out = Cmd(c, id, {"attach", "2147483648"});  // negative as a 32-bit signed value
    ASSERT_EQ(out.size(), 2U);
    EXPECT_EQ(out[0].msg.Text(), "Invalid AppId.\n");

    out = Cmd(c, id, {"attach"});
    ASSERT_EQ(out.size(), 2U);
    EXPECT_EQ(out[0].msg.Text(), "Invalid Arg number,you can only input two args.\n");

    // 999 is well formed but names no agent, so the answer differs from that for a malformed
    // AppId: three texts, a type 0 option 9 message and the command done, five in all.
    out = Cmd(c, id, {"attach", "999"});
    ASSERT_EQ(out.size(), 5U);
    EXPECT_EQ(Texts(out),
              (std::vector<std::string>{"Error attach: beyond domanial argument.\n", "Usage: attach AppId.\n",
                                        "Try `ls` to find available AppId.\n"}));
    EXPECT_EQ(out[3].msg.type, 0);
    EXPECT_EQ(out[3].msg.option, 9);
    EXPECT_TRUE(IsCmdDone(out[4]));

    UdpPeer stranger;
    // The refusal goes to the address the command came from, though no client is known there.
    out = Cmd(stranger, 777, {"attach", "100"});
    ASSERT_EQ(out.size(), 2U);
    EXPECT_EQ(out[0].msg.Text(), "Invalid client Id<777>, please login again.\n");
}

// The same word takes two paths: without an attachment the server answers with its own list, and
// with one it passes the command to the agent and sends the client nothing itself.
TEST_F(ServerTest, HelpIsAnsweredByTheServerOnlyWhenNotAttached) {
    UdpPeer a, c;
    LoginAgent(a, 100, "alpha");
    uint32_t id = LoginClient(c);
    auto out = Cmd(c, id, {"help"});
    ASSERT_EQ(out.size(), 5U);
    EXPECT_EQ(Texts(out), (std::vector<std::string>{"<command>        <description>\n",
                                                    " ls               list Id of registed App\n",
                                                    " attach           attach to a running AppId\n",
                                                    " help             show help information\n"}));
    EXPECT_TRUE(IsCmdDone(out[4]));

    ASSERT_EQ(Attach(c, id, 100), 100U);
    // Step rather than Cmd, because no command done follows and Cmd would wait out its whole
    // timeout.
    Step(c, Make(1, 0, id, 0, Words({"HELP"})));
    auto fwd = a.Recv(1000);
    ASSERT_TRUE(fwd);
    EXPECT_EQ(fwd->msg.type, 1);
    EXPECT_EQ(fwd->msg.data, Words({"help"}));
    EXPECT_EQ(fwd->msg.agentid, 100U);
    EXPECT_EQ(fwd->msg.clientid, id);
    // The server has finished with the datagram when Step returns, so a short wait is enough to
    // show that no answer was sent.
    EXPECT_FALSE(c.Recv(50)) << "the agent answers, not the server";

    UdpPeer stranger;
    out = Cmd(stranger, 777, {"help"});
    ASSERT_EQ(out.size(), 2U);
    // This text has no full stop before the newline, unlike the refusals of attach and stat. The
    // strings are compared whole, so the difference matters.
    EXPECT_EQ(out[0].msg.Text(), "Invalid client Id<777>, please login again\n");
}

TEST_F(ServerTest, CommandWhileNotAttached) {
    UdpPeer c;
    uint32_t id = LoginClient(c);
    auto out = Cmd(c, id, {"stat"});
    ASSERT_EQ(out.size(), 2U);
    EXPECT_EQ(out[0].msg.Text(), "Please exec `attach <AppId>` first.\n");
    EXPECT_TRUE(IsCmdDone(out[1]));

    // Attached to an agent that has gone offline.
    UdpPeer a;
    LoginAgent(a, 100, "alpha");
    ASSERT_EQ(Attach(c, id, 100), 100U);
    Step(a, Make(0, 3, 0, 100));
    // Takes the logout answer off the agent's socket and shows that the logout was handled before
    // the next command.
    ASSERT_TRUE(a.Recv(1000));
    out = Cmd(c, id, {"stat"});
    ASSERT_EQ(out.size(), 2U);
    // The agent's logout leaves the client's attachment in place, so the message can still name
    // AppId 100.
    EXPECT_EQ(out[0].msg.Text(),
              "Can't find attached AppId<100>. make sure the agent is alive, and try again.\n");
}

TEST_F(ServerTest, ClientGoesOfflineAfterMoreThan10000ms) {
    UdpPeer c;
    uint32_t id = LoginClient(c);
    g_nowMs += 10000;
    KeepAliveSweep();
    auto out = Cmd(c, id, {"stat"});
    ASSERT_EQ(out.size(), 2U);
    EXPECT_EQ(out[0].msg.Text(), "Please exec `attach <AppId>` first.\n")
        << "10000 ms is not more than 10000";
    // The clock goes from 5010000 to 5020001. That is more than 10000 ms even counted from the
    // stat command above, so the result doesn't depend on whether a command counts as a sign of
    // life.
    g_nowMs += 10001;
    KeepAliveSweep();
    // State 2 marks an entry that was online and no longer is, by silence or by logout; an entry
    // not yet used has state 0.
    EXPECT_EQ(ctx_->clients[9].state, 2U);
    out = Cmd(c, id, {"stat"});
    ASSERT_EQ(out.size(), 2U);
    EXPECT_EQ(out[0].msg.Text(), "Invalid client Id<" + std::to_string(id) + ">, please login again.\n");
    EXPECT_TRUE(IsCmdDone(out[1]));
}

// At the sweep 18000 ms have passed since the login but 9000 since the keep-alive, so the client
// stays online only if the keep-alive moved its last-seen time.
TEST_F(ServerTest, KeepAliveKeepsAClientOnline) {
    UdpPeer c;
    uint32_t id = LoginClient(c);
    g_nowMs += 9000;
    Step(c, Make(3, 0, id, 0));
    EXPECT_FALSE(c.Recv(50)) << "a keep-alive is not answered";
    g_nowMs += 9000;
    KeepAliveSweep();
    EXPECT_EQ(ctx_->clients[9].state, 1U);
}

TEST_F(ServerTest, RelaysInBothDirections) {
    UdpPeer a, c;
    LoginAgent(a, 100, "alpha");
    uint32_t id = LoginClient(c);
    ASSERT_EQ(Attach(c, id, 100), 100U);

    // The client sends agentid 0 and the server fills in the attached AppId. Only the first word
    // is lower-cased; the arguments keep their case.
    Step(c, Make(1, 1, id, 0, Words({"RUN", "Arg", "B"})));
    auto fwd = a.Recv(1000);
    ASSERT_TRUE(fwd);
    EXPECT_TRUE(fwd->crcOk);
    EXPECT_EQ(fwd->msg.type, 1);
    EXPECT_EQ(fwd->msg.option, 1);
    EXPECT_EQ(fwd->msg.clientid, id);
    EXPECT_EQ(fwd->msg.agentid, 100U);
    EXPECT_EQ(fwd->msg.data, Words({"run", "Arg", "B"}));
    EXPECT_FALSE(c.Recv(50));

    Msg out = Make(2, 1, id, 100, "output text");
    Step(a, out);
    auto got = c.Recv(1000);
    ASSERT_TRUE(got);
    // Comparing the raw bytes covers the header and checksum too, which a comparison of the
    // payload would miss.
    EXPECT_EQ(got->wire, out.Encode()) << "relayed unchanged";

    Step(a, Make(1, 2, id, 100));
    got = c.Recv(1000);
    ASSERT_TRUE(got);
    EXPECT_TRUE(IsCmdDone(*got));
    EXPECT_EQ(got->msg.agentid, 100U);

    // Type 4 goes both ways: option 0 carries the client's reply to its agent, option 1 the
    // agent's question to the client.
    Step(c, Make(4, 0, id, 0, "yes"));
    fwd = a.Recv(1000);
    ASSERT_TRUE(fwd);
    EXPECT_EQ(fwd->msg.type, 4);
    EXPECT_EQ(fwd->msg.option, 0);
    EXPECT_EQ(fwd->msg.agentid, 100U);
    EXPECT_EQ(fwd->msg.data, "yes");

    Step(a, Make(4, 1, id, 100, "continue?"));
    got = c.Recv(1000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->msg.type, 4);
    EXPECT_EQ(got->msg.data, "continue?");
}

// Beta is online and names a real client, but that client is attached to alpha, so its output must
// not get through. The log line is the only trace of the drop.
TEST_F(ServerTest, OutputForAClientAttachedElsewhereIsDropped) {
    UdpPeer a, b, c;
    LoginAgent(a, 100, "alpha");
    LoginAgent(b, 200, "beta");
    uint32_t id = LoginClient(c);
    ASSERT_EQ(Attach(c, id, 100), 100U);
    Step(b, Make(2, 1, id, 200, "not yours"));
    EXPECT_FALSE(c.Recv(50));
    EXPECT_TRUE(qrvtest::LogContains(
        "[ERR][Id: 200 is not equal to attached AppId: 100.][QRV_ServerTransAgentToClient,"));
    Step(b, Make(2, 1, 4444, 200, "nobody"));
    EXPECT_TRUE(qrvtest::LogContains("[ERR][Client Id: 4444 not find.]"));
}

// An id counts only together with the address it was registered from. Here a third socket uses a
// valid client id and a valid AppId, and neither the real client nor the agent may notice.
TEST_F(ServerTest, SpoofedAddressesAreTreatedAsUnknown) {
    UdpPeer a, c, spoofer;
    LoginAgent(a, 100, "alpha");
    uint32_t id = LoginClient(c);
    ASSERT_EQ(Attach(c, id, 100), 100U);

    auto out = Cmd(spoofer, id, {"stat"});
    ASSERT_EQ(out.size(), 2U);
    EXPECT_EQ(out[0].msg.Text(), "Invalid client Id<" + std::to_string(id) + ">, please login again.\n");
    EXPECT_TRUE(IsCmdDone(out[1]));
    EXPECT_FALSE(a.Recv(50)) << "nothing reaches the agent";
    EXPECT_FALSE(c.Recv(10));

    // Output that names agent 100 from another address is dropped.
    Step(spoofer, Make(2, 1, id, 100, "fake"));
    EXPECT_FALSE(c.Recv(50));
    // A client keep-alive naming the online client from elsewhere neither refreshes nor registers.
    uint64_t seen = ctx_->clients[9].lastMs;
    // Without this step a refresh would store the same time again, and the check on lastMs could
    // not tell it from no refresh.
    g_nowMs += 100;
    Step(spoofer, Make(3, 0, id, 0));
    EXPECT_EQ(ctx_->clients[9].lastMs, seen);
    EXPECT_EQ(ctx_->clients[8].state, 0U);
    // Logout from elsewhere leaves the client online (the answer still goes out).
    Step(spoofer, Make(0, 2, id, 0));
    auto r = spoofer.Recv(1000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->msg.option, 7);
    EXPECT_EQ(ctx_->clients[9].state, 1U);
}

TEST_F(ServerTest, KeepAliveRegistersUnknownClientsAndAgents) {
    UdpPeer a, c;
    Step(a, Make(3, 1, 0, 300, "gamma"));
    EXPECT_FALSE(a.Recv(50));
    EXPECT_EQ(ctx_->agents[0].state, 1U);
    EXPECT_STREQ(ctx_->agents[0].name, "gamma");

    // The id comes from the message here, not from the port as at login, and the agentid field
    // sets the attachment. That is why the stat below reaches the agent with no login or attach
    // before it.
    Step(c, Make(3, 0, 4242, 300));
    EXPECT_FALSE(c.Recv(50));
    EXPECT_EQ(ctx_->clients[9].clientId, 4242U);
    EXPECT_EQ(ctx_->clients[9].attachedAppId, 300U);

    Step(c, Make(1, 0, 4242, 0, Words({"stat"})));
    auto fwd = a.Recv(1000);
    ASSERT_TRUE(fwd);
    EXPECT_EQ(fwd->msg.data, Words({"stat"}));
    EXPECT_EQ(fwd->msg.clientid, 4242U);
}

TEST_F(ServerTest, LogoutsAreAlwaysAnswered) {
    UdpPeer a, c;
    LoginAgent(a, 100, "alpha");
    uint32_t id = LoginClient(c, 100);
    Step(c, Make(0, 2, id, 0));
    auto r = c.Recv(1000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->msg.type, 0);
    EXPECT_EQ(r->msg.option, 7);
    EXPECT_EQ(ctx_->clients[9].state, 2U);
    // Logout also clears the attachment that came with the login.
    EXPECT_EQ(ctx_->clients[9].attachedAppId, 0U);
    EXPECT_TRUE(qrvtest::LogContains("[INFO][Client logout success, clientId: " + std::to_string(id) + ".]"));

    Step(a, Make(0, 3, 0, 100));
    r = a.Recv(1000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->msg.option, 7);
    EXPECT_EQ(ctx_->agents[0].state, 2U);
    EXPECT_TRUE(
        qrvtest::LogContains("[ERR][Agent logout success, AppId: 100, name: alpha.][QRV_ServerAgentLogout,"));
    // The agent is no longer online, yet it still gets its answer; with no entry to take a name
    // from, the log shows NULL.
    Step(a, Make(0, 3, 0, 100));
    ASSERT_TRUE(a.Recv(1000));
    EXPECT_TRUE(qrvtest::LogContains("[ERR][Agent logout success, AppId: 100, name: NULL.]"));
}

TEST_F(ServerTest, WrongOptionsAndTypes) {
    UdpPeer c;
    uint32_t id = LoginClient(c);
    Step(c, Make(2, 0, id, 0, "dropped"));
    Step(c, Make(2, 3, id, 0, "x"));
    EXPECT_TRUE(qrvtest::LogContains("[ERR][MsgOption(3) is wrong.][QRV_ServerHandleMsgData,"));
    Step(c, Make(1, 7, id, 0));
    EXPECT_TRUE(qrvtest::LogContains("[ERR][MsgOption(7) is wrong.][QRV_ServerHandleMsgCmd,"));
    Step(c, Make(4, 2, id, 0));
    EXPECT_TRUE(qrvtest::LogContains("[ERR][MsgOption(2) is wrong.][QRV_ServerHandleMsgPrompt,"));
    Step(c, Make(5, 0, id, 0));
    Step(c, Make(0, 6, id, 0));
    // One check at the end covers the steps above, since an answer to any of them would be waiting
    // in this socket.
    EXPECT_FALSE(c.Recv(50)) << "nothing is answered";
}

TEST_F(ServerTest, TooManyWordsAnswerOnlyCommandDone) {
    UdpPeer c;
    uint32_t id = LoginClient(c);
    // 128 one-letter words make a payload of 256 bytes, each word with its zero byte. No text
    // explains the refusal, so the command done is the sole message.
    std::vector<std::string> words(128, "w");
    auto out = Cmd(c, id, words);
    ASSERT_EQ(out.size(), 1U);
    EXPECT_TRUE(IsCmdDone(out[0]));
    out = Cmd(c, id, {});
    ASSERT_EQ(out.size(), 1U) << "an empty command";
    EXPECT_TRUE(IsCmdDone(out[0]));
}

TEST_F(ServerTest, HandleDatagramValidatesFirst) {
    sockaddr_in from;
    QRV_InitSocketAddr(&from, 1);
    Msg bad = Make(0, 0);
    // A set crc is sent as it is instead of the computed one, so the checksum is the one thing
    // wrong with this message.
    bad.crc = 1;
    auto w = bad.Encode();
    EXPECT_EQ(QRV_ServerHandleDatagram(ctx_.get(), w.data(), w.size(), &from), 1);
    EXPECT_EQ(ctx_->clients[9].state, 0U);
    // The same call with a correct checksum returns 0 and registers client 9, which shows that the
    // 1 above came from validation.
    w = Make(3, 0, 9, 0).Encode();
    EXPECT_EQ(QRV_ServerHandleDatagram(ctx_.get(), w.data(), w.size(), &from), 0);
    EXPECT_EQ(ctx_->clients[9].clientId, 9U);
    // 10 bytes can't hold the 24-byte header, so the length has to be checked before any field is
    // read.
    EXPECT_EQ(QRV_ServerHandleDatagram(ctx_.get(), w.data(), 10, &from), 1);
}

}  // namespace
