#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "host_limits.h"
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

TEST_F(MmioTest, AccessesReachTheModelAtTheirPhysicalAddress) {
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

TEST_F(MmioTest, UnclaimedAddressReadsAllOnes) {
    void __iomem *p = ioremap(0x7000000000ULL, 0x1000);
    EXPECT_EQ(readl(p), 0xffffffffu);
    iounmap(p);
}

// The address space an iounmap gives back is used again, and an access through the reused cookie
// reaches the new mapping, not what the cookie meant before.
TEST_F(MmioTest, IoremapReusesTheAddressSpaceAfterIounmap) {
    char *a = static_cast<char *>(ioremap(sim::cfg_base(sim::ChipVersion::Cs, 0, 0), 0x1000));
    char *b = static_cast<char *>(ioremap(sim::cfg_base(sim::ChipVersion::Cs, 0, 1), 0x1000));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    writel(1, a + 0x10);
    iounmap(a);
    char *c = static_cast<char *>(ioremap(sim::serdes_base(sim::ChipVersion::Cs, 1, 1), 0x1000));
    EXPECT_EQ(c, a);
    writel(2, c + 0x10);
    EXPECT_EQ(soc.serdes(1, 1).peek(0x10), 2u);
    EXPECT_EQ(soc.cfg(0, 0).peek(0x10), 1u);
    iounmap(b);
    iounmap(c);

    // Far more than the cookie space would hold without reuse.
    for (int i = 0; i < 200; ++i) {
        void __iomem *big = ioremap(0x100000000ULL, 1ULL << 30);
        ASSERT_NE(big, nullptr) << "cycle " << i;
        iounmap(big);
    }
    EXPECT_EQ(kernel.live_mappings(), 0u);
}

// A window keeps reaching the right model when the bus changes under it: a block mapped inside it
// later, an interceptor added, the block gone again.
TEST_F(MmioTest, AccessesFollowChangesOfTheBus) {
    const std::uint64_t base = sim::serdes_base(sim::ChipVersion::Cs, 0, 0);
    char *w = static_cast<char *>(ioremap(base, sim::kSerdesWindow));
    soc.serdes(0, 0).poke(0x1000, 0x5E5);
    EXPECT_EQ(readl(w + 0x1000), 0x5E5u);

    sim::RegisterFile probe("probe", 0x100);
    probe.poke(0x0, 0x9B0B);
    soc.bus().map(base + 0x1000, 0x100, &probe);
    EXPECT_EQ(readl(w + 0x1000), 0x9B0Bu);
    int id = soc.bus().add_interceptor([](bool, std::uint64_t, unsigned, std::uint64_t *value) {
        *value = 0xFA11;
        return true;
    });
    EXPECT_EQ(readl(w + 0x1000), 0xFA11u);
    soc.bus().remove_interceptor(id);
    soc.bus().unmap(&probe);
    EXPECT_EQ(readl(w + 0x1000), 0x5E5u);
    EXPECT_EQ(probe.log(), (std::vector<hwbus::Access>{{false, 0x0, 4, 0x9B0B}}));
    iounmap(w);
}

// Simulated threads share windows while others map and unmap their own.
TEST_F(MmioTest, ThreadsShareWindowsWhileOthersComeAndGo) {
    char *w = static_cast<char *>(ioremap(sim::cfg_base(sim::ChipVersion::Cs, 0, 2), sim::kCfgWindow));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) {
        threads.emplace_back([w, t] {
            for (std::uint32_t i = 1; i <= 1000; ++i) {
                writel(i, w + 4 * t);
                if (readl(w + 4 * t) != i) {
                    ADD_FAILURE() << "thread " << t << " read back something else";
                    return;
                }
            }
        });
    }
    threads.emplace_back([] {
        for (int i = 0; i < 1000; ++i) {
            char *mine = static_cast<char *>(ioremap(sim::cfg_base(sim::ChipVersion::Cs, 1, 2), 0x100));
            writel(static_cast<u32>(i), mine);
            iounmap(mine);
        }
    });
    for (auto &t : threads) {
        t.join();
    }
    for (unsigned t = 0; t < 4; ++t) {
        EXPECT_EQ(soc.cfg(0, 2).peek(4 * t), 1000u);
    }
    EXPECT_EQ(soc.cfg(0, 2).log().size(), 8000u);
    EXPECT_EQ(soc.cfg(1, 2).peek(0), 999u);
    iounmap(w);
}

TEST_F(MmioTest, NthIoremapFails) {
    hk::ScopedFault fault(hk::FaultSite::Ioremap, 2);
    void __iomem *a = ioremap(0x100200000ULL, 0x1000);
    void __iomem *b = ioremap(0x100200000ULL, 0x1000);
    void __iomem *c = ioremap(0x100200000ULL, 0x1000);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);
    iounmap(a);
    iounmap(c);
}

