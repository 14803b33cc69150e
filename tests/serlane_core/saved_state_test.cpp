// Saved-state items at their exact bytes and bits of a macro's 1024-byte block, the argument
// checks, and what the macro core reset and lane reset forget.
#include <array>
#include <cstring>
#include <vector>

#include "serlane_fixture.h"
#include "tavsd_save.h"

namespace serlane_test {
namespace {

using Block1k = std::array<u8, SOFT_RSVD_MACRO_SIZE>;

// Returns a copy, so a picture taken before a call keeps its bytes while the call changes the live
// block. The pointer must have SOFT_RSVD_MACRO_SIZE readable bytes behind it; memcpy fills the
// whole array, which is why b needs no initial value.
Block1k Snapshot(const u8 *block) {
    Block1k b;
    std::memcpy(b.data(), block, b.size());
    return b;
}

// The word goes in with the host's byte order, and memcpy spares the byte array any alignment
// demand. The offset is not checked here, so it must leave room for four bytes: 0x3FC is the
// highest that fits.
void PutWord(Block1k &b, u32 offset, u32 word) {
    std::memcpy(&b[offset], &word, 4);
}

// The block starts zeroed, so word is the complete word after the write, with the item already
// shifted to its place. value and back differ where the item is narrower than what is written:
// 0x12345 in a 16-bit item comes back as 0x2345.
struct ItemCase {
    TAVIX_SAVE_TYPE_E type;
    u32 index;
    u32 value;
    u32 word_offset;  // the one word the write may change
    u32 word;         // its value afterwards
    u32 back;         // what a read gives back
};

class SavedItem : public SerlaneCore, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(SavedItem, WritesOnlyItsBitsAndReadsThemBack) {
    const ItemCase c = GetParam();
    // Copied before the write and patched in one word, so comparing whole blocks also catches a
    // stray change to any other byte.
    Block1k expected = Snapshot(Block(5));
    PutWord(expected, c.word_offset, c.word);
    EXPECT_EQ(chip0_set_save_uint32(0, 5, c.type, c.index, c.value), 0u);
    EXPECT_EQ(Snapshot(Block(5)), expected);
    EXPECT_EQ(Snapshot(Block(4)), Block1k{});  // the neighbouring macros are untouched
    EXPECT_EQ(Snapshot(Block(6)), Block1k{});
    u32 back = 0;
    // The write went in by chip and macro number while the read goes through a context; both have
    // to land on the same bits.
    const CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    EXPECT_EQ(tavsd_get_save_uint32(&ctx, c.type, c.index, &back), 0u);
    EXPECT_EQ(back, c.back);
}

// The offset follows from the index and the item's width. DS_RATE_PLAN_ID[3] is 16 bits wide, so
// it sits at 0x010 + 3 * 2 = 0x016, the upper half of word 0x014, hence 0xBEEF0000.
// DS_PICODE_SEL[7] lies in a word per lane, 0x060 + 7 * 4 = 0x07C, where 5 << 9 gives 0xA00.
INSTANTIATE_TEST_SUITE_P(
    Items, SavedItem,
    ::testing::Values(ItemCase{TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 3, 0xBEEF, 0x014, 0xBEEF0000, 0xBEEF},
                      ItemCase{TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 0, 0x12345, 0x010, 0x2345, 0x2345},
                      ItemCase{TAVIX_SAVE_TYPE_CS_REFCLK_SEL, 1, 1, 0x000, 0x00020000, 1},
                      ItemCase{TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, 12, 0x00C, 0x000C0000, 12},
                      ItemCase{TAVIX_SAVE_TYPE_DS_TX_PN, 2, 0xFFFFFFFF, 0x068, 0x1, 1},
                      ItemCase{TAVIX_SAVE_TYPE_DS_PICODE_SEL, 7, 5, 0x07C, 0xA00, 5},
                      ItemCase{TAVIX_SAVE_TYPE_DS_LINK_STATE, 0, 1, 0x060, 0x1000, 1},
                      ItemCase{TAVIX_SAVE_TYPE_RXTERMCAL, 0, 0x1AB, 0x000, 0xAB000000, 0xAB},
                      ItemCase{TAVIX_SAVE_TYPE_FW_VERSION, 0, 0x42, 0x000, 0x4200, 0x42},
                      ItemCase{TAVIX_SAVE_TYPE_REFCLK_KHZ, 1, 156250, 0x008, 156250, 156250},
                      ItemCase{TAVIX_SAVE_TYPE_DS_CTRL0, 7, 0xA5A5A5A5, 0x05C, 0xA5A5A5A5, 0xA5A5A5A5},
                      ItemCase{TAVIX_SAVE_TYPE_DS_CTLE_OFT1, 1, 0x8001, 0x084, 0x80010000, 0x8001},
                      ItemCase{TAVIX_SAVE_TYPE_DS_GOODEYE_CNT, 6, 9, 0x218, 0x00090000, 9},
                      ItemCase{TAVIX_SAVE_TYPE_FOLLOW_SS_MACRO_ID, 1, 7, 0x230, 0x00070000, 7},
                      ItemCase{TAVIX_SAVE_TYPE_DS_CTLE_TIME, 2, 0x33, 0x244, 0x33, 0x33},
                      ItemCase{TAVIX_SAVE_TYPE_DS_USE_MODE, 5, 48, 0x258, 0x00300000, 48}));

TEST_F(SerlaneCore, ByteItemsCopyTheirOwnLength) {
    TAVIX_SAVE_DATA_U value;
    // The filler would turn up in the block if the write copied more of the union than the item's
    // own bytes.
    std::memset(&value, 0x5A, sizeof(value));
    value.tx_fir = TAVIX_TX_FIR_PARA_S{1, -10, 53, -2, 3, 4, 0};
    EXPECT_EQ(chip0_serdes_save_process(0, 9, TAVIX_WRITE, TAVIX_SAVE_TYPE_DS_TX_PARA, 2, &value), 0u);
    Block1k expected{};
    // Slots are 16 bytes apart but only 12 are copied: slot 2 starts at 0x1A0, and 0x1AC to 0x1AF
    // must stay zero.
    std::memcpy(&expected[0x180 + 2 * 16], &value.tx_fir, 12);
    EXPECT_EQ(Snapshot(Block(9)), expected);

    TAVIX_SAVE_DATA_U rx;
    std::memset(&rx, 0x11, sizeof(rx));
    for (u32 i = 0; i < 24; ++i) {
        Block(9)[0x0C0 + 24 * 3 + i] = static_cast<u8>(i);
    }
    // Slot 3 starts at 0x0C0 + 72 = 0x108. The read fills the first 24 bytes of the union and does
    // not clear what follows, so the 0x11 filler survives there.
    EXPECT_EQ(chip0_serdes_save_process(0, 9, TAVIX_READ, TAVIX_SAVE_TYPE_DS_RX_PARA, 3, &rx), 0u);
    const u8 *bytes = reinterpret_cast<const u8 *>(&rx);
    for (u32 i = 0; i < 24; ++i) {
        EXPECT_EQ(bytes[i], i);
    }
    for (u32 i = 24; i < 28; ++i) {
        EXPECT_EQ(bytes[i], 0x11) << "byte " << i << " of the value is not the item's";
    }
}

// Each kind of bad argument has its own code: 1 for a null value, 2 for the macro, 3 for the type,
// 4 for the index. The index limit belongs to the type: 8 is the first refused for DS_TX_PN, 2 for
// CS_RATE_PLAN_ID.
TEST_F(SerlaneCore, ItemArgumentsAreChecked) {
    TAVIX_SAVE_DATA_U value{};
    EXPECT_EQ(chip0_serdes_save_process(0, 0, TAVIX_WRITE, TAVIX_SAVE_TYPE_DS_TX_PN, 0, nullptr), 1u);
    EXPECT_EQ(chip0_serdes_save_process(0, 11, TAVIX_WRITE, TAVIX_SAVE_TYPE_DS_TX_PN, 0, &value), 2u);
    EXPECT_EQ(chip0_serdes_save_process(0, 0, TAVIX_WRITE, TAVIX_SAVE_TYPE_END, 0, &value), 3u);
    EXPECT_EQ(chip0_serdes_save_process(0, 0, TAVIX_WRITE, TAVIX_SAVE_TYPE_DS_TX_PN, 8, &value), 4u);
    EXPECT_EQ(chip0_serdes_save_process(0, 0, TAVIX_WRITE, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 2, &value), 4u);
    EXPECT_TRUE(LogMatches(
        "Serdes para err chip0_serdes_save_process \\d+: save_type >= sizeof\\(serdes_save_type\\) / "
        "sizeof\\(serdes_save_type\\[0\\]\\)\r\n"));
    // Chip 1 was never initialised: its slot is bound on demand but has no block.
    EXPECT_EQ(chip0_serdes_save_process(1, 0, TAVIX_READ, TAVIX_SAVE_TYPE_DS_TX_PN, 0, &value), 0x315u);
    EXPECT_EQ(chip0_serdes_save_process(8, 0, TAVIX_READ, TAVIX_SAVE_TYPE_DS_TX_PN, 0, &value), 0x1115u);
    u32 out = 77;
    // The wrapper passes the inner code on with one hex digit appended: 0x315 * 16 + 2 = 0x3152.
    EXPECT_EQ(chip0_get_save_uint32(1, 0, TAVIX_SAVE_TYPE_DS_TX_PN, 0, &out), 0x3152u);
    // A failed read leaves the output as it was, so a caller can only tell from the return code.
    EXPECT_EQ(out, 77u);
    EXPECT_EQ(Snapshot(Block(0)), Block1k{});
}

TEST_F(SerlaneCore, MacroCoreResetForgetsFirmwarePlansAndControlWordsOnly) {
    const u32 macro = 2;
    for (u32 i = 0; i < 8; ++i) {
        ASSERT_EQ(chip0_set_save_uint32(0, macro, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, i, 5), 0u);
        ASSERT_EQ(chip0_set_save_uint32(0, macro, TAVIX_SAVE_TYPE_DS_CTRL0, i, 0xC0), 0u);
        ASSERT_EQ(chip0_set_save_uint32(0, macro, TAVIX_SAVE_TYPE_DS_CTRL1, i, 0xC1), 0u);
        ASSERT_EQ(chip0_set_save_uint32(0, macro, TAVIX_SAVE_TYPE_DS_TX_PN, i, 1), 0u);
    }
    ASSERT_EQ(chip0_set_save_uint32(0, macro, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 5), 0u);
    ASSERT_EQ(chip0_set_save_uint32(0, macro, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, 12), 0u);
    ASSERT_EQ(chip0_set_save_uint32(0, macro, TAVIX_SAVE_TYPE_FW_VERSION, 0, 3), 0u);
    ASSERT_EQ(chip0_set_save_uint32(0, macro, TAVIX_SAVE_TYPE_RXTERMCAL, 0, 9), 0u);
    ASSERT_EQ(chip0_set_save_uint32(0, macro, TAVIX_SAVE_TYPE_STRUCT_VERSION, 0, 1), 0u);
    ASSERT_EQ(chip0_set_save_uint32(0, macro, TAVIX_SAVE_TYPE_CS_REFCLK_SEL, 1, 1), 0u);

    // Word 0 mixes items that go with items that stay. The writes above make it 0x09020301; the
    // reset takes out RXTERMCAL's 9 in the top byte and FW_VERSION's 3 in the second lowest, which
    // leaves 0x00020001.
    Block1k expected{};
    PutWord(expected, 0x000, 0x00020001);  // STRUCT_VERSION and CS_REFCLK_SEL[1] stay
    for (u32 i = 0; i < 8; ++i) {
        PutWord(expected, 0x060 + 4 * i, 1);  // polarity stays
    }
    EXPECT_EQ(chip0_serdes_core_rst(0, macro, SERDES_RESET), 0u);
    EXPECT_EQ(Snapshot(Block(macro)), expected);
    sim::RegisterFile &cfg = soc.cfg(0, macro);
    // Exactly one access: the reset writes the whole word without reading it first, and saving
    // items does not touch this window.
    ASSERT_EQ(cfg.log().size(), 1u);
    EXPECT_EQ(cfg.log()[0].addr, 0x2A1Cu);
    EXPECT_EQ(cfg.log()[0].value, 0u);
}

TEST_F(SerlaneCore, LaneResetForgetsTheLanesThreeItems) {
    // Physical lane 45 is lane 1 of macro 6.
    ASSERT_EQ(chip0_set_save_uint32(0, 6, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 0, 17), 0u);
    ASSERT_EQ(chip0_set_save_uint32(0, 6, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 1, 20), 0u);
    ASSERT_EQ(chip0_set_save_uint32(0, 6, TAVIX_SAVE_TYPE_DS_CTRL0, 1, 0xC0), 0u);
    ASSERT_EQ(chip0_set_save_uint32(0, 6, TAVIX_SAVE_TYPE_DS_CTRL1, 1, 0xC1), 0u);
    Block1k expected{};
    // Both lanes' plan ids share this word. It holds 0x00140011 before the reset, which may clear
    // only the upper half and must keep lane 0's 17.
    PutWord(expected, 0x010, 17);
    EXPECT_EQ(chip0_serdes_lane_rst(0, 45, SERDES_RESET), 0u);
    EXPECT_EQ(Snapshot(Block(6)), expected);
}

TEST_F(SerlaneCore, ABlockHandedInByASoftwareRestartIsAdoptedAndNeverFreed) {
    // A restart keeps the saved state in memory of its own and hands it back in.
    std::vector<u8> kept(SOFT_RSVD_MEM_SIZE, 0x5A);
    // SetUp has already given chip 0 a block of its own, which has to be released before another
    // one takes its place.
    ASSERT_EQ(chip0_serdes_software_uninit(0), 0u);
    ASSERT_EQ(chip0_serdes_software_init(0, 1, kept.data(), static_cast<u32>(kept.size())), 0u);
    EXPECT_EQ(g_chip_diff_info[0]->soft_rst_save_addr, kept.data());
    EXPECT_EQ(kept[0], 0x5A);  // adopted as it is, not cleared
    // The vector dies with the test body, so the chip must let go of it first or the registry
    // would keep a pointer to freed memory.
    ASSERT_EQ(chip0_serdes_software_uninit(0), 0u);
    EXPECT_EQ(g_chip_diff_info[0]->soft_rst_save_addr, nullptr);
    EXPECT_EQ(kept[SOFT_RSVD_MEM_SIZE - 1], 0x5A);
    // Back to a block of the module's own for the fixture's tear-down.
    ASSERT_EQ(chip0_serdes_software_init(0, 0, nullptr, 0), 0u);
}

}  // namespace
}  // namespace serlane_test
