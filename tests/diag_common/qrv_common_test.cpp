// Common layer of the diagnose channel: wire format, CRC-32C, receive rules, sending,
// login and logout, the splitter, dispatch and logging.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "qrv_diag_common.h"
#include "qrv_test_support.h"

using qrvtest::Make;
using qrvtest::Msg;
using qrvtest::UdpPeer;

namespace {

// Drives the message layer over real UDP sockets on the loopback address. The code under test gets
// a socket on port 0, so the kernel picks a free port that must be read back before the peer can
// send to it. The peer plays the other side and can also send broken datagrams. Results are
// checked through return codes, message fields and exact text in a captured log, which tests empty
// before they rely on it. Word splitting, dispatch, logging and time are tested without a socket.
uint16_t PortOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

// A socket of the code under test (QRV_InitSocket on an ephemeral port) and a test peer.
class RecvTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QRV_InitSocket(&fd_, 0), 0);
        port_ = PortOf(fd_);
        qrvtest::ClearLog();
        // The filler makes a field or terminator that the receive fails to write show up, where
        // zeroed memory would hide it.
        std::memset(&msg_, 0xAA, sizeof(msg_));
    }
    void TearDown() override { close(fd_); }

    int Recv(int logFlag = 0) { return QRV_RecvSocket(fd_, &sender_, &msg_, logFlag); }

    int fd_ = -1;
    uint16_t port_ = 0;
    UdpPeer peer_;
    QRV_Msg msg_;
    sockaddr_in sender_{};
};

TEST(Crc32cTest, CheckValueAndContinuation) {
    const char *check = "123456789";
    EXPECT_EQ(QRV_CreateCrc32(check, 9), 0xE3069283U);
    // The test's own bitwise CRC must give the same value, so that two separate implementations
    // confirm each other.
    EXPECT_EQ(qrvtest::Crc32cBitwise(reinterpret_cast<const uint8_t *>(check), 9), 0xE3069283U);
    // The update has no pre- or post-inversion; the standard value is ~update(~0).
    EXPECT_EQ(~QRV_Crc32cContinueSoft(0xFFFFFFFFU, check, 9), 0xE3069283U);
    // The raw state after 4 bytes is the start value for the other 5. Inverting it between the
    // parts would give a wrong result.
    uint32_t part = QRV_Crc32cContinue(0xFFFFFFFFU, check, 4);
    EXPECT_EQ(~QRV_Crc32cContinue(part, check + 4, 5), 0xE3069283U);
    // A null pointer returns the state unchanged even with a length of 9, and so does a length of
    // 0.
    EXPECT_EQ(QRV_Crc32cContinue(0x12345678U, nullptr, 9), 0x12345678U);
    EXPECT_EQ(QRV_Crc32cContinue(0x12345678U, check, 0), 0x12345678U);
    // Table spot values: one step from 0 over byte b gives table[b].
    const uint8_t b1 = 1, b128 = 128, b255 = 255;
    EXPECT_EQ(QRV_Crc32cContinueSoft(0, &b1, 1), 0xF26B8303U);
    EXPECT_EQ(QRV_Crc32cContinueSoft(0, &b128, 1), 0x82F63B78U);
    EXPECT_EQ(QRV_Crc32cContinueSoft(0, &b255, 1), 0xAD7D5351U);
}

