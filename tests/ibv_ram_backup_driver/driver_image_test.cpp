// The RAM backup driver's image on the board with 8 GiB of NV memory and the restore driver: the
// disabled node's AC loss, the cold-reset backup after an uncorrectable error of the last boot, and
// a stored backup type of no known kind.
#include <Library/RamBackupLib.h>
#include <ram_restore_fixture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ram_restore_test::RamRestoreTest;

class RamBackupImageTest : public RamRestoreTest {
  protected:
    // The backup runs only when the NV memory has a size its Setup byte can name.
    RamBackupImageTest() { nv_size = ram_restore_test::kNvSize; }
    void BootWithBackup() {
        platform.images().add(ZEL_RAM_BACKUP_IMAGE, uefi_host::ImageType::SmmDriver);
        Boot();
    }
    RAM_BACKUP_INFO Info() {
        RAM_BACKUP_INFO info{};
        for (const auto &v : platform.variables().records()) {
            if (v.name == u"RamBackupInfo" && v.data.size() == sizeof(info)) {
                std::memcpy(&info, v.data.data(), sizeof(info));
            }
        }
        return info;
    }
    bool HasLine(const std::string &line) {
        auto lines = BbuLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::vector<std::uint8_t> CpldWrites(std::uint16_t reg) {
        std::vector<std::uint8_t> out;
        for (const auto &a : board.cpld().reg_log()) {
            if (a.is_write && a.reg == reg) {
                out.push_back(a.value);
            }
        }
        return out;
    }
};

TEST_F(RamBackupImageTest, DisabledNodeClearsTheAcInterruptAndPowersOffAtAnAcLoss) {
    x86_board::RamBackupDescription description;
    description.setup_enable = 0;
    MakeBoard(description);
    BootWithBackup();
    EXPECT_TRUE(HasLine("RAM Backup is disabled\n"));
    EXPECT_TRUE(board.smi_control().global_enabled());
    board.lose_ac();
    EXPECT_EQ(CpldWrites(0x87), (std::vector<std::uint8_t>{0, 3}));
    EXPECT_EQ(board.bmc().shutdown_requests(), 1u);
    EXPECT_TRUE(board.powered_off());
    EXPECT_FALSE(HasLine("---Start to execute RAM Backup procedures---"));
}

TEST_F(RamBackupImageTest, UncorrectableErrorOfTheLastBootBacksUpThenResetsCold) {
    board.set_uce_ram_backup_for_saving_data(1);
    MakeBoard();
    BootWithBackup();
    auto lines = BbuLinesAnyTime();
    auto at = [&lines](const std::string &line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    // The software SMI raised during the SMM drivers' set-up runs once they are done.
    EXPECT_LT(at("UCE occurred in last boot, need to RAM Backup and do Cold Reset"),
              at("Current node is ready for RAM Backup"));
    EXPECT_LT(at("Current node is ready for RAM Backup"), at("This is a Cold Reset RAM Backup"));
    // Before the OS and without a restore in this boot the backup is refused, then the reset.
    EXPECT_LT(at("Memory has been retrained. RAM Restore is not completed and has not entered OS."),
              at("RAM Backup procedures is terminated"));
    EXPECT_LT(at("RAM Backup procedures is terminated"), static_cast<long>(lines.size()));
    EXPECT_EQ(Info().UceRamBackupInLastBoot, 1);
    EXPECT_EQ(+Info().RamBackupType, RAM_BACKUP_TYPE_NONE);
    EXPECT_EQ(platform.resets().requests(), std::vector<EFI_RESET_TYPE>{EfiResetCold});
    EXPECT_EQ(platform.smm().pending_software(), std::vector<std::uint8_t>{0xEB});
}

TEST_F(RamBackupImageTest, StoredTypeOfNoKnownKindIsReportedCorruptedAndReset) {
    RAM_BACKUP_INFO info{};
    info.RamBackupType = 0x33;
    std::vector<std::uint8_t> bytes(sizeof(info));
    std::memcpy(bytes.data(), &info, sizeof(info));
    platform.variables().put(u"RamBackupInfo", gRamBackupInfoVariableGuid, RAM_BACKUP_INFO_ATTRIBUTES, bytes);
    x86_board::RamBackupDescription description;
    description.continue_now = true;  // even so, nothing of an unknown kind is continued
    MakeBoard(description);
    BootWithBackup();
    EXPECT_TRUE(HasLine("Last RAM Backup is not finished and data has been corrupted."));
    EXPECT_FALSE(HasLine("---Start to execute RAM Backup procedures---"));
    EXPECT_EQ(+Info().RamBackupType, RAM_BACKUP_TYPE_NONE);
    EXPECT_TRUE(HasLine("Current node is ready for RAM Backup"));
}

// An unfinished backup of a known type continues while the SMM drivers start: before the OS it is
// refused, and the BMC's power-off stops the processor before anything else of the boot's SMM set-up.
TEST_F(RamBackupImageTest, UnfinishedBackupContinuesAtInitialisationAndTheNodeGoesOff) {
    RAM_BACKUP_INFO info{};
    info.RamBackupType = RAM_BACKUP_TYPE_FORCED_OFF;
    std::vector<std::uint8_t> bytes(sizeof(info));
    std::memcpy(bytes.data(), &info, sizeof(info));
    platform.variables().put(u"RamBackupInfo", gRamBackupInfoVariableGuid, RAM_BACKUP_INFO_ATTRIBUTES, bytes);
    x86_board::RamBackupDescription description;
    description.continue_now = true;
    MakeBoard(description);
    BootWithBackup();
    EXPECT_TRUE(HasLine("Last RAM Backup is not finished. Need to continue RAM Backup now"));
    EXPECT_TRUE(HasLine("RAM Backup procedures is terminated"));
    EXPECT_EQ(board.bmc().shutdown_requests(), 1u);
    EXPECT_TRUE(board.powered_off());
    EXPECT_FALSE(
        HasLine("Current node havn't been powered off by BMC. BIOS will execute power off by itself"));
    EXPECT_FALSE(HasLine("Current node is ready for RAM Backup"));
    EXPECT_EQ(+Info().RamBackupType, RAM_BACKUP_TYPE_NONE);
}

}  // namespace
