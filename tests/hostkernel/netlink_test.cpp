// Netlink between kernel sockets and user processes: input in the sender's context with its
// credentials and capabilities, unicast to a bound port id or -ECONNREFUSED, and the faults.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

#include <linux/capability.h>
#include <linux/errno.h>
#include <net/net_namespace.h>
#include <net/netlink.h>
#include <net/sock.h>

namespace {

struct Seen {
    std::vector<std::uint8_t> bytes;
    u32 portid;
    uid_t uid;
    pid_t pid;
    bool net_admin;
};
std::vector<Seen> g_seen;

// Copies data to data + len whole, with no header parsing, so a test can send raw bytes such as
// {1, 2, 3} and find the same three back; an empty send gives an empty vector. The capability
// verdict is taken here, during the call, so a change to the sender later affects only later
// records.
void record_input(struct sk_buff *skb) {
    g_seen.push_back(Seen{std::vector<std::uint8_t>(skb->data, skb->data + skb->len), NETLINK_CB(skb).portid,
                          NETLINK_CB(skb).creds.uid, NETLINK_CB(skb).creds.pid,
                          netlink_capable(skb, CAP_NET_ADMIN)});
}

class NetlinkTest : public ::testing::Test {
  protected:
    // The input callback gets nothing but the buffer, so its records go to a global that has to be
    // emptied before each test.
    void SetUp() override {
        g_seen.clear();
        netlink_kernel_cfg cfg{.groups = 0, .flags = 0, .input = record_input};
        sk = netlink_kernel_create(&init_net, 29, &cfg);
        ASSERT_NE(sk, nullptr);
    }
    void TearDown() override { netlink_kernel_release(sk); }

    // A kernel message of payload bytes, as a driver builds it.
    static struct sk_buff *message(const char *payload, int len) {
        // The length given is the payload alone. nlmsg_new adds the 16-byte header and the
        // padding, and nlmsg_put then fills that header in, so the payload must be copied after
        // it.
        struct sk_buff *skb = nlmsg_new(static_cast<size_t>(len), GFP_ATOMIC);
        struct nlmsghdr *nlh = nlmsg_put(skb, 0, 0, 29, len, 0);
        std::memcpy(nlmsg_data(nlh), payload, static_cast<size_t>(len));
        return skb;
    }

    // The kernel is built on the bus of soc, so soc has to be declared first; it is then also
    // destroyed last.
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    struct sock *sk = nullptr;
};

TEST_F(NetlinkTest, UnicastReachesTheBoundPortOrIsRefused) {
    hk::UserProcess user(1000, 1000);
    int fd = user.netlink_socket(29);
    ASSERT_EQ(user.netlink_bind(fd, 0), 0);
    EXPECT_EQ(user.netlink_portid(fd), static_cast<std::uint32_t>(user.pid()));
    // A 16-byte header and 3 payload bytes make 19, padded to a multiple of 4: the 20 that unicast
    // returns.
    EXPECT_EQ(netlink_unicast(sk, message("hi", 3), user.netlink_portid(fd), 1), 20);
    auto got = user.netlink_recv(fd);
    ASSERT_TRUE(got.has_value());
    // The length field holds 0x13 = 19, which leaves out the padding, and the type is 0x1d = 29.
    // The payload is "hi" with its terminating zero, and the last byte is padding.
    EXPECT_EQ(*got, (std::vector<std::uint8_t>{0x13, 0, 0, 0, 0x1d, 0, 0,   0,   0, 0,
                                               0,    0, 0, 0, 0,    0, 'h', 'i', 0, 0}));
    EXPECT_FALSE(user.netlink_recv(fd).has_value());

    EXPECT_EQ(netlink_unicast(sk, message("hi", 3), 0x23333, 1), -ECONNREFUSED);
    user.close(fd);
    // Closing the socket gives up its port id, so the same number that worked above is refused
    // now.
    EXPECT_EQ(netlink_unicast(sk, message("hi", 3), static_cast<u32>(user.pid()), 1), -ECONNREFUSED);
    EXPECT_EQ(kernel.live_allocations(), 0u);  // unicast consumed every buffer
}

TEST_F(NetlinkTest, InputSeesSenderCredentialsAndCapabilities) {
    hk::UserProcess root(0, 0);
    hk::UserProcess user(1000, 1000);
    int rfd = root.netlink_socket(29);
    int ufd = user.netlink_socket(29);
    ASSERT_EQ(root.netlink_bind(rfd, 4242), 0);
    // A port id belongs to one socket per unit. The failed bind leaves this socket unbound, which
    // is why its send below gets the process id as port id.
    EXPECT_EQ(user.netlink_bind(ufd, 4242), -EADDRINUSE);
    EXPECT_EQ(root.netlink_send(rfd, {1, 2, 3}), 3);
    EXPECT_EQ(user.netlink_send(ufd, {9}), 1);
    // The socket stays open and bound while the capability goes away, so the third record shows
    // that the check follows the sender's present capabilities and not its user id of 0.
    root.set_capability(CAP_NET_ADMIN, false);
    EXPECT_EQ(root.netlink_send(rfd, {}), 0);
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(g_seen[0].portid, 4242u);
    EXPECT_EQ(g_seen[0].uid, 0u);
    EXPECT_EQ(g_seen[0].pid, root.pid());
    EXPECT_TRUE(g_seen[0].net_admin);
    EXPECT_EQ(g_seen[1].uid, 1000u);
    EXPECT_EQ(g_seen[1].portid, static_cast<u32>(user.pid()));  // autobound at send
    EXPECT_FALSE(g_seen[1].net_admin);
    EXPECT_FALSE(g_seen[2].net_admin);
    EXPECT_TRUE(g_seen[2].bytes.empty());

    int other = user.netlink_socket(30);
    EXPECT_EQ(user.netlink_send(other, {1}), -ECONNREFUSED);  // no kernel socket on unit 30
}

TEST_F(NetlinkTest, UnitTakenAndCreationAndAllocationFaults) {
    netlink_kernel_cfg cfg{};
    EXPECT_EQ(netlink_kernel_create(&init_net, 29, &cfg), nullptr);
    // Unit 30 is free, so the null below can come only from the injected fault, unlike the one
    // above, where the fixture already holds unit 29.
    hk::ScopedFault failed_create(hk::FaultSite::NetlinkKernelCreate);
    EXPECT_EQ(netlink_kernel_create(&init_net, 30, &cfg), nullptr);
    hk::ScopedFault failed_alloc(hk::FaultSite::AllocSkb);
    EXPECT_EQ(nlmsg_new(3, GFP_ATOMIC), nullptr);
    // The fault is spent on the first allocation; this one succeeds although failed_alloc is still
    // in scope.
    struct sk_buff *skb = nlmsg_new(3, GFP_ATOMIC);
    ASSERT_NE(skb, nullptr);
    EXPECT_EQ(skb->truesize, 20u);
    // Five bytes need 16 + 5 = 21, padded to 24, and the buffer has 20. The refusal does not free
    // the buffer, so the test still has to.
    EXPECT_EQ(nlmsg_put(skb, 0, 0, 29, 5, 0), nullptr);  // no room for 5 bytes
    nlmsg_free(skb);
}

}  // namespace
