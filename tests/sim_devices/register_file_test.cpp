/*
 * Drives a register file model directly through reads and writes and checks what each leaves
 * behind. Pokes and peeks set up and inspect stored values without adding log entries, while
 * bus-style reads and writes pass through masks, delayed values and hooks and are logged. Each
 * test builds its own instance, so no state carries over between them.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sim/register_file.h"

namespace {

TEST(RegisterFile, MasksShapeWhatAWriteLeaves) {
    sim::RegisterFile r("r", 0x100);
    r.set_reset(0x0, 0xA5A50000);
    r.set_read_only(0x0, 0xFFFF0000);
    r.set_write_1_to_clear(0x4, 0x000000F0);
    r.set_self_clearing(0x8, 0x1);
    // Poke bypasses the masks, which is how the write-1-to-clear bits get set before the write
    // below.
    r.poke(0x4, 0x000000FF);

    r.write(0x0, 4, 0x12345678);
    r.write(0x4, 4, 0x00000030);  // clears bits 5:4 only; the low nibble is plain and written
    // Bit 0 clears itself, so 0x103 is stored as 0x102.
    r.write(0x8, 4, 0x00000103);
    EXPECT_EQ(r.peek(0x0), 0xA5A55678u);
    EXPECT_EQ(r.peek(0x4), 0x000000C0u);
    EXPECT_EQ(r.peek(0x8), 0x00000102u);
}

TEST(RegisterFile, NarrowAccessesTouchPartOfTheRegister) {
    sim::RegisterFile r("r", 0x100);
    r.poke(0x10, 0x11223344);
    // Byte lanes are little-endian: offset 1 selects bits 15:8 of 0x11223344, which is 0x33.
    EXPECT_EQ(r.read(0x11, 1), 0x33u);
    EXPECT_EQ(r.read(0x12, 2), 0x1122u);
    r.write(0x13, 1, 0xAB);
    EXPECT_EQ(r.peek(0x10), 0xAB223344u);
}

TEST(RegisterFile, StatusArrivesAfterNReadsAndTheLogKeepsOrder) {
    sim::RegisterFile r("r", 0x100);
    // The count is of reads that still return the old value: two give 0, the third gives 1.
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

TEST(RegisterFile, HooksSeeWritesAndRunBeforeReads) {
    sim::RegisterFile r("r", 0x100);
    std::uint32_t written = 0;
    r.on_write(0x30, [&](std::uint32_t v) { written = v; });
    // The hook pokes the very register being read, so 42 comes back only if it runs before the
    // value is sampled.
    r.on_read(0x34, [&] { r.poke(0x34, written + 1); });
    r.write(0x30, 4, 41);
    EXPECT_EQ(written, 41u);
    EXPECT_EQ(r.read(0x34, 4), 42u);
}

// Each half of a 64-bit access is its own register: masks, late values and hooks apply per half.
TEST(RegisterFile, SixtyFourBitAccessesHonourBothHalves) {
    sim::RegisterFile r("r", 0x100);
    r.set_reset(0x40, 0xA5A50000);
    r.set_read_only(0x40, 0xFFFF0000);
    r.set_self_clearing(0x40, 0x1);
    r.poke(0x44, 0x000000FF);
    r.set_write_1_to_clear(0x44, 0x000000F0);
    r.set_read_only(0x44, 0xFF000000);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> hooked;
    r.on_write(0x40, [&](std::uint32_t v) { hooked.emplace_back(0x40, v); });
    r.on_write(0x44, [&](std::uint32_t v) { hooked.emplace_back(0x44, v); });

    r.write(0x40, 8, 0x12345630'87654321ULL);
    EXPECT_EQ(r.peek(0x40), 0xA5A54320u);  // read-only top, self-clearing bit 0
    EXPECT_EQ(r.peek(0x44), 0x003456C0u);  // read-only top byte kept; the ones written clear bits 5:4 only
    // Hooks receive the value as written, before masking, with the low half first.
    EXPECT_EQ(hooked,
              (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{0x40, 0x87654321}, {0x44, 0x12345630}}));

    std::vector<std::uint64_t> reads;
    r.on_read(0x48, [&] { reads.push_back(0x48); });
    r.on_read(0x4C, [&] {
        reads.push_back(0x4C);
        r.poke(0x4C, 0xC0DE);
    });
    r.value_after_reads(0x48, 1, 0x600D);
    // The low half still owes one old read, while the high half already shows what its hook has
    // just poked.
    EXPECT_EQ(r.read(0x48, 8), 0x0000C0DE'00000000ULL);
    EXPECT_EQ(r.read(0x48, 8), 0x0000C0DE'0000600DULL);
    EXPECT_EQ(reads, (std::vector<std::uint64_t>{0x48, 0x4C, 0x48, 0x4C}));

    // A 64-bit access is one log entry with its full width, even though its halves are handled
    // separately.
    EXPECT_EQ(r.log(), (std::vector<hwbus::Access>{{true, 0x40, 8, 0x12345630'87654321ULL},
                                                   {false, 0x48, 8, 0x0000C0DE'00000000ULL},
                                                   {false, 0x48, 8, 0x0000C0DE'0000600DULL}}));
}

TEST(RegisterFile, AcceptsOnlyAlignedAccessesInsideItsWindow) {
    sim::RegisterFile r("r", 0x104);  // its last register is 32 bits wide
    // The last case is aligned, but its offset plus 4 wraps to 0, so a plain end-of-range sum
    // would wrongly accept it.
    const struct {
        std::uint64_t offset;
        unsigned width;
        bool accepted;
    } cases[] = {
        {0x00, 8, true},   {0x0F, 1, true},  {0x0E, 2, true},       {0x100, 4, true},
        {0x01, 2, false},  {0x02, 4, false}, {0x04, 8, false},      {0x100, 8, false},
        {0x104, 1, false}, {0x00, 3, false}, {~0ULL - 3, 4, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(r.accepts(c.offset, c.width), c.accepted) << std::hex << c.offset << " width " << c.width;
    }
}

}  // namespace
