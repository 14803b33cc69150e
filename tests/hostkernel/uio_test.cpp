// The UIO framework as user space sees it: the node's owner and mode, the class files, mmap by
// page offset with its length check, event counting from hard-interrupt context, interrupt
// control, and pages that outlive their driver while still mapped.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

#include <linux/errno.h>
#include <linux/gfp.h>
#include <linux/platform_device.h>
#include <linux/uio_driver.h>

namespace {

int g_irqcontrol_calls = 0;
// Starts at -1, a value the test never writes, so a callback that did not run cannot pass for one
// that was given 0 or 1.
s32 g_irqcontrol_last = -1;

int record_irqcontrol(struct uio_info *info, s32 on) {
    (void)info;
    ++g_irqcontrol_calls;
    g_irqcontrol_last = on;
    return 0;
}

// Adapts uio_event_notify to the void pointer callback that run_in_irq takes.
void notify_from_irq(void *info) {
    uio_event_notify(static_cast<uio_info *>(info));
}

class UioTest : public ::testing::Test {
  protected:
    // Map 0: chip 0's SerDes misc block (physical); map 1: two pages of kernel memory.
    void SetUp() override {
        // Order 1 means two pages, 0x2000 bytes, the size given to map 1 below; they must be freed
        // with the same order.
        pages = __get_free_pages(GFP_KERNEL | __GFP_ZERO, 1);
        ASSERT_NE(pages, 0u);
        info.name = "test_uio";
        info.version = "2.5";
        info.mem[0] = uio_mem{.name = nullptr,
                              .addr = sim::kSocMiscBase,
                              .offs = 0,
                              .size = 0x3000,
                              .memtype = UIO_MEM_PHYS,
                              .internal_addr = nullptr};
        info.mem[1] = uio_mem{.name = "shm",
                              .addr = pages,
                              .offs = 0,
                              .size = 0x2000,
                              .memtype = UIO_MEM_LOGICAL,
                              .internal_addr = nullptr};
        ASSERT_EQ(uio_register_device(&parent, &info), 0);
    }
    // The device goes first, so that no registered map names pages already freed. A test that
    // frees the pages itself sets pages to 0, which keeps them from being freed twice.
    void TearDown() override {
        uio_unregister_device(&info);
        if (pages != 0) {
            free_pages(pages, 1);
        }
    }

    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    struct device parent {};
    uio_info info{};
    unsigned long pages = 0;
};

TEST_F(UioTest, NodeIsRootOnlyAndClassFilesDescribeTheMaps) {
    auto node = kernel.node("/dev/uio0");
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->uid, 0u);
    EXPECT_EQ(node->mode, 0600u);
    hk::UserProcess user(1000, 1000);
    EXPECT_EQ(user.open("/dev/uio0", O_RDWR), -EACCES);

    hk::UserProcess root;
    // Each value ends in a newline, and addresses and sizes are in hexadecimal with a 0x prefix,
    // as user-space tools parse them.
    struct Case {
        const char *file;
        const char *text;
    } cases[] = {
        {"name", "test_uio\n"},         {"version", "2.5\n"},           {"maps/map0/addr", "0x140070000\n"},
        {"maps/map0/size", "0x3000\n"}, {"maps/map1/size", "0x2000\n"}, {"maps/map1/name", "shm\n"},
        {"maps/map0/offset", "0x0\n"},
    };
    for (const Case &c : cases) {
        std::string text;
        EXPECT_GT(root.read_file(std::string("/sys/class/uio/uio0/") + c.file, &text), 0) << c.file;
        EXPECT_EQ(text, c.text) << c.file;
    }
    std::string text;
    // Only the two maps filled in by SetUp have a directory; asking for a third gives -ENOENT, not
    // an empty file.
    EXPECT_EQ(root.read_file("/sys/class/uio/uio0/maps/map2/size", &text), -ENOENT);
    // The class files are read-only, even for root.
    EXPECT_EQ(root.write_file("/sys/class/uio/uio0/name", "x"), -EACCES);
}

