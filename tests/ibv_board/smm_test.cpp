// Board platform access library, SMM build (the RAM backup driver's).
#include <Library/HobLib.h>

#include "board_test.h"

namespace {

using ibv_board_test::Raw;

class BoardSmmTest : public ibv_test::MachineTest {
  protected:
    void SetUp() override { Enter(uefi_host::Phase::Smm); }
};

TEST_F(BoardSmmTest, CmosLeavesTheInterruptStateAlone) {
    // The probe is set up before the first access so that it sees them all. The write and the read
    // each take an index access and a data access, which gives the four samples expected below.
    ibv_board_test::CmosInterruptProbe probe(platform.io());
    CmosWrite8(0x72, 0x73, 0x58, 0xCC);
    EXPECT_EQ(CmosRead8(0x72, 0x73, 0x58), 0xCC);
    EXPECT_EQ(probe.states(), std::vector<bool>(4, true));
    EXPECT_EQ(board.cmos().extended(0x58), 0xCC);
}

TEST_F(BoardSmmTest, RowsThirteenAndFourteenAreTheBackupDriversOwn) {
    const auto row13 = Raw(gPcieCardDescriptors[13]);
    const auto row14 = Raw(gPcieCardDescriptors[14]);
    EXPECT_EQ(std::vector<std::uint8_t>(row13.begin(), row13.begin() + 8),
              (std::vector<std::uint8_t>{0x0D, 0x03, 0x05, 0x42, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(std::vector<std::uint8_t>(row14.begin(), row14.begin() + 8),
              (std::vector<std::uint8_t>{0x0E, 0x03, 0x09, 0x42, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_TRUE(std::all_of(row13.begin() + 8, row13.end(), [](std::uint8_t b) { return b == 0; }));
    // No PEI HOB holds these rows: the CMOS cache answers.
    board.cmos().set_extended(13, 0x5D);
    // The value sits at extended CMOS index 13, the number in the row's first byte (0x0D), and
    // must come back unchanged. The empty request list then shows that the BMC was not asked.
    EXPECT_EQ(GetPcieCardBoardId(&gPcieCardDescriptors[13]), 0x5D);
    EXPECT_TRUE(bmc().requests().empty());
}

}  // namespace
