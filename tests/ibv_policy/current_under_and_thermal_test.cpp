// The current-under report to the BMC and the DIMM thermal thresholds, each image on the board.
#include "setup_storages.h"

#include <ibv_test/machine.h>

namespace {

using Bytes_t = std::vector<std::uint8_t>;
// Runs one DXE driver image per boot and checks what it did to the simulated hardware.
// DxeImageTest::Boot goes from power-on through PEI and DXE and returns the driver's entry status,
// so the board id, system info, setup bytes and host data must all be in place before it is
// called. The report tests then look at the requests the BMC received. The thermal tests share
// that Boot, add a host-data buffer and preset registers, and look at the register values and
// access logs.
constexpr std::size_t kRefreshMode = 8636;  // in the combined data

class DxeImageTest : public ibv_test::MachineTest {
  protected:
    EFI_STATUS Boot(const char *image) {
        platform.images().add(image, uefi_host::ImageType::DxeDriver);
        platform.power_on();
        platform.run_pei();
        platform.run_dxe();
        // The newest result is taken because a test may call Boot more than once.
        return platform.images().results().back().status;
    }
};

TEST_F(DxeImageTest, CurrentUnderReportCarriesTheOptionForThePresentSockets) {
    board.set_bios_id(2);
    platform.reference_code().set_system_info(0x3, 8);
    ibv_test::PutSetupStorages(platform, {{ibv_test::kPmOffset + 466, 1}});
    EXPECT_EQ(Boot(ZEL_CURRENT_UNDER_REPORT_IMAGE), EFI_SUCCESS);
    ASSERT_EQ(bmc().requests().size(), 1u);
    EXPECT_EQ(bmc().requests()[0].cmd, 0x92);
    // The expected payload is built in three pieces, 9 + 12 + 5 = 26 bytes, and compared as a
    // whole.
    Bytes_t want = {0xE1, 0xB4, 0x00, 0x2C, 0x01, 0x03, 0x00, 0x00, 0x00};
    want = ibv_test::Cat(want, Bytes_t(12, 0));
    want = ibv_test::Cat(want, Bytes_t{0x01, 0x01, 0x01, 0x00, 0x00});
    EXPECT_EQ(bmc().requests()[0].data, want);
    EXPECT_TRUE(Logged(" socketPresentBitMap = 0x3 CurrentUnderReport = 1.\n"));
}

TEST_F(DxeImageTest, CurrentUnderReportOnlyOnItsBoards) {
    for (std::uint8_t bios_id : {4, 33}) {
        SCOPED_TRACE(bios_id);
        board.set_bios_id(bios_id);
        // The option is on for both boards, so the missing request can only be put down to the
        // board id, not to a disabled option.
        ibv_test::PutSetupStorages(platform, {{ibv_test::kPmOffset + 466, 1}});
        EXPECT_EQ(Boot(ZEL_CURRENT_UNDER_REPORT_IMAGE), EFI_SUCCESS);
        EXPECT_TRUE(bmc().requests().empty());
        platform.reboot();
    }
}

TEST_F(DxeImageTest, CurrentUnderReportWithoutSetupFails) {
    // No setup storages are put here. This board id gets as far as reading the option, so the
    // failed lookup becomes the entry status, where boards 4 and 33 return success.
    board.set_bios_id(134);
    EXPECT_EQ(Boot(ZEL_CURRENT_UNDER_REPORT_IMAGE), EFI_NOT_FOUND);
    EXPECT_TRUE(Logged(" GetOptionData(CurrentUnderReport) Fail.Status = Not Found.\n"));
    EXPECT_TRUE(bmc().requests().empty());
}

class SetDimmThermalTest : public DxeImageTest {
  protected:
    // Just large enough for the last DIMM, socket 3, channel 7, slot 1: its value starts at 345 +
    // 73722 + 18424 + 1270 = 93761 and takes 2 bytes, giving 93763.
    static constexpr std::size_t kHostDataSize = 0x159 + 3 * 0x5FFE + 7 * 0xA48 + 0x4F6 + 2;

