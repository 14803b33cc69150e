// Post-package repair: the PPR HOB's list into PprAddress, the CPLD bitmap and one reset.
#include "guid_hob_boot.h"
#include "ppr_hob.h"

#include <ibv_test/machine.h>

#include <algorithm>

namespace {

using ibv_test::MachineTest;
using Bytes_t = std::vector<std::uint8_t>;

// Boots the PPR driver with a HOB left by PEI and checks its effects: the PprAddress variable,
// CPLD register 0xDFF2 and the reset. Bits 7:1 of that register decide whether the driver acts at
// all, so each test sets it before Boot. Variables are examined through a copy: Snapshot must
// follow Boot and precede PprAddress, which searches only that copy.
class BrdPprTest : public MachineTest {
  protected:
    // Boots with a PPR HOB of data bytes (none when empty).
    void Boot(const Bytes_t &hob) {
        platform.images().add(BRD_PPR_DXE_IMAGE, uefi_host::ImageType::DxeDriver);
        ASSERT_TRUE(ibv_test::BootToDxeWithGuidHob(platform, ibv_test::kPprHobGuid, hob));
        ASSERT_EQ(platform.images().results().back().status, EFI_SUCCESS);
    }

    // The pointer leads into variables, so the next Snapshot makes it invalid. A null result means
    // no record had both the name and the GUID when the snapshot was taken.
    const uefi_host::VariableRecord *PprAddress() const {
        for (const auto &v : variables) {
            if (v.name == u"PprAddress" && uefi_host::guid_equal(v.guid, ibv_test::kPprAddressGuid)) {
                return &v;
            }
        }
        return nullptr;
    }
    void Snapshot() { variables = platform.variables().records(); }

    std::vector<uefi_host::VariableRecord> variables;
};

TEST_F(BrdPprTest, FirstBootWritesTheListWithItsCrcThenMarksTheBitmapAndResets) {
    board.cpld().set(0xDFF2, 0x00);
    // Three of the 32 entries are in use. The zero entries are still expected in the variable, as
    // zeros in their fields and not as 0xFF filler.
    Bytes_t hob = ibv_test::PprHobWithEntries(3);
    Boot(hob);
    Snapshot();
    const auto *var = PprAddress();
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->attributes, 7u);
    EXPECT_EQ(var->data, ibv_test::ExpectedPprAddress(hob));
    ASSERT_EQ(var->data.size(), 772u);
    // Bytes 2 and 3 lie between the CRC and the first entry at offset 4 and keep the filler value.
    EXPECT_EQ(var->data[2], 0xFF);
    EXPECT_EQ(var->data[3], 0xFF);
    // The CRC covers all 772 bytes with its own field zero.
    Bytes_t zeroed = var->data;
    zeroed[0] = zeroed[1] = 0;
    std::uint16_t crc = ibv_test::Crc16Xmodem(zeroed);
    // The CRC is stored low byte first.
    EXPECT_EQ(var->data[0], crc & 0xFF);
    EXPECT_EQ(var->data[1], crc >> 8);

    EXPECT_EQ(board.cpld().reg(0xDFF2), 0xFE);
    using Kind = x86_board::ResetControl::Kind;
    EXPECT_EQ(board.reset_control().resets(), std::vector<Kind>{Kind::Cold});
    // The bitmap is written after the variable, the reset after the bitmap.
    const auto &io = board.reset_control().log();
    ASSERT_EQ(io.size(), 1u);
    EXPECT_EQ(io[0].value, 0x0Eu);
    EXPECT_TRUE(Logged("OemPprEntry SetVariable:Success\n"));
    EXPECT_TRUE(Logged("OemPpr ResetSystem\n"));
    // Entry 1 holds 0x01234501 + 1, printed in hexadecimal without the leading zero.
    EXPECT_TRUE(Logged("  PprHobData->PprData[1].row    1234502\n"));
}

