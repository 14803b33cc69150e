#include <gtest/gtest.h>

#include <vector>

#include "hwbus/bus.h"
#include "sim/register_file.h"

namespace {

TEST(Bus, NestedWindowsReachTheInnermostModelAndUnclaimedReadsAllOnes) {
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

TEST(Bus, InterceptorsRunFirstAndCanFallThrough) {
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

// A refused access is a bus error: all ones read, the write dropped, the device untouched, and
// the error on the bus's record.
TEST(Bus, RefusedAccessesAreRecordedBusErrors) {
    hwbus::Bus bus("test");
    sim::RegisterFile regs("regs", 0x104);
    bus.map(0x1000, 0x104, &regs);
    regs.poke(0x100, 0x11111111);
    const struct {
        const char *what;
        std::uint64_t addr;
        unsigned width;
        std::uint64_t all_ones;
    } cases[] = {
        {"misaligned word", 0x1002, 4, 0xffffffffULL},
        {"misaligned half", 0x1011, 2, 0xffffULL},
        {"quad on a word boundary", 0x1004, 8, ~0ULL},
        {"quad running past the window", 0x1100, 8, ~0ULL},
    };
    for (const auto &c : cases) {
        bus.clear_errors();
        regs.clear_log();
        EXPECT_EQ(bus.read(c.addr, c.width), c.all_ones) << c.what;
        bus.write(c.addr, c.width, 0);
        EXPECT_EQ(bus.errors(), (std::vector<hwbus::Access>{{false, c.addr, c.width, c.all_ones},
                                                            {true, c.addr, c.width, 0}}))
            << c.what;
        EXPECT_TRUE(regs.log().empty()) << c.what;
    }
    EXPECT_EQ(regs.peek(0x100), 0x11111111u);
    EXPECT_EQ(regs.peek(0x0), 0u);

    // Through a route the same checks hold.
    bus.clear_errors();
    hwbus::Bus::Route r = bus.route(0x1000, 0x104);
    ASSERT_TRUE(r.direct);
    std::uint64_t v = 0;
    EXPECT_FALSE(bus.read(r, 0x1100, 8, &v));
    EXPECT_EQ(v, ~0ULL);
    EXPECT_FALSE(bus.write(r, 0x1002, 4, 5));
    EXPECT_TRUE(bus.read(r, 0x1100, 4, &v));
    EXPECT_EQ(v, 0x11111111u);
    EXPECT_EQ(bus.errors(), (std::vector<hwbus::Access>{{false, 0x1100, 8, ~0ULL}, {true, 0x1002, 4, 5}}));
}

// A route is direct only where one model answers the whole range; after any change to the map or
// the interceptors it is stale, and an access through it still reaches the right model.
TEST(Bus, RoutesAreDirectOnlyWhereOneModelAnswersAndGoStaleOnChange) {
    hwbus::Bus bus("test");
    sim::RegisterFile outer("outer", 0x10000);
    sim::RegisterFile inner("inner", 0x1000);
    bus.map(0x100000, 0x10000, &outer);
    bus.map(0x104000, 0x1000, &inner);

    const struct {
        std::uint64_t base, size;
        bool direct;
        sim::RegisterFile *dev;
    } cases[] = {
        {0x100000, 0x4000, true, &outer},     // below the nested block
        {0x104000, 0x1000, true, &inner},     // the nested block itself
        {0x100000, 0x10000, false, nullptr},  // holds the nested block
        {0x10F000, 0x2000, false, nullptr},   // runs past the outer window
        {0x200000, 0x1000, true, nullptr},    // nobody's
        {0x0FF000, 0x2000, false, nullptr},   // starts in nobody's, ends in outer
    };
    for (const auto &c : cases) {
        hwbus::Bus::Route r = bus.route(c.base, c.size);
        EXPECT_EQ(r.direct, c.direct) << std::hex << c.base;
        EXPECT_EQ(r.dev, c.dev) << std::hex << c.base;
        EXPECT_TRUE(bus.fresh(r));
    }

    hwbus::Bus::Route low = bus.route(0x100000, 0x4000);
    sim::RegisterFile late("late", 0x1000);
    bus.map(0x101000, 0x1000, &late);  // a block mapped inside the routed range afterwards
    EXPECT_FALSE(bus.fresh(low));
    EXPECT_TRUE(bus.write(low, 0x101010, 4, 0x22));
    EXPECT_EQ(late.peek(0x10), 0x22u);
    EXPECT_EQ(outer.peek(0x1010), 0u);

    low = bus.route(0x100000, 0x4000);
    EXPECT_FALSE(low.direct);
    int id = bus.add_interceptor([](bool, std::uint64_t, unsigned, std::uint64_t *value) {
        *value = 0xdead;
        return true;
    });
    EXPECT_FALSE(bus.fresh(low));
    hwbus::Bus::Route r = bus.route(0x104000, 0x1000);
    EXPECT_FALSE(r.direct);  // every access must pass the interceptors
    std::uint64_t v = 0;
    EXPECT_TRUE(bus.read(r, 0x104000, 4, &v));
    EXPECT_EQ(v, 0xdeadu);
    bus.remove_interceptor(id);
    EXPECT_FALSE(bus.fresh(r));

    // Routes of one bus are never fresh on another.
    hwbus::Bus other("other");
    EXPECT_FALSE(other.fresh(bus.route(0x104000, 0x1000)));
}

}  // namespace
