#include <gtest/gtest.h>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

#include <linux/io.h>
#include <linux/slab.h>

namespace {

class MmioTest : public ::testing::Test {
protected:
    sim::ArmSoc soc{sim::ChipVersion::Cs};
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

TEST_F(MmioTest, AccessesReachTheModelAtTheirPhysicalAddress)
{
    // Chip 1 macro 5 configuration window on a CS chip.
    void __iomem *cfg = ioremap(0x200000000000ULL + 0x200250000ULL, 0x10000);
    ASSERT_NE(cfg, nullptr);
    writel(0x12345678, static_cast<char *>(cfg) + 0x2A08);
    EXPECT_EQ(soc.cfg(1, 5).peek(0x2A08), 0x12345678u);
    EXPECT_EQ(readb(static_cast<char *>(cfg) + 0x2A09), 0x56);
    EXPECT_EQ(readw(static_cast<char *>(cfg) + 0x2A0A), 0x1234);
    ASSERT_EQ(soc.cfg(1, 5).log().size(), 3u);
    EXPECT_TRUE(soc.cfg(1, 5).log()[0].is_write);
    EXPECT_EQ(soc.cfg(1, 5).log()[0].addr, 0x2A08u);
    iounmap(cfg);
    EXPECT_EQ(kernel.live_mappings(), 0u);
}

TEST_F(MmioTest, UnclaimedAddressReadsAllOnes)
{
    void __iomem *p = ioremap(0x7000000000ULL, 0x1000);
    EXPECT_EQ(readl(p), 0xffffffffu);
    iounmap(p);
}

TEST_F(MmioTest, NthIoremapFails)
{
    hk::fault::fail_ioremap_at(2);
    void __iomem *a = ioremap(0x100200000ULL, 0x1000);
    void __iomem *b = ioremap(0x100200000ULL, 0x1000);
    void __iomem *c = ioremap(0x100200000ULL, 0x1000);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);
    iounmap(a);
    iounmap(c);
}

TEST_F(MmioTest, AddressSpaceIsReusedAfterIounmap)
{
    // A gigabyte window mapped and unmapped a hundred times over needs more than the whole cookie
    // range unless unmapped space returns to use.
    void __iomem *first = nullptr;
    for (int i = 0; i < 100; ++i) {
        void __iomem *p = ioremap(0x100200000ULL, 1ULL << 30);
        ASSERT_NE(p, nullptr) << "mapping " << i;
        if (i == 0) {
            first = p;
        }
        EXPECT_EQ(p, first);
        iounmap(p);
    }
    // Space freed between live windows is found again, and neighbours merge when freed.
    void __iomem *a = ioremap(0x100200000ULL, 0x1000);
    void __iomem *b = ioremap(0x100200000ULL, 0x1000);
    void __iomem *c = ioremap(0x100200000ULL, 0x1000);
    iounmap(b);
    EXPECT_EQ(ioremap(0x100200000ULL, 0x1000), b);
    iounmap(a);
    iounmap(b);
    EXPECT_EQ(ioremap(0x100200000ULL, 0x3000), a);
    EXPECT_EQ(kernel.live_mappings(), 2u);
    iounmap(a);
    iounmap(c);
}

TEST_F(MmioTest, NthAllocationFailsAndLeaksAreCounted)
{
    hk::fault::fail_alloc_at(2);
    void *a = kmalloc(16, GFP_KERNEL);
    void *b = kzalloc(16, GFP_KERNEL);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(kernel.live_allocations(), 1u);
    kfree(a);
    EXPECT_EQ(kernel.live_allocations(), 0u);
}

TEST(MmioDeathTest, DereferencingACookieCrashes)
{
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    volatile std::uint32_t *cookie = static_cast<volatile std::uint32_t *>(ioremap(0x100200000ULL, 0x1000));
    ASSERT_NE(cookie, nullptr);
    EXPECT_DEATH({ (void)*cookie; }, "");
}

TEST(MmioDeathTest, AccessOutsideEveryWindowIsAKernelBug)
{
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    char *cookie = static_cast<char *>(ioremap(0x100200000ULL, 0x1000));
    EXPECT_DEATH(readl(cookie + 0x1000), "MMIO access outside any ioremap window");
}

}  // namespace