    void SetUp() override {
        platform.reference_code().host_data().assign(kHostDataSize, 0);
        platform.reference_code().set_system_info(0x1, 2);  // one socket present, two channels
        for (unsigned s = 0; s < 4; ++s) {
            for (unsigned ch = 0; ch < 8; ++ch) {
                // The top byte must survive the driver's update, and the low bits name the socket
                // and channel, so an untouched register can be recognised: socket 2, channel 1
                // holds 0xA1000201.
                board.memory_thermal(s).set(ch, 0, 0xA1000000u | (s << 8) | ch);
                board.memory_thermal(s).set(ch, 1, 0xB2123456u);
            }
        }
    }
    // Stores the value low byte first. SetDimm(3, 1, 1, 0x1000) writes 0x00 at 345 + 73722 + 2632
    // + 1270 = 77969 and 0x10 at 77970.
    void SetDimm(unsigned socket, unsigned channel, unsigned slot, std::uint16_t value) {
        std::size_t at = 0x159 + socket * 0x5FFE + channel * 0xA48 + slot * 0x4F6;
        platform.reference_code().host_data()[at] = static_cast<std::uint8_t>(value);
        platform.reference_code().host_data()[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    // Reads are left out of the count, so a driver that only looks at the registers still gives 0.
    std::size_t Writes() {
        std::size_t n = 0;
        for (unsigned s = 0; s < 4; ++s) {
            for (const auto &a : board.memory_thermal(s).log()) {
                n += a.is_write ? 1 : 0;
            }
        }
        return n;
    }
};

TEST_F(SetDimmThermalTest, RefreshModeSetsTheLowBitsOfEveryChannelOfEverySocket) {
    struct Case {
        std::uint8_t mode;
        std::uint32_t low;
    };
    // Only the lowest byte depends on the mode. The top byte is kept, so in mode 1 the first
    // register becomes 0xA15D584E and in mode 2 0xA15D5800.
    for (const Case &c : {Case{1, 0x5D584E}, Case{2, 0x5D5800}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Called again by hand because the previous mode has already changed the registers; the
        // presets must be back before the next boot.
        SetUp();
        SetDimm(3, 1, 1, 0x1000);  // an absent socket's DIMM counts too
        ibv_test::PutSetupStorages(platform, {{kRefreshMode, c.mode}});
        EXPECT_EQ(Boot(SET_DIMM_THERMAL_IMAGE), EFI_SUCCESS);
        for (unsigned s = 0; s < 4; ++s) {
            for (unsigned ch = 0; ch < 2; ++ch) {
                EXPECT_EQ(board.memory_thermal(s).value(ch, 0), 0xA1000000u | c.low) << s << ' ' << ch;
                EXPECT_EQ(board.memory_thermal(s).value(ch, 1), 0xB2000000u | c.low) << s << ' ' << ch;
            }
            EXPECT_EQ(board.memory_thermal(s).value(2, 0), 0xA1000000u | (s << 8) | 2);  // beyond DdrMaxCh
        }
        platform.reboot();
    }
}

TEST_F(SetDimmThermalTest, UndefinedRefreshModeLogsOnceAndWritesNothing) {
    // The DIMM value is above the threshold, so the driver gets as far as the mode check instead
    // of stopping for want of a matching DIMM.
    SetDimm(0, 0, 0, 0xFFFF);
    ibv_test::PutSetupStorages(platform, {{kRefreshMode, 3}});
    EXPECT_EQ(Boot(SET_DIMM_THERMAL_IMAGE), EFI_SUCCESS);
    EXPECT_EQ(platform.debug().texts(),
              (std::vector<std::string>{"[SetDimmThermalEntry] Start \n", "refreshMode Value undefined\n"}));
    EXPECT_EQ(Writes(), 0u);
}

TEST_F(SetDimmThermalTest, NoDimmAtTheThresholdTouchesNothing) {
    // One below 0x1000, the value that triggers the update in the refresh mode test, and on a
    // channel the driver does look at.
    SetDimm(0, 1, 1, 0x0FFF);
    SetDimm(0, 2, 0, 0x1000);  // beyond DdrMaxCh: not looked at
    ibv_test::PutSetupStorages(platform, {{kRefreshMode, 1}});
    EXPECT_EQ(Boot(SET_DIMM_THERMAL_IMAGE), EFI_SUCCESS);
    for (unsigned s = 0; s < 4; ++s) {
        // Stricter than Writes() == 0, since a mere read would also appear in the log.
        EXPECT_TRUE(board.memory_thermal(s).log().empty());
    }
}

}  // namespace