TEST(MsgHeadTest, DefaultsAndLittleEndianLayout) {
    QRV_MsgHead head;
    // A filler other than 0 tells a field that was set to 0 from one that was left alone.
    std::memset(&head, 0x5A, sizeof(head));
    QRV_InitMsgHead(&head);
    EXPECT_EQ(head.msgType, 5);
    EXPECT_EQ(head.msgOption, 0);
    EXPECT_EQ(head.version, 1);
    EXPECT_EQ(head.unused, 0x5A) << "unused is not assigned";
    EXPECT_EQ(head.dataLen, 0);
    EXPECT_EQ(head.headLen, 24);
    EXPECT_EQ(head.clientid, 0U);
    EXPECT_EQ(head.agentid, 0U);
    EXPECT_EQ(head.magic, 0x46576798U);
    EXPECT_EQ(head.crc32, 0U);

    // The bytes within each wider value differ, so a wrong byte order changes the result: 0x0304
    // must go out as 04 03.
    head = QRV_MsgHead{1, 2, 1, 7, 0x0304, 24, 0x0A0B0C0D, 0x11223344, 0x46576798U, 0xCAFEBABE};
    uint8_t wire[24];
    QRV_MsgHeadPack(&head, wire);
    const uint8_t expect[24] = {1,    2,    1,    7,    0x04, 0x03, 24,   0,    0x0D, 0x0C, 0x0B, 0x0A,
                                0x44, 0x33, 0x22, 0x11, 0x98, 0x67, 0x57, 0x46, 0xBE, 0xBA, 0xFE, 0xCA};
    EXPECT_EQ(0, std::memcmp(wire, expect, 24));
    QRV_MsgHead back;
    QRV_MsgHeadUnpack(wire, &back);
    // Comparing raw memory works because the fields fill the 24 bytes without padding: four of 1
    // byte, two of 2 and four of 4.
    EXPECT_EQ(0, std::memcmp(&back, &head, sizeof(head)));
}

