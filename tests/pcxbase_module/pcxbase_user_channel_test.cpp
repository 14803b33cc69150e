// What user space sees of pcxbase: the UIO device with the chips' windows and the shared memory
// holding the port records, and netlink unit 29 in both directions.
#include <fcntl.h>

#include <cstring>
#include <string>
#include <vector>

#include <linux/capability.h>
#include <linux/errno.h>

#include "pcxbase_fixture.h"
#include "sim/pcie_ctrl.h"

namespace {

// The tests load pcxbase for two chips and exercise its two channels to user space, the maps of
// /dev/uio0 and netlink unit 29. Maps 0 to 3 are chip windows and map 4 is the shared memory,
// whose first word is the netlink port id that send_usrmsg sends to, so the two channels meet
// there. The port records follow from byte 4096, and functions looked up with sym() reach the same
// memory from the kernel side. map() opens the device on first use and keeps fd, so a test that
// closes it must set fd back to -1. The log is cleared after the load, leaving each test its own
// lines.
class PcxbaseUser : public PcxbaseTest {
  protected:
    void SetUp() override {
        PcxbaseTest::SetUp();
        ASSERT_EQ(load_pcxbase("env_chips=2"), 0) << hk::log_text();
        hk::clear_log();
    }

    // Maps map `index` of /dev/uio0 for root.
    std::uint64_t map(int index, std::size_t len) {
        if (fd < 0) {
            fd = root.open("/dev/uio0", O_RDWR);
        }
        // UIO takes the page offset as the map's number, not as a position inside it: map 4 is
        // requested at byte offset 0x4000.
        std::int64_t a = root.mmap(fd, len, static_cast<std::uint64_t>(index) * 4096);
        EXPECT_GT(a, 0) << index;
        return static_cast<std::uint64_t>(a);
    }

