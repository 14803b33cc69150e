// The boot flag: CPLD register 6 bit 0 at every ReadyToBoot, the other bits kept.
#include <ibv_test/machine.h>

namespace {

class ZelBootFlagTest : public ibv_test::MachineTest {};

TEST_F(ZelBootFlagTest, EveryReadyToBootSetsBitZeroKeepingTheOthers) {
    board.cpld().set(0x06, 0x40);
    platform.images().add(ZEL_BOOT_FLAG_IMAGE, uefi_host::ImageType::DxeDriver);
    platform.power_on();
    platform.run_pei();
    platform.run_dxe();
    ASSERT_EQ(platform.images().results().at(0).status, EFI_SUCCESS);
    EXPECT_EQ(board.cpld().reg(0x06), 0x40);  // nothing before ReadyToBoot
    platform.run_smm();
    platform.ready_to_boot();
    EXPECT_EQ(board.cpld().reg(0x06), 0x41);

    // The BMC or the OS clears it; the next ReadyToBoot signal sets it again.
    board.cpld().set(0x06, 0x00);
    board.cpld().clear_log();
    platform.ready_to_boot();
    EXPECT_EQ(board.cpld().reg(0x06), 0x01);
    const auto &log = board.cpld().reg_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_FALSE(log[0].is_write);
    EXPECT_EQ(log[0].reg, 0x06);
    EXPECT_TRUE(log[1].is_write);
    EXPECT_EQ(log[1].reg, 0x06);
    EXPECT_EQ(log[1].value, 0x01);
}

}  // namespace