TEST_F(RecvTest, HeaderOnlyMessageIsAcceptedWithEmptyText) {
    Msg m = Make(3, 1, 77, 88);
    peer_.Send(m, port_);
    ASSERT_EQ(Recv(), 0);
    EXPECT_EQ(msg_.head.msgType, 3);
    EXPECT_EQ(msg_.head.msgOption, 1);
    EXPECT_EQ(msg_.head.clientid, 77U);
    EXPECT_EQ(msg_.head.agentid, 88U);
    EXPECT_EQ(msg_.head.dataLen, 0);
    EXPECT_EQ(msg_.head.crc32, 0U) << "the CRC field stays 0 in the buffer";
    // The buffer was filled with 0xAA, so this NUL was written by the receive although no data
    // arrived.
    EXPECT_EQ(msg_.data[0], '\0');
    EXPECT_EQ(ntohs(sender_.sin_port), peer_.Port());
    EXPECT_EQ(sender_.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
}

// One malformed datagram: a label for the test name, a function that builds the bytes, and the log
// text expected when it is skipped.
struct SkipCase {
    const char *name;
    std::vector<uint8_t> (*make)();
    const char *log;
};

std::vector<uint8_t> Short23() {
    auto w = Make(1, 0).Encode();
    // One byte less than the 24-byte header, the largest datagram that is still too short.
    w.resize(23);
    return w;
}

std::vector<uint8_t> BadMagic() {
    Msg m = Make(1, 0, 0, 0, "ls");
    // Off by one from the right magic. Encode still runs afterwards, so the rest of the datagram
    // is well formed.
    m.magic = 0x46576799U;
    return m.Encode();
}

std::vector<uint8_t> ShortData() {
    Msg m = Make(1, 0, 0, 0, "abcd");
    m.dataLen = 5;  // one byte more than sent
    return m.Encode();
}

// Adds a parameter to the RecvTest fixture, which keeps its socket, peer and Recv for these cases.
class RecvSkipTest : public RecvTest, public ::testing::WithParamInterface<SkipCase> {};

// A malformed datagram only uses up an attempt: the receive goes on and takes the next one.
TEST_P(RecvSkipTest, SkipsAndKeepsWaiting) {
    // Both datagrams are sent before the single Recv, so that one call has to pass over the first
    // and return the second.
    peer_.SendRaw(GetParam().make(), port_);
    peer_.Send(Make(1, 0, 5, 6, qrvtest::Words({"next"})), port_);
    ASSERT_EQ(Recv(), 0);
    EXPECT_STREQ(msg_.data, "next");
    EXPECT_EQ(msg_.head.clientid, 5U);
    EXPECT_TRUE(qrvtest::LogContains(GetParam().log)) << GetParam().log;
}

// The logged sizes follow from the 24-byte header. BadMagic carries 2 bytes of data, so 26 arrive.
// ShortData announces 5 but carries 4, so 28 arrive where 29 are needed.
INSTANTIATE_TEST_SUITE_P(
    Malformed, RecvSkipTest,
    ::testing::Values(
        SkipCase{"Short23", Short23, "[ERR][Diagnose socket recvfrom fail recvLen<23> errno<"},
        SkipCase{"BadMagic", BadMagic,
                 "[ERR][Diagnose socket recvfrom fail magic<0x46576799> dataLen<2> recvLen<26>.]"},
        SkipCase{"ShortData", ShortData,
                 "[ERR][Diagnose socket recvfrom fail magic<0x46576798> dataLen<5> recvLen<28>.]"}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(RecvTest, BytesBeyondDataLenAreIgnored) {
    Msg m = Make(2, 1, 1, 2, "abc");
    auto w = m.Encode();
    // The CRC was computed before these two bytes were added, and the message still passes, so
    // they are not part of the check. The 'X' lands where the terminator belongs and must not show
    // in the text.
    w.push_back('X');
    w.push_back('Y');
    peer_.SendRaw(w, port_);
    ASSERT_EQ(Recv(), 0);
    EXPECT_EQ(msg_.head.dataLen, 3);
    EXPECT_STREQ(msg_.data, "abc");
}

TEST_F(RecvTest, FullDataWithoutFinalNulFailsTheCrc) {
    // At the full 1024 bytes the one at index 1023 decides: an 'x' there fails the CRC, while a
    // NUL there passes in the next test.
    Msg m = Make(2, 1, 1, 2, std::string(1024, 'x'));
    peer_.Send(m, port_);
    peer_.Send(Make(2, 1, 1, 2, "later"), port_);
    EXPECT_EQ(Recv(), 1);
    EXPECT_TRUE(qrvtest::LogContains("[ERR][Diagnose recv msg check crc fail, checkCrc("));
    EXPECT_TRUE(qrvtest::LogContains(
        "[INFO][Diagnose msg head print: unused(0),dataLen(1024),headLen(24).][QRV_PrintMsgHead,"));
    // The CRC failure ended the call: the next message is still queued.
    ASSERT_EQ(Recv(), 0);
    EXPECT_STREQ(msg_.data, "later");
}

TEST_F(RecvTest, FullDataWithFinalNulPasses) {
    std::string text(1023, 'y');
    // The explicit count of 1 is needed, because a string built from "\0" alone would be empty.
    Msg m = Make(2, 1, 1, 2, text + std::string(1, '\0'));
    ASSERT_EQ(m.Encode().size(), 24U + 1024U);
    peer_.Send(m, port_);
    ASSERT_EQ(Recv(), 0);
    EXPECT_EQ(msg_.head.dataLen, 1024);
    EXPECT_EQ(std::strlen(msg_.data), 1023U);
}

TEST_F(RecvTest, DataLen1023IsTerminatedInTheLastByte) {
    // The longest text that can come without its own NUL: 1023 characters plus the terminator fill
    // 1024 bytes.
    Msg m = Make(2, 1, 1, 2, std::string(1023, 'z'));
    peer_.Send(m, port_);
    ASSERT_EQ(Recv(), 0);
    EXPECT_EQ(std::strlen(msg_.data), 1023U);
}

TEST_F(RecvTest, BadCrcEndsTheReceiveAtOnce) {
    Msg bad = Make(1, 0, 3, 0, qrvtest::Words({"ls"}));
    // A CRC set by hand is sent as it is. The log shows it in decimal, 0x12345678 being 305419896.
    bad.crc = 0x12345678U;
    peer_.Send(bad, port_);
    peer_.Send(Make(1, 0, 4, 0, qrvtest::Words({"good"})), port_);
    // Unlike a bad magic or length, a wrong CRC does not move on to the next datagram within the
    // same call.
    EXPECT_EQ(Recv(), 1);
    EXPECT_TRUE(qrvtest::LogContains("originCrc(305419896).][QRV_ParseRecvMsg,"));
    EXPECT_TRUE(qrvtest::LogContains(
        "[INFO][Diagnose msg head print: clientid(3),agentid(0),magic(1180133272),crc32(0).]"));
    ASSERT_EQ(Recv(), 0);
    EXPECT_STREQ(msg_.data, "good");
}

TEST_F(RecvTest, IdleCallReturnsAfterItsAttemptBudget) {
    // The steady clock does not jump when the system time is changed, so the measured span stays
    // valid.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Recv(1), 1);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(ms, 200);  // 100 time-outs of 1 ms and a pause of 100 ms
    EXPECT_LT(ms, 2000);
    EXPECT_TRUE(
        qrvtest::LogContains("[ERR][Diagnose socket recvfrom failCnt<100> errno<11>.][QRV_PrintErrInfo,"));
    qrvtest::ClearLog();
    // With logFlag 0 the same idle result leaves no log line, so a caller can poll without filling
    // the log.
    EXPECT_EQ(Recv(0), 1);
    EXPECT_TRUE(qrvtest::LogLines().empty());
}

TEST_F(RecvTest, SendWritesHeaderAndDataLenBytesWithTheCrc) {
    QRV_Msg out;
    std::memset(&out, 0, sizeof(out));
    QRV_InitMsgHead(&out.head);
    out.head.msgType = 2;
    out.head.msgOption = 1;
    out.head.clientid = 9;
    out.head.agentid = 10;
    out.head.headLen = 1000;  // a relayed header never makes the datagram longer
    std::memcpy(out.data, "hello", 5);
    out.head.dataLen = 5;
    sockaddr_in to;
    QRV_InitSocketAddr(&to, peer_.Port());
    ASSERT_EQ(QRV_SendSocket(fd_, &to, &out), 0);
    auto r = peer_.Recv(1000);
    ASSERT_TRUE(r);
    // 24 header bytes and 5 of data. The headLen of 1000 set above does not count, and 24 goes out
    // in its place.
    EXPECT_EQ(r->wire.size(), 29U);
    EXPECT_TRUE(r->crcOk);
    EXPECT_EQ(r->msg.headLen, 24);
    EXPECT_EQ(r->msg.data, "hello");
    EXPECT_EQ(r->msg.clientid, 9U);
    EXPECT_EQ(r->fromPort, port_);
    EXPECT_EQ(out.head.crc32, *r->msg.crc) << "the send writes the message's CRC field";

    // One above the limit of 1024. The send must fail before anything reaches the wire, which the
    // short wait on the peer confirms.
    out.head.dataLen = 1025;
    EXPECT_EQ(QRV_SendSocket(fd_, &to, &out), 1);
    EXPECT_FALSE(peer_.Recv(50));
}

TEST(SocketTest, AddressHelpers) {
    sockaddr_in a, b;
    // Filled with 0xFF so that the check of sin_zero proves the helper clears it.
    std::memset(&a, 0xFF, sizeof(a));
    EXPECT_EQ(QRV_InitSocketAddr(&a, 6112), 0);
    EXPECT_EQ(a.sin_family, AF_INET);
    EXPECT_EQ(a.sin_port, htons(6112));
    EXPECT_EQ(a.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(0, std::memcmp(a.sin_zero, "\0\0\0\0\0\0\0\0", 8));
    QRV_InitSocketAddr(&b, 6112);
    // The result works like memcmp and not like a boolean: 0 means equal, 1 means different.
    EXPECT_EQ(QRV_IsSocketAddrEqual(&a, &b), 0);
    b.sin_port = htons(6113);
    EXPECT_EQ(QRV_IsSocketAddrEqual(&a, &b), 1);
    // Here too 0 is the good answer: EAGAIN is an expected errno and EBADF is not, so the latter
    // is logged.
    EXPECT_EQ(QRV_IsKnownRecvErrno(EAGAIN), 0);
    qrvtest::ClearLog();
    EXPECT_EQ(QRV_IsKnownRecvErrno(EBADF), 1);
    EXPECT_TRUE(qrvtest::LogContains("[ERR][Diagnose socket recvfrom fail errno<9>.][QRV_IsKnownRecvErrno,"));
}

// A tiny server on an ephemeral port that answers each login with the given reply.
class LoginTest : public ::testing::Test {
  protected:
    // Starts the thread that answers the given number of logins. A previous thread must be joined
    // first, since assigning to a joinable std::thread terminates the program.
    void Serve(uint8_t replyType, uint8_t replyOption, int answers) {
        server_ = std::thread([this, replyType, replyOption, answers] {
            for (int i = 0; i < answers; i++) {
                // The time-out lets the thread end when a login never comes, so that the join
                // cannot hang.
                auto r = srv_.Recv(3000);
                if (!r) {
                    return;
                }
                seen_++;
                // The reply starts as a copy of the request and so keeps its ids. The CRC and
                // length are reset because the old CRC no longer fits once type and option change.
                Msg reply = r->msg;
                reply.type = replyType;
                reply.option = replyOption;
                reply.crc.reset();
                reply.dataLen.reset();
                srv_.Send(reply, r->fromPort);
            }
        });
    }
    void TearDown() override {
        // A test may have joined already, and joining twice throws. Leaving the thread joinable
        // would terminate the program when the fixture is destroyed.
        if (server_.joinable()) {
            server_.join();
        }
    }
    int Login() {
        // A new socket for each login keeps late replies to an earlier one out of this receive.
        int fd = -1;
        EXPECT_EQ(QRV_InitSocket(&fd, 0), 0);
        sockaddr_in srv;
        QRV_InitSocketAddr(&srv, srv_.Port());
        QRV_Msg login, reply;
        std::memset(&login, 0, sizeof(login));
        QRV_InitMsgHead(&login.head);
        login.head.msgType = 0;
        login.head.msgOption = 1;
        login.head.agentid = 1234;
        int ret = QRV_Login(fd, &srv, &login, &reply);
        close(fd);
        return ret;
    }
    UdpPeer srv_;
    std::thread server_;
    // Atomic because the server thread counts while the test thread reads.
    std::atomic<int> seen_{0};
};

TEST_F(LoginTest, AcceptedRefusedAndRetried) {
    Serve(0, 4, 1);
    EXPECT_EQ(Login(), 0);
    server_.join();
    Serve(0, 5, 1);
    qrvtest::ClearLog();
    // A refusal hands back the reply's option, here 5, and is final: it is logged with failCnt 1
    // and not tried again.
    EXPECT_EQ(Login(), 5);
    EXPECT_TRUE(qrvtest::LogContains("[ERR][Diagnose Login failCnt<1> msgOption<5>][QRV_Login,"));
    server_.join();
    // A reply of another type is not an answer: all five attempts are used.
    Serve(1, 4, 5);
    qrvtest::ClearLog();
    EXPECT_EQ(Login(), 1);
    // The count runs over the whole test: one accepted login, one refused and five attempts. It is
    // raised before the reply is sent, so the fifth is counted once Login returns.
    EXPECT_EQ(seen_.load(), 1 + 1 + 5);
    EXPECT_TRUE(qrvtest::LogContains("[ERR][Diagnose msgType<1> is wrong, failCnt<5>.]"));
    EXPECT_TRUE(qrvtest::LogContains("[ERR][Diagnose Login failCnt<5>.][QRV_Login,"));
}

TEST(LogoutTest, OneSendIsEnough) {
    UdpPeer srv;
    int fd = -1;
    ASSERT_EQ(QRV_InitSocket(&fd, 0), 0);
    sockaddr_in to;
    QRV_InitSocketAddr(&to, srv.Port());
    QRV_Msg m;
    std::memset(&m, 0, sizeof(m));
    QRV_InitMsgHead(&m.head);
    m.head.msgType = 0;
    m.head.msgOption = 3;
    // The peer never answers, so 0 shows that a logout does not wait for a reply.
    EXPECT_EQ(QRV_Logout(fd, &to, &m), 0);
    auto r = srv.Recv(1000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->msg.option, 3);
    EXPECT_FALSE(srv.Recv(50));
    close(fd);
}

// Builds a message as if received. The data must fit into the data field, as the copy is not
// checked; the zeroed rest supplies the NUL after it.
QRV_Msg WithData(const std::string &data) {
    QRV_Msg m;
    std::memset(&m, 0, sizeof(m));
    QRV_InitMsgHead(&m.head);
    std::memcpy(m.data, data.data(), data.size());
    m.head.dataLen = static_cast<uint16_t>(data.size());
    return m;
}

TEST(GetArgsTest, EmptyWordsAndEnds) {
    QRV_Args args;
    // The length is passed because the text holds NULs. The 7 bytes split into "ab", an empty word
    // between the two NULs, and "cd".
    QRV_Msg m = WithData(std::string("ab\0\0cd\0", 7));
    ASSERT_EQ(QRV_GetArgs(&m, &args, 128), 0);
    ASSERT_EQ(args.argc, 3U);
    EXPECT_STREQ(args.argv[0], "ab");
    EXPECT_STREQ(args.argv[1], "");
    EXPECT_STREQ(args.argv[2], "cd");
    EXPECT_EQ(args.argv[3], nullptr);
    // The words point into the message, so args is valid only as long as m is unchanged. That is
    // why each new m below is split again.
    EXPECT_EQ(args.argv[0], m.data) << "words are not copied";

    m = WithData("");
    // A value that cannot be right, so that the 0 must have been written by the call.
    args.argc = 99;
    ASSERT_EQ(QRV_GetArgs(&m, &args, 128), 0);
    EXPECT_EQ(args.argc, 0U);
    EXPECT_EQ(args.argv[0], nullptr);

    m = WithData(std::string("x\0y", 3));  // the receiver's NUL ends a last word without one
    ASSERT_EQ(QRV_GetArgs(&m, &args, 128), 0);
    ASSERT_EQ(args.argc, 2U);
    EXPECT_STREQ(args.argv[1], "y");

    m = WithData(std::string("\0", 1));  // one NUL: one empty word, no extra word after it
    ASSERT_EQ(QRV_GetArgs(&m, &args, 128), 0);
    ASSERT_EQ(args.argc, 1U);
    EXPECT_STREQ(args.argv[0], "");
}

TEST(GetArgsTest, TooManyWords) {
    std::string data;
    for (int i = 0; i < 128; i++) {
        data += "w";
        data.push_back('\0');
    }
    QRV_Msg m = WithData(data);
    QRV_Args args;
    args.argc = 42;
    qrvtest::ClearLog();
    // The list needs one of the 128 slots for its closing null pointer, so 127 words are the most
    // that fit and the last one here is too many.
    EXPECT_EQ(QRV_GetArgs(&m, &args, 128), 1);
    EXPECT_EQ(args.argc, 42U) << "argc is left as it was";
    EXPECT_EQ(args.argv[127], nullptr);
    EXPECT_TRUE(qrvtest::LogContains("[ERR][Input cmd has too much argc<128>.][QRV_GetArgs,"));

    m = WithData(data.substr(0, 127 * 2));
    ASSERT_EQ(QRV_GetArgs(&m, &args, 128), 0);
    EXPECT_EQ(args.argc, 127U);
    EXPECT_EQ(args.argv[127], nullptr);

    m = WithData(std::string("a\0", 2));  // maxArgs 0 counts as 1: no word fits
    EXPECT_EQ(QRV_GetArgs(&m, &args, 0), 1);
}

int g_innerCalls = 0;
// Folds its inputs into the result, so one number shows that both the context and argc arrived: 2
// words with a context give 102.
int InnerLs(void *ctx, uint32_t argc, char *argv[]) {
    (void)argv;
    g_innerCalls++;
    return static_cast<int>(argc) + (ctx != nullptr ? 100 : 0);
}

TEST(InnerCmdTest, LookupByFirstWord) {
    const QRV_InnerCmd table[] = {{"ls", "list", InnerLs}, {"", "", nullptr}};
    char w0[] = "ls", w1[] = "x", other[] = "lsx";
    char *argv[] = {w0, w1, nullptr};
    int ctx = 0;
    // Without a first word there is nothing to look up: the result is -1 and no handler runs.
    EXPECT_EQ(QRV_ExecuteAsInnerCmd(&ctx, table, 0, argv), -1);
    EXPECT_EQ(QRV_ExecuteAsInnerCmd(&ctx, table, 2, argv), 102);
    argv[0] = other;
    // "lsx" begins with a known command but must not match, since whole words are compared.
    EXPECT_EQ(QRV_ExecuteAsInnerCmd(&ctx, table, 1, argv), 1);
    EXPECT_EQ(g_innerCalls, 1);
}

int g_dispatched = -1;
int Handler2(void *, QRV_Msg *msg, sockaddr_in *) {
    g_dispatched = msg->head.msgType;
    return 7;
}

TEST(DispatchTest, FirstRowOfTheType) {
    // The row with a null handler ends the table. Type 3 matches no row before it and gives 1,
    // whereas a match hands back the handler's own result, 7.
    const QRV_MsgHandler table[] = {{2, Handler2}, {0, nullptr}};
    QRV_Msg m = WithData("");
    m.head.msgType = 2;
    EXPECT_EQ(QRV_HandleSocketMsg(nullptr, table, &m, nullptr), 7);
    EXPECT_EQ(g_dispatched, 2);
    m.head.msgType = 3;
    EXPECT_EQ(QRV_HandleSocketMsg(nullptr, table, &m, nullptr), 1);
}

TEST(StrToLowerTest, InPlaceUpToNul) {
    char s[] = "AtTaCh\0XY";
    // The second argument does not limit the length: 1 lowers the whole word up to the NUL, while
    // 0 changes nothing.
    QRV_StrToLower(s, 1);
    EXPECT_STREQ(s, "attach");
    EXPECT_EQ(s[7], 'X');
    char t[] = "ABC";
    QRV_StrToLower(t, 0);
    EXPECT_STREQ(t, "ABC");
    QRV_StrToLower(nullptr, 5);
}

TEST(LogTest, LevelsAndLineFormat) {
    qrvtest::ClearLog();
    QRV_UsrLog(4, 0, "debug %d", 1);
    EXPECT_TRUE(qrvtest::LogLines().empty()) << "DBG is never written";
    QRV_UsrLog(0, 0, "text %d", 5);
    ASSERT_EQ(qrvtest::LogLines().size(), 1U);
    EXPECT_EQ(qrvtest::LogLines()[0], "[CRI]text 5\n");
    // The finished text goes to syslog as an argument of "%s", so a percent sign in it is not read
    // as a format again.
    EXPECT_EQ(qrvtest::LastSyslogFormat(), "%s");
    QRV_LOG(QRV_LOG_WARN, "[warn %s.][%s,%d]", "x");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // that leaves out the line number. TestBody is the method gtest generates for a test.
    EXPECT_EQ(qrvtest::LogLines()[1].rfind("[WARN][warn x.][TestBody,", 0), 0U) << qrvtest::LogLines()[1];
    EXPECT_STREQ(QRV_UsrGetTraceLevelString(3), "INFO");
    // A level outside the known range falls back to the name of level 0.
    EXPECT_STREQ(QRV_UsrGetTraceLevelString(5), "CRI");
    QRV_UsrLog(1, 0, "%s", "");
    EXPECT_EQ(qrvtest::LogLines().size(), 2U) << "an empty text is not written";
}

TEST(TimeTest, MillisecondsAndTicks) {
    uint64_t a = QRV_Getmillisec();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint64_t b = QRV_Getmillisec();
    // sleep_for waits at least the given time, so 20 is a firm lower bound. The upper one would
    // catch a counter in microseconds.
    EXPECT_GE(b - a, 20U);
    EXPECT_LT(b - a, 1000U);
    QRV_UsrIniTime();
    EXPECT_EQ(QRV_UsrGetHz(), sysconf(_SC_CLK_TCK));
}

}  // namespace