    hk::UserProcess root;
    int fd = -1;
};

TEST_F(PcxbaseUser, ClassFilesDescribeFourChipWindowsAndTheSharedMemory) {
    // Chip n's window starts at 0x148070000 + n * 0x200000000000, so map3 shows 0x600148070000.
    // Map4 is checked by size only, as its address depends on the allocation.
    struct Case {
        const char *file;
        const char *text;
    } cases[] = {
        {"name", "pcie_uio\n"},
        {"version", "1.0\n"},
        {"maps/map0/addr", "0x148070000\n"},
        {"maps/map1/addr", "0x200148070000\n"},
        {"maps/map2/addr", "0x400148070000\n"},
        {"maps/map3/addr", "0x600148070000\n"},
        {"maps/map3/size", "0x390000\n"},
        {"maps/map4/size", "0x20000\n"},
    };
    for (const Case &c : cases) {
        std::string text;
        EXPECT_GT(root.read_file(std::string("/sys/class/uio/uio0/") + c.file, &text), 0) << c.file;
        EXPECT_EQ(text, c.text) << c.file;
    }
    hk::UserProcess user(1000, 1000);
    EXPECT_EQ(user.open("/dev/uio0", O_RDWR), -EACCES);
}

TEST_F(PcxbaseUser, ChipWindowMapReachesTheControllerRegisters) {
    std::uint64_t m0 = map(0, 0x390000);
    // One page more than the window's 0x390000 bytes must be refused, or the mapping would reach
    // past its end.
    EXPECT_EQ(root.mmap(fd, 0x391000, 0), -EINVAL);
    soc.pcie(0).clear_log();
    EXPECT_EQ(root.load(m0 + 0x1B0048, 4), soc.pcie(0).valid_ports());
    soc.pcie(0).poke(sim::kPciePcs + 0x394, 0x321);
    EXPECT_EQ(root.load(m0 + 0x350394, 4), 0x321u);
    // Each load must reach the bus once, at window base plus offset: 0x148070000 + 0x1B0048 =
    // 0x148220048. The poke leaves no access in this log.
    EXPECT_EQ(soc.pcie(0).log(),
              (std::vector<hwbus::Access>{{false, 0x148220048, 4, soc.pcie(0).valid_ports()},
                                          {false, 0x1483C0394, 4, 0x321}}));
    std::uint64_t m1 = map(1, 0x390000);
    EXPECT_EQ(root.load(m1 + 0x1B0048, 4), soc.pcie(1).valid_ports());
    // Chip 2 is not on this board: its map is still offered and reads all ones.
    std::uint64_t m2 = map(2, 0x1000);
    EXPECT_EQ(root.load(m2, 4), 0xFFFFFFFFu);
}

TEST_F(PcxbaseUser, SharedMemoryHoldsThePortIdWordAndTheRecords) {
    std::uint64_t shm = map(4, 0x20000);
    // The word's initial value is 144179 in decimal, the port id that a send uses until user space
    // stores its own.
    EXPECT_EQ(root.load(shm, 4), 0x23333u);
    auto get_rc_ltssm = sym<void *(u32)>("get_rc_ltssm");
    auto get_rc_ltssm_p = sym<void **(u32)>("get_rc_ltssm_p");
    auto *first = static_cast<std::uint8_t *>(get_rc_ltssm(0));
    ASSERT_NE(first, nullptr);
    // Eighty records of 1432 bytes after the first page end at 4096 + 114560 = 118656, inside the
    // 0x20000 bytes mapped. Index 79 is therefore the last, and 80 must give null.
    EXPECT_EQ(static_cast<std::uint8_t *>(get_rc_ltssm(79)) - first, 79 * 1432);
    EXPECT_EQ(get_rc_ltssm(80), nullptr);
    EXPECT_EQ(get_rc_ltssm_p(80), nullptr);
    EXPECT_EQ(*get_rc_ltssm_p(5), get_rc_ltssm(5));
    // A record written by the kernel is what user space reads at 4096 + i * 1432.
    std::memcpy(static_cast<std::uint8_t *>(get_rc_ltssm(41)) + 8, "\x29\x00\x00\x00", 4);
    // The four bytes 29 00 00 00 read back little-endian as 0x29, which is 41.
    EXPECT_EQ(root.load(shm + 4096 + 41 * 1432 + 8, 4), 41u);
    // The load captured the ports the board marks valid on both chips; the rest stay unused.
    for (unsigned i = 0; i < 80; ++i) {
        // The test i < 40 comes first so that pcie() is never asked for a chip the board lacks.
        // Port 33 is looked up as bit 13 of chip 1. The write to record 41 above began at byte 8,
        // so the first eight bytes compared here are untouched.
        bool valid = i < 40 && (soc.pcie(i / 20).valid_ports() >> (i % 20) & 1) != 0;
        ASSERT_EQ(root.load(shm + 4096 + i * 1432, 8), valid ? 0x2222222222222222u : 0u) << i;
    }
}

TEST_F(PcxbaseUser, MappedSharedMemoryOutlivesTheModule) {
    std::uint64_t shm = map(4, 0x20000);
    // A value of the test's own, so that the load after rmmod can't be satisfied by the module's
    // initial word.
    root.store(shm, 4, 4242);
    // Closing the descriptor leaves the mapping in place, and the module must still unload with it
    // present.
    ASSERT_EQ(root.close(fd), 0);
    fd = -1;
    ASSERT_EQ(kernel.rmmod("pcxbase"), 0);
    EXPECT_EQ(root.load(shm, 4), 4242u);  // still the pages it mapped, not freed memory
    // The mapping holds the UIO file until munmap, which releases it.
    ASSERT_EQ(root.munmap(shm), 0);
    expect_nothing_left();
}

// The shared memory goes only after the UIO device: by the time its pages are freed no new mapping
// can reach them.
TEST_F(PcxbaseUser, UnloadRemovesTheUioDeviceBeforeFreeingTheSharedMemory) {
    int frees = 0;
    hk::on_free_pages([&](unsigned long, unsigned order) {
        // Order 5 is 32 pages, the 0x20000 bytes of the shared memory; frees of other sizes are
        // not of interest.
        if (order != 5) {
            return;
        }
        ++frees;
        EXPECT_FALSE(kernel.node("/dev/uio0").has_value());
        EXPECT_EQ(root.open("/dev/uio0", O_RDWR), -ENOENT);
    });
    ASSERT_EQ(kernel.rmmod("pcxbase"), 0);
    // The hook refers to the local counter, so it must be removed before the test returns.
    hk::on_free_pages(nullptr);
    // Without this count the test would pass even if the hook had never run its checks.
    EXPECT_EQ(frees, 1);
    expect_nothing_left();
}

TEST_F(PcxbaseUser, SendReachesTheBoundPortInWordZero) {
    int nl = root.netlink_socket(29);
    // Binding to 0 lets netlink choose the port id, which is then read back and stored in word
    // zero for the module to send to.
    ASSERT_EQ(root.netlink_bind(nl, 0), 0);
    std::uint64_t shm = map(4, 0x20000);
    root.store(shm, 4, root.netlink_portid(nl));
    char text[] = "hi";
    auto send = sym<int(char *, u32)>("send_usrmsg");
    // The length 3 counts the terminator of "hi".
    EXPECT_EQ(send(text, 3), 0);
    auto got = root.netlink_recv(nl);
    ASSERT_TRUE(got.has_value());
    // The header's length is 0x13 = 16 + 3 and its type is 0x1D = 29. The payload 68 69 00 is
    // padded by one byte to a multiple of four, which makes the 20 bytes logged below.
    EXPECT_EQ(*got, (std::vector<std::uint8_t>{0x13, 0, 0, 0, 0x1D, 0, 0,    0,    0, 0,
                                               0,    0, 0, 0, 0,    0, 0x68, 0x69, 0, 0}));
    std::string pid = std::to_string(root.netlink_portid(nl));
    EXPECT_EQ(hk::log_lines(), (std::vector<hk::LogLine>{{6, "PCX Base socket PID " + pid},
                                                         {6, "PCX Base netlink_unicast length 20"}}));
}

TEST_F(PcxbaseUser, SendWithoutListenerReturnsTheUnicastError) {
    char text[] = "hi";
    // Word zero still holds its initial id and no socket is bound to it, so the unicast fails with
    // -111, -ECONNREFUSED.
    EXPECT_EQ(sym<int(char *, u32)>("send_usrmsg")(text, 3), -111);
    EXPECT_EQ(hk::log_lines(), (std::vector<hk::LogLine>{{6, "PCX Base socket PID 144179"},
                                                         {3, "PCX Base netlink_unicast err -111"}}));
    EXPECT_EQ(kernel.live_allocations(), 1u);  // the message went with the failed unicast
}

TEST_F(PcxbaseUser, SendWhoseBufferCannotBeAllocatedFails) {
    hk::ScopedFault fault(hk::FaultSite::AllocSkb);
    char text[] = "hi";
    EXPECT_EQ(sym<int(char *, u32)>("send_usrmsg")(text, 3), -1);
    EXPECT_EQ(hk::log_lines(), (std::vector<hk::LogLine>{{3, "PCX Base netlink alloc failed!!"}}));
    // The count equals the one after a failed unicast, so neither failure leaves a buffer behind.
    EXPECT_EQ(kernel.live_allocations(), 1u);
}

// The claimed length is written as given and never derived from the payload, so a test can make
// the header disagree with the bytes sent. An honest header for "hello" claims 16 + 5 = 21.
std::vector<std::uint8_t> datagram(std::uint32_t nlmsg_len, const std::string &payload) {
    std::vector<std::uint8_t> d(16 + payload.size(), 0);
    std::memcpy(d.data(), &nlmsg_len, 4);
    d[4] = 29;
    std::memcpy(d.data() + 16, payload.data(), payload.size());
    return d;
}

struct Incoming {
    const char *what;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> lines;
};

TEST_F(PcxbaseUser, IncomingDatagramsFromAnAdministratorAreLoggedWithinTheirBytes) {
    // The text logged is bounded by both the claimed length and the bytes received, less the
    // 16-byte header: a claim of 18 leaves "ab", while 0x1000 still gives just "abc". A claim
    // below 16 yields empty text, and 0x80000000 must not be taken as negative.
    const Incoming cases[] = {
        {"short", std::vector<std::uint8_t>(10, 0), {"PCX Base skb->len 10"}},
        {"text", datagram(21, "hello"), {"PCX Base kernel recv from user: hello"}},
        {"no terminator, header claims more",
         datagram(0x1000, "abc"),
         {"PCX Base kernel recv from user: abc"}},
        {"header claims less", datagram(18, "abcdef"), {"PCX Base kernel recv from user: ab"}},
        {"header shorter than itself", datagram(3, "abc"), {"PCX Base kernel recv from user: "}},
        {"header length at the sign bit",
         datagram(0x80000000u, "xyz"),
         {"PCX Base kernel recv from user: xyz"}},
    };
    int nl = root.netlink_socket(29);
    for (const Incoming &c : cases) {
        hk::clear_log();
        // The sender gets the full byte count even for a malformed datagram; the log is the only
        // place where the difference shows.
        EXPECT_EQ(root.netlink_send(nl, c.bytes), static_cast<long>(c.bytes.size())) << c.what;
        EXPECT_EQ(texts(), c.lines) << c.what;
        for (const hk::LogLine &l : hk::log_lines()) {
            EXPECT_EQ(l.level, 3) << c.what;
        }
    }
}

TEST_F(PcxbaseUser, IncomingDatagramsWithoutNetAdminAreDroppedUnlogged) {
    hk::UserProcess user(1000, 1000);
    int nl = user.netlink_socket(29);
    EXPECT_EQ(user.netlink_send(nl, datagram(21, "hello")), 21);
    // Four bytes would earn an administrator the "skb->len" line, so silence here shows that the
    // capability also governs the short-datagram report.
    EXPECT_EQ(user.netlink_send(nl, std::vector<std::uint8_t>(4, 0)), 4);
    // Root without CAP_NET_ADMIN is dropped as well: the capability decides, not the user id.
    root.set_capability(CAP_NET_ADMIN, false);
    int rnl = root.netlink_socket(29);
    EXPECT_EQ(root.netlink_send(rnl, datagram(21, "hello")), 21);
    EXPECT_TRUE(texts().empty()) << hk::log_text();
}

}  // namespace
