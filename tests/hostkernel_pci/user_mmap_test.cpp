// User mappings of vmalloc_user memory, page by page through a driver's fault handler, with the
// file held; symbol_get and symbol_put; port I/O.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"
#include "sim/register_file.h"

#include <asm/io.h>
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/fs.h>
#include <linux/mm.h>
#include <linux/module.h>
#include <linux/uaccess.h>
#include <linux/vmalloc.h>

namespace {

// A driver of the test's own: mmap of an 8-page vmalloc_user area, either mapped whole at mmap
// time or left to its fault handler, which refuses page 5.
void *g_area;
// When true, test_mmap installs no pages and leaves each one to test_fault. TearDown clears it, so
// a case that wants faulting must set it before its mmap.
bool g_fault_in;
// Counts handler calls, refused ones included.
int g_faults;

// The fault offset is in pages, not bytes: pgoff 3 looks up the page at g_area + 3 * PAGE_SIZE.
vm_fault_t test_fault(vm_fault *vmf) {
    ++g_faults;
    if (vmf->pgoff == 5) {
        return VM_FAULT_SIGBUS;
    }
    page *p = vmalloc_to_page(static_cast<char *>(g_area) + vmf->pgoff * PAGE_SIZE);
    // The reference taken here passes to the mapping, which drops it when the page is unmapped.
    // Without it the unmap would give up a reference that belongs to the area.
    get_page(p);
    vmf->page = p;
    return 0;
}

// The initialisers are positional: test_fault must land in the third member, and the two callbacks
// before it stay null.
const vm_operations_struct g_vm_ops = {nullptr, nullptr, test_fault};

// The operations are installed in both modes, so a page zapped out of a whole mapping can still
// come back through test_fault.
int test_mmap(file *, vm_area_struct *vma) {
    vma->vm_ops = &g_vm_ops;
    return g_fault_in ? 0 : remap_vmalloc_range(vma, g_area, vma->vm_pgoff);
}

class UserMmapTest : public ::testing::Test {
  protected:
    UserMmapTest() : soc(sim::ChipVersion::Cs, 1), kernel(soc.bus(), PLATFORM_MODULE_DIR) {}

    void SetUp() override {
        g_area = vmalloc_user(8 * PAGE_SIZE);
        ASSERT_NE(g_area, nullptr);
        fops.mmap = test_mmap;
        ASSERT_EQ(alloc_chrdev_region(&devt, 0, 1, "mmtest"), 0);
        cdev_init(&cd, &fops);
        ASSERT_EQ(cdev_add(&cd, devt, 1), 0);
        cls = class_create(nullptr, "mmtest");
        ASSERT_NE(device_create(cls, nullptr, devt, nullptr, "mmtest"), nullptr);
        fd = proc.open("/dev/mmtest", O_RDWR);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT in SetUp stopped it early, and fd is then still -1.
        if (fd >= 0) {
            proc.close(fd);
        }
        device_destroy(cls, devt);
        class_destroy(cls);
        cdev_del(&cd);
        unregister_chrdev_region(devt, 1);
        // Frees whatever area g_area names by now, so a case that frees the area itself must put
        // another in its place.
        vfree(g_area);
        g_fault_in = false;
        g_faults = 0;
    }

