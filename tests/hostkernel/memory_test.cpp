// Allocation as the kernel does it: zero-sized requests, the kmalloc/vmalloc split, leaks found at
// teardown, and allocation faults injected by site and call number.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>

#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host_limits.h"
#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/io.h>
#include <linux/slab.h>
#include <linux/vmalloc.h>

namespace {

class MemoryTest : public ::testing::Test {
  protected:
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

TEST_F(MemoryTest, ZeroSizedRequestsGiveZeroSizePtrFromKmallocAndNullFromVmalloc) {
    EXPECT_EQ(kmalloc(0, GFP_KERNEL), ZERO_SIZE_PTR);
    EXPECT_EQ(kzalloc(0, GFP_KERNEL), ZERO_SIZE_PTR);
    EXPECT_EQ(kcalloc(0, 8, GFP_KERNEL), ZERO_SIZE_PTR);
    EXPECT_EQ(ksize(ZERO_SIZE_PTR), 0u);
    kfree(ZERO_SIZE_PTR);  // accepted, as NULL is
    EXPECT_EQ(vmalloc(0), nullptr);
    EXPECT_EQ(vzalloc(0), nullptr);
    EXPECT_EQ(kernel.live_allocations(), 0u);

    // Shrinking to nothing frees the old block.
    void *p = kmalloc(8, GFP_KERNEL);
    EXPECT_EQ(krealloc(p, 0, GFP_KERNEL), ZERO_SIZE_PTR);
    EXPECT_EQ(kernel.live_allocations(), 0u);
}

TEST_F(MemoryTest, VfreeOfKmallocMemoryWarnsAndFreesNothing) {
    void *p = kmalloc(32, GFP_KERNEL);
    hk::clear_log();
    vfree(p);
    ASSERT_EQ(hk::log_lines().size(), 1u);
    EXPECT_EQ(hk::log_lines()[0].level, 3);
    EXPECT_EQ(hk::log_lines()[0].text.rfind("Trying to vfree() nonexistent vm area (", 0), 0u);
    EXPECT_EQ(kernel.live_allocations(), 1u);
    kfree(p);
    EXPECT_EQ(kernel.live_allocations(), 0u);
}

TEST(MemoryDeathTest, KfreeOfVmallocMemoryIsABug) {
    EXPECT_DEATH(kfree(vmalloc(64)), "kernel BUG at [^\n]+: kfree of vmalloc memory\n");
}

void boot_and_leak() {
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    (void)kmalloc(24, GFP_KERNEL);
    (void)vzalloc(4096);
}

TEST(MemoryDeathTest, MemoryLeftAtKernelTeardownIsListedAndFailsTheTest) {
    EXPECT_DEATH(boot_and_leak(),
                 "kmemleak: 2 new suspected memory leaks\n"
                 "unreferenced object 0x[0-9a-f]+ \\(size (24\\): kmalloc|4096\\): vmalloc)\n"
                 "unreferenced object 0x[0-9a-f]+ \\(size (24\\): kmalloc|4096\\): vmalloc)\n");
}

TEST(MemoryLeaks, AKernelThatFreedEverythingTearsDownQuietly) {
    {
        sim::ArmSoc soc;
        hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
        ASSERT_EQ(kernel.insmod("hk_test_chardev"), 0);
        kfree(kmalloc(24, GFP_KERNEL));
    }
    EXPECT_EQ(hk::log_text().find("kmemleak"), std::string::npos);
}

// Allocators called from a function of their own, which a leak line names as the caller.
[[gnu::noinline]] void *kmalloc_here(std::size_t size) {
    void *p = kmalloc(size, GFP_KERNEL);
    asm volatile("" ::: "memory");  // the call stays a call, not a jump that leaves no return address
    return p;
}

[[gnu::noinline]] void *vzalloc_here(unsigned long size) {
    void *p = vzalloc(size);
    asm volatile("" ::: "memory");
    return p;
}

TEST_F(MemoryTest, AnAllocationMarkNamesEachBlockARunLeftByKindSizeAndCaller) {
    void *kept = kmalloc_here(24);   // held across the run: no leak of the run's
    void *freed = kmalloc_here(40);  // freed by the run, and one allocated again in its place
    void *other = kmalloc(24, GFP_KERNEL);
    const hk::AllocationMark mark;
    kfree(freed);
    kfree(other);  // one fewer block of another caller's hides no leak of this one's
    void *again = kmalloc_here(40);
    void *leak_k = kmalloc_here(24);
    void *leak_v = vzalloc_here(4096);
    kfree(kmalloc_here(8));
    EXPECT_THAT(mark.leaked(),
                testing::ElementsAre(
                    testing::MatchesRegex(
                        R"(unreferenced object \(size 24\): kmalloc from .*kmalloc_here\+0x[0-9a-f]+)"),
                    testing::MatchesRegex(
                        R"(unreferenced object \(size 4096\): vmalloc from .*vzalloc_here\+0x[0-9a-f]+)")));
    kfree(leak_k);
    vfree(leak_v);
    EXPECT_THAT(mark.leaked(), testing::IsEmpty());
    kfree(again);
    kfree(kept);
}

// The module's ioctl 4 keeps a block of the size asked for until the module's exit.
long keep_block(std::uint64_t size) {
    hk::UserProcess user;
    const int fd = user.open("/dev/hk_test", O_RDWR);
    const long ret = user.ioctl(fd, 4, size);
    user.close(fd);
    return ret;
}

TEST_F(MemoryTest, AnAllocationMarkTakesABlockAReloadedModuleAllocatedAgainForTheSameOne) {
    ASSERT_EQ(kernel.insmod("hk_test_chardev"), 0);
    ASSERT_EQ(keep_block(72), 0);
    const hk::AllocationMark mark;
    // The reload maps the module afresh, elsewhere as another module took its place: its block's
    // code is known by the module and the offset, not by the address.
    ASSERT_EQ(kernel.rmmod("hk_test_chardev"), 0);
    ASSERT_EQ(kernel.insmod("hk_test_going"), 0);
    ASSERT_EQ(kernel.insmod("hk_test_chardev"), 0);
    ASSERT_EQ(keep_block(72), 0);
    EXPECT_THAT(mark.leaked(), testing::IsEmpty());
    ASSERT_EQ(keep_block(72), 0);
    EXPECT_THAT(
        mark.leaked(),
        testing::ElementsAre(testing::MatchesRegex(
            R"(unreferenced object \(size 72\): kmalloc from hk_test_ioctl\+0x[0-9a-f]+ \[hk_test_chardev\])")));
}

void leak_after_mark() {
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    const hk::AllocationMark mark;
    mark.check("a run that freed everything");
    (void)kmalloc_here(24);
    mark.check("input 7");
}

TEST(MemoryDeathTest, AnAllocationMarkCheckAbortsListingWhatWasLeft) {
    EXPECT_DEATH(leak_after_mark(),
                 "kmemleak: 1 new suspected memory leaks after input 7\n"
                 "unreferenced object \\(size 24\\): kmalloc from [^\n]*kmalloc_here\\+0x[0-9a-f]+\n");
}

// What each call at every site returned, in call order: true for a success.
struct Calls {
    std::vector<bool> kmalloc, vmalloc, ioremap;
};

Calls call_each_site(int times) {
    Calls out;
    for (int i = 0; i < times; ++i) {
        void *k = kmalloc(8, GFP_KERNEL);
        void *v = vmalloc(8);
        void __iomem *io = ioremap(0x100200000ULL, 0x1000);
        out.kmalloc.push_back(k != nullptr);
        out.vmalloc.push_back(v != nullptr);
        out.ioremap.push_back(io != nullptr);
        kfree(k);
        vfree(v);
        iounmap(io);
    }
    return out;
}

TEST_F(MemoryTest, FaultsAtSeveralSitesWaitForTheirOwnCallNumbers) {
    hk::ScopedFault third_kmalloc(hk::FaultSite::Kmalloc, 3);
    hk::ScopedFault first_ioremap(hk::FaultSite::Ioremap);
    hk::ScopedFault second_vmalloc(hk::FaultSite::Vmalloc, 2);
    Calls c = call_each_site(4);
    EXPECT_EQ(c.kmalloc, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(c.vmalloc, (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(c.ioremap, (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(kernel.live_allocations(), 0u);
    EXPECT_EQ(kernel.live_mappings(), 0u);
}

TEST_F(MemoryTest, ASiteArmedAgainTakesTheNewCountUntilTheInnerGuardGoes) {
    hk::ScopedFault outer(hk::FaultSite::Kmalloc, 3);
    {
        hk::ScopedFault inner(hk::FaultSite::Kmalloc, 2);
        EXPECT_EQ(call_each_site(2).kmalloc, (std::vector<bool>{true, false}));
    }
    EXPECT_EQ(call_each_site(3).kmalloc, (std::vector<bool>{true, true, false}));
}

TEST_F(MemoryTest, AGuardThatGoesDisarmsItsSiteUnused) {
    {
        hk::ScopedFault kmalloc_fault(hk::FaultSite::Kmalloc, 2);
        hk::ScopedFault ioremap_fault(hk::FaultSite::Ioremap);
    }
    Calls c = call_each_site(2);
    EXPECT_EQ(c.kmalloc, (std::vector<bool>{true, true}));
    EXPECT_EQ(c.ioremap, (std::vector<bool>{true, true}));
}

TEST_F(MemoryTest, KmallocSiteCoversWhatIsBuiltOnKmalloc) {
    {
        hk::ScopedFault fault(hk::FaultSite::Kmalloc);
        EXPECT_EQ(kstrdup("x", GFP_KERNEL), nullptr);
    }
    {
        hk::ScopedFault fault(hk::FaultSite::Kmalloc);
        EXPECT_EQ(kcalloc(2, 8, GFP_ATOMIC), nullptr);
    }
    void *p = kmalloc(8, GFP_KERNEL);
    {
        hk::ScopedFault fault(hk::FaultSite::Kmalloc);
        EXPECT_EQ(krealloc(p, 16, GFP_KERNEL), nullptr);
    }
    EXPECT_EQ(ksize(p), 8u);  // a failed krealloc leaves the old block alone
    kfree(p);
}

TEST_F(MemoryTest, DeviceSitesFailTheirCall) {
    hk::ScopedFault second_class(hk::FaultSite::ClassCreate, 2);
    hk::ScopedFault first_region(hk::FaultSite::ChrdevRegion);
    dev_t dev = 0;
    EXPECT_EQ(alloc_chrdev_region(&dev, 0, 1, "x"), -EBUSY);
    struct device_class *a = class_create(nullptr, "a");
    struct device_class *b = class_create(nullptr, "b");
    EXPECT_FALSE(IS_ERR(a));
    EXPECT_EQ(PTR_ERR(b), -ENOMEM);
    class_destroy(a);
}

TEST(FaultSites, AGuardForNoCallIsRefused) {
    for (int nth : {0, -1}) {
        EXPECT_THROW(hk::ScopedFault(hk::FaultSite::Kmalloc, nth), std::invalid_argument) << nth;
    }
}

TEST(FaultSites, PrintAsTheirKernelCall) {
    const std::pair<hk::FaultSite, const char *> cases[] = {
        {hk::FaultSite::Kmalloc, "kmalloc"},
        {hk::FaultSite::ChrdevRegion, "chrdev_region"},
        {hk::FaultSite::PciReadConfig, "pci_read_config"},
        {hk::FaultSite::RequestIrq, "request_irq"},
        {hk::FaultSite::Count, "FaultSite(24)"},
    };
    for (const auto &[site, name] : cases) {
        std::ostringstream os;
        os << site;
        EXPECT_EQ(os.str(), name);
    }
}

// Pages the host would not give: said in the log, and the init that then fails is the load's
// -ENOMEM, not the module's own code; the next load that fails, for a reason of its own, reads it.
TEST(HostMemoryTest, AnInitFailedForHostMemoryReadsENOMEMAndTheNextFailedInitItsOwnCode) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator ends the process where the host refuses it memory";
#endif
    EXPECT_EXIT(
        hk_test::report_and_exit([] {
            sim::ArmSoc soc;
            hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
            // A first load reads what the kernel exports, a file of megabytes.
            if (kernel.insmod("hk_test_init_result") != 0 || kernel.rmmod("hk_test_init_result") != 0) {
                return std::string("no first load");
            }
            // Room for the loads, not for a block of 4 MiB (pages of order 10).
            if (!hk_test::limit_address_space(2 << 20)) {
                return std::string("no address space limit");
            }
            std::string report;
            for (const char *params : {"pages_order=10", "result=-19"}) {
                hk::clear_log();
                const int ret = kernel.insmod("hk_test_init_result", params);
                report += std::string(params) + ": " + std::to_string(ret) + "\n" + hk::log_text();
            }
            return report;
        }),
        ::testing::ExitedWithCode(0),
        ::testing::Eq("pages_order=10: -12\n"
                      "hostkernel: out of host memory: pages of 4194304 bytes\n"
                      "result=-19: -19\n"));
}

}  // namespace