TEST_F(BrdPprTest, MarkedBitmapMeansAlreadyDoneAndNothingWritten) {
    struct Case {
        std::uint8_t bitmap;
        const char *line;
    };
    // Any one of bits 7:1 is enough to mean done, so the lowest (0x02) and the highest (0x80) are
    // tried alone beside the full mark 0xFE.
    for (const Case &c : {Case{0xFE, "Already Done PPR OemPprBitMap:0xfe\n"},
                          Case{0x02, "Already Done PPR OemPprBitMap:0x2\n"},
                          Case{0x80, "Already Done PPR OemPprBitMap:0x80\n"}}) {
        SCOPED_TRACE(c.line);
        board.cpld().set(0xDFF2, c.bitmap);
        board.cpld().clear_log();
        platform.debug().clear();
        Boot(ibv_test::PprHobWithEntries(2));
        Snapshot();
        EXPECT_EQ(PprAddress(), nullptr);
        EXPECT_TRUE(Logged(c.line));
        EXPECT_EQ(board.cpld().reg(0xDFF2), c.bitmap);
        // The value check above would miss a driver that writes the same value back; the access
        // log does not.
        for (const auto &a : board.cpld().reg_log()) {
            EXPECT_FALSE(a.is_write);
        }
        EXPECT_TRUE(board.reset_control().resets().empty());
        platform.reboot();
    }
}

TEST_F(BrdPprTest, BitmapOfBitZeroOnlyCountsAsNotDone) {
    board.cpld().set(0xDFF2, 0x01);
    Boot(ibv_test::PprHobWithEntries(1));
    // Bit 0 is outside the mark and is kept: 0x01 & 0xFE is 0, so the repair runs, and 0x01 | 0xFE
    // gives 0xFF.
    EXPECT_EQ(board.cpld().reg(0xDFF2), 0xFF);
    EXPECT_EQ(board.reset_control().resets().size(), 1u);
}

TEST_F(BrdPprTest, FailedWriteLeavesTheBitmapAndNoResetSoTheNextBootRetries) {
    board.cpld().set(0xDFF2, 0x00);
    {
        // The fault ends with this block, so the second boot below can write the variable.
        uefi_host::ScopedFault full(platform, uefi_host::Fault::SetVariableFails(EFI_OUT_OF_RESOURCES));
        Boot(ibv_test::PprHobWithEntries(1));
    }
    EXPECT_TRUE(Logged("OemPprEntry SetVariable:Out of Resources\n"));
    EXPECT_FALSE(Logged("OemPpr ResetSystem\n"));
    // The bitmap has to stay clear after a failed write. Once marked, the next boot would take the
    // repair as done and never store the list.
    EXPECT_EQ(board.cpld().reg(0xDFF2), 0x00);
    EXPECT_TRUE(board.reset_control().resets().empty());

    platform.reboot();
    Boot(ibv_test::PprHobWithEntries(1));
    Snapshot();
    EXPECT_NE(PprAddress(), nullptr);
    EXPECT_EQ(board.cpld().reg(0xDFF2), 0xFE);
}

TEST_F(BrdPprTest, NoHobOrAShortHobDoesNothing) {
    board.cpld().set(0xDFF2, 0x00);
    // Empty data makes the boot helper build no HOB at all.
    Boot({});
    // All 32 entries are filled, so the list is short only because of its length. 632 is the
    // largest size that still fails: 633 to 639 would be rounded up to the full 640.
    Bytes_t short_hob = ibv_test::PprHobWithEntries(32);
    short_hob.resize(632);  // HOB lengths round up to 8 bytes
    platform.reboot();
    Boot(short_hob);
    EXPECT_TRUE(Logged("OemPpr PprHobData too small:632\n"));
    Snapshot();
    EXPECT_EQ(PprAddress(), nullptr);
    EXPECT_TRUE(board.reset_control().resets().empty());
    EXPECT_EQ(board.cpld().reg(0xDFF2), 0x00);
}

}  // namespace
