#include <gtest/gtest.h>

#include "sim/register_file.h"

namespace {

TEST(RegisterFile, MasksShapeWhatAWriteLeaves)
{
    sim::RegisterFile r("r", 0x100);
    r.set_reset(0x0, 0xA5A50000);
    r.set_read_only(0x0, 0xFFFF0000);
    r.set_write_1_to_clear(0x4, 0x000000F0);
    r.set_self_clearing(0x8, 0x1);
    r.poke(0x4, 0x000000FF);

    r.write(0x0, 4, 0x12345678);
    r.write(0x4, 4, 0x00000030);  // clears bits 5:4 only; the low nibble is plain and written
    r.write(0x8, 4, 0x00000103);
    EXPECT_EQ(r.peek(0x0), 0xA5A55678u);
    EXPECT_EQ(r.peek(0x4), 0x000000C0u);
    EXPECT_EQ(r.peek(0x8), 0x00000102u);
}

TEST(RegisterFile, NarrowAccessesTouchPartOfTheRegister)
{
    sim::RegisterFile r("r", 0x100);
    r.poke(0x10, 0x11223344);
    EXPECT_EQ(r.read(0x11, 1), 0x33u);
    EXPECT_EQ(r.read(0x12, 2), 0x1122u);
    r.write(0x13, 1, 0xAB);
    EXPECT_EQ(r.peek(0x10), 0xAB223344u);
}

TEST(RegisterFile, StatusArrivesAfterNReadsAndTheLogKeepsOrder)
{
    sim::RegisterFile r("r", 0x100);
    r.value_after_reads(0x20, 2, 0x1);
    EXPECT_EQ(r.read(0x20, 4), 0u);
    EXPECT_EQ(r.read(0x20, 4), 0u);
    EXPECT_EQ(r.read(0x20, 4), 1u);
    r.write(0x24, 4, 9);
    ASSERT_EQ(r.log().size(), 4u);
    EXPECT_FALSE(r.log()[0].is_write);
    EXPECT_EQ(r.log()[2].value, 1u);
    EXPECT_TRUE(r.log()[3].is_write);
    EXPECT_EQ(r.log()[3].addr, 0x24u);
    r.clear_log();
    EXPECT_TRUE(r.log().empty());
}

TEST(RegisterFile, HooksSeeWritesAndRunBeforeReads)
{
    sim::RegisterFile r("r", 0x100);
    std::uint32_t written = 0;
    r.on_write(0x30, [&](std::uint32_t v) { written = v; });
    r.on_read(0x34, [&] { r.poke(0x34, written + 1); });
    r.write(0x30, 4, 41);
    EXPECT_EQ(written, 41u);
    EXPECT_EQ(r.read(0x34, 4), 42u);
}

}  // namespace
