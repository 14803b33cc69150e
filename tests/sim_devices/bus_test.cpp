#include <gtest/gtest.h>

#include <vector>

#include "hwbus/bus.h"
#include "sim/register_file.h"

namespace {

TEST(Bus, NestedWindowsReachTheInnermostModelAndUnclaimedReadsAllOnes)
{
    hwbus::Bus bus("test");
    sim::RegisterFile outer("outer", 0x10000);
    sim::RegisterFile inner("inner", 0x1000);
    bus.map(0x100000, 0x10000, &outer, "outer");
    bus.map(0x104000, 0x1000, &inner, "inner");

    bus.write(0x100010, 4, 0x11);
    bus.write(0x104010, 4, 0x22);  // inside both: the inner block owns it
    bus.write(0x105010, 4, 0x33);
    EXPECT_EQ(outer.peek(0x10), 0x11u);
    EXPECT_EQ(inner.peek(0x10), 0x22u);
    EXPECT_EQ(outer.peek(0x5010), 0x33u);
    EXPECT_EQ(outer.peek(0x4010), 0u);
    EXPECT_EQ(bus.read(0x200000, 4), 0xffffffffu);
    EXPECT_EQ(bus.read(0x200000, 2), 0xffffu);
    EXPECT_EQ(bus.read(0x200000, 8), ~0ULL);

    bus.unmap(&inner);
    EXPECT_EQ(bus.read(0x104010, 4), 0u);  // now the outer block's
}

TEST(Bus, InterceptorsRunFirstAndCanFallThrough)
{
    hwbus::Bus bus("test");
    sim::RegisterFile regs("regs", 0x100);
    bus.map(0x1000, 0x100, &regs);
    std::vector<std::uint64_t> seen;
    int id = bus.add_interceptor([&](bool is_write, std::uint64_t addr, unsigned, std::uint64_t *value) {
        seen.push_back(addr);
        if (!is_write && addr == 0x1004) {
            *value = 0xdead;  // a failed access answers garbage
            return true;
        }
        return false;
    });
    bus.write(0x1004, 4, 7);
    EXPECT_EQ(bus.read(0x1004, 4), 0xdeadu);
    EXPECT_EQ(bus.read(0x1008, 4), 0u);
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{0x1004, 0x1004, 0x1008}));
    bus.remove_interceptor(id);
    EXPECT_EQ(bus.read(0x1004, 4), 7u);
}

}  // namespace
