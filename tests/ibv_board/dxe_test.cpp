// Board platform access library, DXE build: card ids come from the HOBs PEI left.
#include <Library/HobLib.h>

#include "board_test.h"

namespace {

using ibv_board_test::CardHobs;
using ibv_board_test::Raw;

// Row 0 has its id in a HOB and nowhere else, so an answer of 0x61 proves that the HOB was read.
class BoardDxeTest : public ibv_test::MachineTest {
  protected:
    // PEI leaves one HOB for row 0 (id 0x61).
    void SetUp() override {
        // The HOB has to be built before the switch to DXE, where the library can no longer add
        // one.
        Enter(uefi_host::Phase::Pei);
        PCIE_CARD_BOARD_ID_HOB_DATA data;
        std::memcpy(&data.Descriptor, &gPcieCardDescriptors[0], sizeof(data.Descriptor));
        data.BoardId = 0x61;
        ASSERT_NE(BuildGuidDataHob(&gPcieCardBoardIdHobGuid, &data, sizeof(data)), nullptr);
        Enter(uefi_host::Phase::Dxe);
        // 0xFF counts as an empty cache slot, so CMOS cannot answer in place of the HOB or the
        // BMC.
        for (std::uint8_t slot = 0; slot < 16; ++slot) {
            board.cmos().set_extended(slot, 0xFF);
        }
    }
};

TEST_F(BoardDxeTest, HobAnswersWithoutCmosOrBmc) {
    board.cmos().clear_log();
    EXPECT_EQ(GetPcieCardBoardId(&gPcieCardDescriptors[0]), 0x61);
    EXPECT_TRUE(board.cmos().log().empty());
    EXPECT_TRUE(bmc().requests().empty());
}

// Row 2 has no HOB, so the lookup goes on to CMOS, misses, and asks the BMC. The answer is cached
// in CMOS, but the HOB list keeps its single record.
TEST_F(BoardDxeTest, MissingHobFallsBackAndCannotAddOne) {
    bmc().set_card_board_id(Raw(gPcieCardDescriptors[2]), 0x0C);
    EXPECT_EQ(GetPcieCardBoardId(&gPcieCardDescriptors[2]), 0x0C);
    EXPECT_EQ(bmc().requests().size(), 1u);
    EXPECT_EQ(board.cmos().extended(2), 0x0C);
    EXPECT_TRUE(Logged("SetPcieCardBoardIdToHob (Unsupported!!)\n"));
    EXPECT_EQ(SetPcieCardBoardIdToHob(&gPcieCardDescriptors[2], 1), EFI_UNSUPPORTED);
    EXPECT_EQ(CardHobs().size(), 1u);
}

}  // namespace