    // The kernel is built on the bus of soc, so soc has to be declared first: it is then
    // constructed before the kernel and destroyed after it.
    sim::ArmSoc soc;
    hk::Kernel kernel;
    hk::UserProcess proc;
    file_operations fops{};
    dev_t devt = 0;
    cdev cd{};
    device_class *cls = nullptr;
    int fd = -1;
};

TEST_F(UserMmapTest, RemapVmallocRangeRefusesPlainVmallocAndLongMaps) {
    EXPECT_EQ(vmalloc(0), nullptr);
    EXPECT_EQ(vmalloc_user(0), nullptr);
    void *plain = vmalloc(2 * PAGE_SIZE);
    vm_area_struct vma{};
    vma.vm_start = 0x10000;
    vma.vm_end = 0x12000;
    // Only an area marked for user mapping, as vmalloc_user makes it, may be remapped; the size
    // would have fitted here.
    EXPECT_EQ(remap_vmalloc_range(&vma, plain, 0), -EINVAL);
    vfree(plain);
    // The range is two pages long: from offset 6 it ends exactly at the area's eighth page, from
    // offset 7 it would need a ninth.
    EXPECT_EQ(remap_vmalloc_range(&vma, g_area, 6), 0);
    EXPECT_EQ(remap_vmalloc_range(&vma, g_area, 7), -EINVAL);
    vma.vm_end = 0x10000 + 9 * PAGE_SIZE;
    EXPECT_EQ(remap_vmalloc_range(&vma, g_area, 0), -EINVAL);
    EXPECT_EQ(proc.mmap(fd, 9 * PAGE_SIZE, 0), -EINVAL);
    // One page from offset 0 fits the area, so the error below can come only from the armed fault.
    hk::ScopedFault fault(hk::FaultSite::RemapVmallocRange);
    EXPECT_EQ(proc.mmap(fd, PAGE_SIZE, 0), -ENOMEM);
}

// A length rounded up to whole pages wraps to nothing near the top: refused, never an empty area
// or mapping handed back for a length the caller then uses.
TEST_F(UserMmapTest, LengthsThatWrapToWholePagesAreRefused) {
    // Rounding up adds PAGE_SIZE - 1 and masks. The first length is already a whole number of
    // pages and stays as it is; one byte more overflows to 0.
    const struct {
        const char *name;
        unsigned long length;
        bool fits;
    } rows[] = {
        {"the last length that rounds up", ULONG_MAX - PAGE_SIZE + 1, true},
        {"one past it", ULONG_MAX - PAGE_SIZE + 2, false},
        {"the most", ULONG_MAX, false},
    };
    for (const auto &row : rows) {
        if (!row.fits) {
            EXPECT_EQ(vmalloc_user(row.length), nullptr) << row.name;
            EXPECT_EQ(proc.mmap(fd, row.length, 0), -ENOMEM) << row.name;
        } else {
            // Rounds up to the top page: no host holds it, and the driver's area is shorter.
            EXPECT_EQ(proc.mmap(fd, row.length, 0), -EINVAL) << row.name;
        }
    }
}

TEST_F(UserMmapTest, PagesFaultInThroughTheDriverAndARefusedOneIsSigbus) {
    g_fault_in = true;
    std::int64_t a = proc.mmap(fd, 8 * PAGE_SIZE, 0);
    ASSERT_GT(a, 0);
    EXPECT_EQ(g_faults, 0);
    // Written through the kernel's address and read through the user's: both reach the same page,
    // and the little-endian load turns 11 22 33 44 into 0x44332211.
    std::memcpy(static_cast<char *>(g_area) + 3 * PAGE_SIZE + 8, "\x11\x22\x33\x44", 4);
    EXPECT_EQ(proc.load(static_cast<std::uint64_t>(a) + 3 * PAGE_SIZE + 8, 4), 0x44332211u);
    EXPECT_EQ(proc.load(static_cast<std::uint64_t>(a) + 3 * PAGE_SIZE, 8), 0u);
    EXPECT_EQ(g_faults, 1);  // once per page
    EXPECT_THROW(proc.load(static_cast<std::uint64_t>(a) + 5 * PAGE_SIZE, 4), hk::SigBus);
    // Kernel copies do not fault pages in: a page not present is a short copy.
    std::uint32_t v = 0;
    // copy_from_user returns the number of bytes it could not copy, so 4 means that nothing
    // arrived. The store after it does fault page 6 in.
    EXPECT_EQ(copy_from_user(&v, reinterpret_cast<const void *>(a + 6 * PAGE_SIZE), 4), 4u);
    proc.store(static_cast<std::uint64_t>(a) + 6 * PAGE_SIZE, 4, 0xABCD);
    EXPECT_EQ(*reinterpret_cast<std::uint32_t *>(static_cast<char *>(g_area) + 6 * PAGE_SIZE), 0xABCDu);
    EXPECT_EQ(proc.munmap(static_cast<std::uint64_t>(a)), 0);
}

TEST_F(UserMmapTest, AZappedPageRefaultsAndPagesOutliveVfreeUntilUnmapped) {
    std::int64_t a = proc.mmap(fd, 2 * PAGE_SIZE, 0);
    ASSERT_GT(a, 0);
    proc.store(static_cast<std::uint64_t>(a) + PAGE_SIZE, 4, 77);
    EXPECT_EQ(proc.zap(static_cast<std::uint64_t>(a) + PAGE_SIZE, PAGE_SIZE), 0);
    EXPECT_EQ(proc.zap(static_cast<std::uint64_t>(a) + 1, PAGE_SIZE), -EINVAL);
    // The zap removed the mapping's entry but not the data, so this load faults once and finds 77
    // again. It must come before the vfree: the handler would afterwards look in the new one-page
    // area.
    EXPECT_EQ(proc.load(static_cast<std::uint64_t>(a) + PAGE_SIZE, 4), 77u);
    EXPECT_EQ(g_faults, 1);
    vfree(g_area);
    g_area = vmalloc_user(PAGE_SIZE);                                         // TearDown frees this one
    EXPECT_EQ(proc.load(static_cast<std::uint64_t>(a) + PAGE_SIZE, 4), 77u);  // the mapping's references
    EXPECT_EQ(proc.munmap(static_cast<std::uint64_t>(a)), 0);
}

TEST_F(UserMmapTest, AMappingHoldsItsFileAfterClose) {
    int released = 0;
    // fops.release is a plain function pointer, so its lambda cannot capture; it reaches the local
    // count through this static.
    static int *counter;
    counter = &released;
    fops.release = [](inode *, file *) {
        ++*counter;
        return 0;
    };
    int second = proc.open("/dev/mmtest", O_RDWR);
    std::int64_t a = proc.mmap(second, PAGE_SIZE, 0);
    ASSERT_GT(a, 0);
    EXPECT_EQ(proc.close(second), 0);
    // Closing drops the descriptor's hold on the file, but the mapping has its own, so release
    // waits for the munmap.
    EXPECT_EQ(released, 0);
    EXPECT_EQ(proc.munmap(static_cast<std::uint64_t>(a)), 0);
    EXPECT_EQ(released, 1);
    // TearDown closes the fixture's descriptor after the local count is gone, so the callback must
    // be removed first.
    fops.release = nullptr;
}

TEST(SymbolGet, HoldsTheExportingModule) {
    sim::ArmSoc soc(sim::ChipVersion::Cs, 1);
    hk::Kernel kernel(soc.bus(), PLATFORM_MODULE_DIR);
    EXPECT_EQ(__symbol_get("hk_test_answer"), nullptr);
    ASSERT_EQ(kernel.insmod("hk_test_exporter"), 0);
    void *p = __symbol_get("hk_test_answer");
    EXPECT_EQ(p, kernel.symbol("hk_test_answer"));
    // A successful get holds a reference on the exporting module, and the module cannot be
    // unloaded until the matching put.
    EXPECT_EQ(kernel.rmmod("hk_test_exporter"), -EBUSY);
    __symbol_put("hk_test_answer");
    EXPECT_EQ(kernel.rmmod("hk_test_exporter"), 0);
}

TEST(PortIo, ReachesTheIoBusAtItsWidth) {
    hwbus::Bus io("io");
    sim::RegisterFile ports("ports", 0x10);
    // The window starts at 0x210, so port 0x214 is register offset 4 and port 0x216 is offset 6,
    // as the log shows below.
    io.map(0x210, 0x10, &ports);
    EXPECT_EQ(inb(0x214), 0xFF);  // no port bus yet
    hk::set_io_bus(&io);
    outb(0x5A, 0x214);
    outw(0x1234, 0x216);
    EXPECT_EQ(inb(0x214), 0x5A);
    // The four bytes from 0x214 up are 5A 00 34 12, which read little-endian as 0x1234005A.
    EXPECT_EQ(inl(0x214), 0x1234005Au);
    EXPECT_EQ(inb(0x300), 0xFF);  // nobody there
    // The bus is a local of this test, so it is detached before it goes out of scope.
    hk::set_io_bus(nullptr);
    std::vector<hwbus::Access> log = ports.log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], (hwbus::Access{true, 0x4, 1, 0x5A}));
    EXPECT_EQ(log[1], (hwbus::Access{true, 0x6, 2, 0x1234}));
}

}  // namespace