TEST_F(MmioTest, AddressSpaceIsReusedAfterIounmap) {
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

TEST_F(MmioTest, NthAllocationFailsAndLeaksAreCounted) {
    hk::ScopedFault fault(hk::FaultSite::Kmalloc, 2);
    void *a = kmalloc(16, GFP_KERNEL);
    void *b = kzalloc(16, GFP_KERNEL);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(kernel.live_allocations(), 1u);
    kfree(a);
    EXPECT_EQ(kernel.live_allocations(), 0u);
}

// What ioremap gives for sizes nothing can map and for a page, and what it logs.
std::string ioremap_sizes() {
    std::string report;
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{(64ULL << 30) + 1}, SIZE_MAX, std::size_t{4096}}) {
        hk::clear_log();
        void __iomem *p = ioremap(0x7000000000ULL, size);
        report += std::to_string(size) + ": " + (p != nullptr ? "cookie" : "NULL") + "\n" + hk::log_text();
        iounmap(p);
    }
    return report;
}

constexpr const char *kNothingToMap =
    "0: NULL\n"
    "68719476737: NULL\n"
    "18446744073709551615: NULL\n";

// Nothing to map, or more than the 64 GiB the cookies have: NULL, and no word of host memory,
// whether the host gave the kernel that address space or not.
TEST_F(MmioTest, SizesNothingCanMapGiveNullAndNoWordOfHostMemory) {
    EXPECT_EQ(ioremap_sizes(), std::string(kNothingToMap) + "4096: cookie\n");
}

TEST(MmioHostTest, OnAHostWithoutTheAddressSpaceOnlyAMappingItStopsIsOutOfHostMemory) {
    // A process of its own, started afresh: the kernel takes the address space at its first ioremap.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hk_test::report_and_exit([] {
                    if (!hk_test::limit_address_space(64 << 20)) {
                        return std::string("no address space limit");
                    }
                    sim::ArmSoc soc;
                    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
                    return ioremap_sizes();
                }),
                ::testing::ExitedWithCode(0),
                ::testing::Eq(std::string(kNothingToMap) +
                              "4096: NULL\n"
                              "hostkernel: out of host memory: ioremap's 64 GiB of address space\n"));
}

TEST(MmioDeathTest, DereferencingACookieCrashes) {
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    volatile std::uint32_t *cookie = static_cast<volatile std::uint32_t *>(ioremap(0x100200000ULL, 0x1000));
    ASSERT_NE(cookie, nullptr);
    EXPECT_DEATH({ (void)*cookie; }, "");
}

TEST(MmioDeathTest, AccessOutsideEveryWindowIsAKernelBug) {
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    char *cookie = static_cast<char *>(ioremap(0x100200000ULL, 0x1000));
    EXPECT_DEATH(readl(cookie + 0x1000), "MMIO access outside any ioremap window");
}

// The virtual time the echoed kernel log puts before each line.
const std::string kStamp = "\\[ *[0-9]+\\.[0-9]{6}\\] ";

std::string hex16(const void *p) {
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
    return text;
}

// A misaligned device access is an alignment fault; one the device refuses (a 64-bit read of a
// window's last 32-bit register) a synchronous external abort. Either oopses with the kernel's report.
TEST(MmioDeathTest, MisalignedAccessIsAnAlignmentFault) {
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    char *cookie = static_cast<char *>(ioremap(sim::cfg_base(sim::ChipVersion::Cs, 0, 0), 0x1000));
    const std::string report = "Unable to handle kernel paging request at virtual address " +
                               hex16(cookie + 0x12) + "\n" + kStamp +
                               "Internal error: Oops: 0000000096000021 \\[#1\\] SMP\n" + kStamp +
                               "kernel BUG at .*: unaligned MMIO access \\(alignment fault\\)";
    EXPECT_DEATH(
        {
            hk::set_log_echo(stderr);
            readl(cookie + 0x12);
        },
        report);
    EXPECT_DEATH(
        {
            hk::set_log_echo(stderr);
            writeq(0, cookie + 0x14);
        },
        "Oops: 0000000096000061 .*alignment fault");
}

TEST(MmioDeathTest, AccessTheDeviceRefusesIsAnExternalAbort) {
    hwbus::Bus bus("test mmio");
    sim::RegisterFile regs("regs", 0x104);
    bus.map(0x80000000, 0x104, &regs);
    hk::Kernel kernel{bus, PLATFORM_MODULE_DIR};
    char *cookie = static_cast<char *>(ioremap(0x80000000, 0x108));
    EXPECT_DEATH(
        {
            hk::set_log_echo(stderr);
            readq(cookie + 0x100);
        },
        "Internal error: synchronous external abort: 0000000096000010 \\[#1\\] SMP\n" + kStamp +
            "kernel BUG at .*: bus error on an MMIO read at " + hex16(cookie + 0x100));
    EXPECT_DEATH(
        {
            hk::set_log_echo(stderr);
            writeq(0, cookie + 0x100);
        },
        "synchronous external abort: 0000000096000050");
}

}  // namespace