// The mmap offset is no distance into the memory: N * 4096 selects map N, and the mapping begins
// at the start of that map.
TEST_F(UioTest, MmapSelectsTheMapByPageOffsetAndChecksTheLength) {
    hk::UserProcess root;
    int fd = root.open("/dev/uio0", O_RDWR);
    ASSERT_GE(fd, 0);
    std::int64_t regs = root.mmap(fd, 0x3000, 0);
    ASSERT_GT(regs, 0);
    soc.misc(0).poke(0x2100, 0x1234abcd);
    EXPECT_EQ(root.load(static_cast<std::uint64_t>(regs) + 0x2100, 4), 0x1234abcdu);
    // Clears the record of the accesses so far, so that the log compared below holds just the
    // store.
    soc.misc(0).clear_log();
    root.store(static_cast<std::uint64_t>(regs) + 0x2104, 2, 0xbeef);
    // A two-byte store has to reach the device as one two-byte write at the same offset, neither
    // widened nor split.
    EXPECT_EQ(soc.misc(0).log(), (std::vector<hwbus::Access>{{true, 0x2104, 2, 0xbeef}}));

    std::int64_t shm = root.mmap(fd, 0x2000, 1 * 4096);
    ASSERT_GT(shm, 0);
    *reinterpret_cast<u32 *>(pages + 0x1ffc) = 0x23333;
    // The last word of the second page is read, which shows that the offset of 4096 chose map 1
    // and did not skip its first page.
    EXPECT_EQ(root.load(static_cast<std::uint64_t>(shm) + 0x1ffc, 4), 0x23333u);
    root.store(static_cast<std::uint64_t>(shm), 4, 77);
    EXPECT_EQ(*reinterpret_cast<u32 *>(pages), 77u);

    EXPECT_EQ(root.mmap(fd, 0x4000, 0), -EINVAL);         // longer than map 0
    EXPECT_EQ(root.mmap(fd, 0x3000, 1 * 4096), -EINVAL);  // longer than map 1
    EXPECT_EQ(root.mmap(fd, 0x1000, 2 * 4096), -EINVAL);  // no map 2
    // UIO's map table has five slots, so index 5 lies beyond the table, whereas index 2 above is
    // an unused slot within it.
    EXPECT_EQ(root.mmap(fd, 0x1000, 5 * 4096), -EINVAL);
}

// The fixture leaves info.irq at 0, meaning no interrupt, so both reading the event count and
// writing the control word fail with -EIO before anything else matters.
TEST_F(UioTest, ReadWithoutInterruptIsEioAndIrqcontrolNeedsOne) {
    hk::UserProcess root;
    int fd = root.open("/dev/uio0", O_RDWR);
    std::uint64_t buf = root.map(8);
    EXPECT_EQ(root.read(fd, buf, 4), -EIO);
    EXPECT_EQ(root.write(fd, buf, 4), -EIO);
}

TEST_F(UioTest, EventCountFromHardIrqAndIrqcontrol) {
    // The fixture registered the device without an interrupt, so it is taken down, given
    // UIO_IRQ_CUSTOM and registered again. With that value the driver reports events itself
    // through uio_event_notify.
    uio_unregister_device(&info);
    info.irq = UIO_IRQ_CUSTOM;
    ASSERT_EQ(uio_register_device(&parent, &info), 0);
    hk::UserProcess root;
    // With O_NONBLOCK a read that finds no new event returns -EAGAIN; without it the read would
    // wait.
    int fd = root.open("/dev/uio0", O_RDWR | O_NONBLOCK);
    std::uint64_t buf = root.map(8);
    EXPECT_EQ(root.read(fd, buf, 4), -EAGAIN);
    hk::run_in_irq(notify_from_irq, &info);
    hk::run_in_irq(notify_from_irq, &info);
    // A read must ask for exactly 4 bytes, the size of the count. The refused one does not use up
    // the events, as the next read still delivers them.
    EXPECT_EQ(root.read(fd, buf, 3), -EINVAL);
    EXPECT_EQ(root.read(fd, buf, 4), 4);
    u32 count = 0;
    root.peek(buf, &count, 4);
    // Two events before one read are not queued separately: the read returns the running total, 2.
    // The open file remembers that total, so reading again finds nothing new.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(root.read(fd, buf, 4), -EAGAIN);

    // The device has an interrupt now, so the error is no longer -EIO but -ENOSYS, for the missing
    // irqcontrol callback.
    EXPECT_EQ(root.write(fd, buf, 4), -ENOSYS);
    uio_unregister_device(&info);
    info.irqcontrol = record_irqcontrol;
    ASSERT_EQ(uio_register_device(&parent, &info), 0);
    // The device was registered anew, so it is opened again; fd belongs to the earlier
    // registration.
    int fd2 = root.open("/dev/uio0", O_RDWR);
    // These four bytes are the little-endian number 1, which reaches the callback as its on
    // argument.
    root.poke(buf, "\x01\x00\x00\x00", 4);
    EXPECT_EQ(root.write(fd2, buf, 4), 4);
    EXPECT_EQ(g_irqcontrol_calls, 1);
    EXPECT_EQ(g_irqcontrol_last, 1);
}

TEST_F(UioTest, MappedPagesOutliveTheDriverUntilUnmapped) {
    hk::UserProcess root;
    int fd = root.open("/dev/uio0", O_RDWR);
    std::int64_t shm = root.mmap(fd, 0x2000, 4096);
    ASSERT_GT(shm, 0);
    *reinterpret_cast<u32 *>(pages) = 0x5a5a;
    // The descriptor, the registration and the kernel's own hold on the pages are given up in
    // turn, until the user mapping alone keeps the memory alive.
    EXPECT_EQ(root.close(fd), 0);
    uio_unregister_device(&info);
    free_pages(pages, 1);
    // Tells TearDown that the pages are already freed.
    pages = 0;
    EXPECT_EQ(root.load(static_cast<std::uint64_t>(shm), 4), 0x5a5au);  // the mapping still reaches the pages
    root.store(static_cast<std::uint64_t>(shm) + 4, 4, 1);
    EXPECT_EQ(root.munmap(static_cast<std::uint64_t>(shm)), 0);
    // The mapping held the file; its release at munmap lets go of what the open took.
    EXPECT_EQ(kernel.live_allocations(), 0u);
    EXPECT_FALSE(kernel.node("/dev/uio0").has_value());
    EXPECT_EQ(root.open("/dev/uio0", O_RDWR), -ENOENT);
}

// After an input, pages only a user mapping still holds are no leak of the kernel's; pages the
// kernel allocated and still holds are.
TEST_F(UioTest, AnAllocationMarkCountsThePagesTheKernelHoldsNotThoseOnlyAMappingHolds) {
    hk::UserProcess root;
    const int fd = root.open("/dev/uio0", O_RDWR);
    const std::int64_t shm = root.mmap(fd, 0x2000, 4096);
    ASSERT_GT(shm, 0);
    EXPECT_EQ(root.close(fd), 0);
    const hk::AllocationMark mark;  // the mapping holds the open file until munmap
    uio_unregister_device(&info);
    free_pages(pages, 1);
    pages = 0;
    // Allocated after the mark and still held, so it must be reported: order 0 is one page, 4096
    // bytes. The two shared pages do not appear beside it, since free_pages gave up the kernel's
    // hold and only the mapping keeps them.
    const unsigned long held = __get_free_pages(GFP_KERNEL, 0);
    ASSERT_NE(held, 0u);
    EXPECT_EQ(mark.leaked(), (std::vector<std::string>{"unreferenced object (size 4096): pages"}));
    free_pages(held, 0);
    EXPECT_EQ(mark.leaked(), std::vector<std::string>{});
    EXPECT_EQ(root.munmap(static_cast<std::uint64_t>(shm)), 0);
}

TEST_F(UioTest, RegistrationFaultAndFreePagesFault) {
    uio_info second{};
    second.name = "second";
    second.version = "1";
    hk::ScopedFault failed_register(hk::FaultSite::UioRegisterDevice);
    EXPECT_EQ(uio_register_device(&parent, &second), -ENOMEM);
    EXPECT_FALSE(kernel.node("/dev/uio1").has_value());
    // The fault applied to the first attempt only. The same structure registers now and becomes
    // uio1, as the fixture's device holds uio0.
    ASSERT_EQ(uio_register_device(&parent, &second), 0);
    EXPECT_TRUE(kernel.node("/dev/uio1").has_value());
    uio_unregister_device(&second);

    // The argument 2 picks the second call: the first allocation succeeds, the order 5 one returns
    // 0, and the one after that succeeds again.
    hk::ScopedFault second_pages(hk::FaultSite::GetFreePages, 2);
    unsigned long a = __get_free_pages(GFP_KERNEL, 0);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(__get_free_pages(GFP_KERNEL, 5), 0u);
    free_pages(a, 0);
    unsigned long z = __get_free_pages(GFP_KERNEL | __GFP_ZERO, 5);
    ASSERT_NE(z, 0u);
    EXPECT_EQ(z % 4096, 0u);
    const auto *bytes = reinterpret_cast<const unsigned char *>(z);
    // Order 5 is 32 pages, 131072 bytes; the loop checks each of them, so zeroing only the first
    // page would not pass.
    for (unsigned long i = 0; i < (4096ul << 5); ++i) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
    free_pages(z, 5);
}

}  // namespace
