// The backup type from the SMI's context and the stored RamBackupType, and the procedure table.
#include "backup_job_fixture.h"

#include <Library/SmmServicesTableLib.h>
#include <string>
#include <vector>

namespace ram_backup_job_test {
namespace {

// Checks how the SMI context words and the stored RamBackupType settle the backup type, which
// table rows run for a node variant and type, and which processors are parked. Tests that need a
// stored type write it through StoreType, which replaces the record with one that is zero
// elsewhere, then call SelectRamBackupType and compare its result with the log or the variable.
// The table test reads mRamBackupProcedures without booting a board, while the parking tests boot
// one per parameter to set its processor count.
void StoreType(UINT32 type) {
    RAM_BACKUP_INFO info{};
    info.RamBackupType = type;
    ASSERT_EQ(WriteRamBackupInfo(&info), EFI_SUCCESS);
}

class BackupTypeTest : public BackupJobTest {
  protected:
    void SetUp() override { Boot({.disks = {true, true}}); }
};

struct ContextCase {
    std::vector<UINT32> words;
    UINT32 type;
    const char *line;
};

TEST_F(BackupTypeTest, ContextChoosesTheTypeWhenNoneIsStored) {
    const ContextCase cases[] = {
        {{5, 0}, 2, "BIOS,[BBU]This is a normal power off RAM Backup,"},                    // S5 entry
        {{0, 0}, 2, "BIOS,[BBU]This is a normal power off RAM Backup,"},                    // power button
        {{0xEB, 0}, 4, "BIOS,[BBU]This is a Cold Reset RAM Backup,"},                       // software SMI
        {{132, 0}, 1, "BIOS,[BBU]This is a force power off or AC power loss RAM Backup,"},  // GPI
        {{5, 1}, 1, "BIOS,[BBU]This is a force power off or AC power loss RAM Backup,"},
    };
    for (const ContextCase &c : cases) {
        // The selection stores the type it chose, so without this reset the second case would find
        // type 2 from the first and continue it.
        StoreType(RAM_BACKUP_TYPE_NONE);
        board.bmc().clear_requests();
        std::size_t before = BbuLines().size();
        EXPECT_EQ(SelectRamBackupType(c.words.data()), c.type) << c.words[0];
        EXPECT_EQ(GetRamBackupType(), c.type);
        auto lines = BbuLines();
        // Counting from before the call proves that one selection logs exactly one line, whatever
        // the earlier cases logged.
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), c.line);
    }
}

TEST_F(BackupTypeTest, StoredColdResetContinuesAndReportsResetReason0x34) {
    StoreType(RAM_BACKUP_TYPE_UCE_COLD_RESET);
    // This context alone gives type 1, so a result of 4 shows that the stored type wins over the
    // context.
    UINT32 gpi[2] = {132, 0};
    EXPECT_EQ(SelectRamBackupType(gpi), 4u);
    // The reason sits above bit 0: 0x34 shifted left is 0x68, and with bit 0 set the register
    // reads 0x69.
    EXPECT_EQ(board.cpld().reg(0x38), (0x34 << 1) | 1);
    EXPECT_EQ(BbuLinesWith("Need to continue").size(), 1u);
}

TEST_F(BackupTypeTest, StoredValueOfNoKnownTypeIsIgnored) {
    // 0x33 shares bits with types 1 and 2, so a mere bit test would wrongly accept it as stored.
    StoreType(0x33);
    UINT32 gpi[2] = {132, 0};
    EXPECT_EQ(SelectRamBackupType(gpi), 1u);
    EXPECT_TRUE(BbuLinesWith("Need to continue").empty());
}

TEST_F(BackupTypeTest, MissingVariableIsCreatedWithNoBackupPending) {
    EXPECT_EQ(GetRamBackupType(), RAM_BACKUP_TYPE_NONE);
    RAM_BACKUP_INFO info{};
    ASSERT_EQ(ReadRamBackupInfo(&info), EFI_SUCCESS);
    EXPECT_EQ(+info.RamBackupType, RAM_BACKUP_TYPE_NONE);
    EXPECT_EQ(info.UceInNvMem, 0);
}

// Rows that run for a node variant and a type, by name.
std::vector<std::string> Rows(UINT8 node, UINT32 type) {
    std::vector<std::string> out;
    for (UINT8 row = 0; row < mRamBackupProcedureCount; ++row) {
        // A row needs a common bit in both masks, so a NodeMask of 0, as in row 5, keeps it out of
        // every list.
        if ((mRamBackupProcedures[row].NodeMask & node) != 0 &&
            (mRamBackupProcedures[row].TypeMask & type) != 0) {
            out.push_back(std::to_string(row));
        }
    }
    return out;
}

TEST(BackupTable, RowsByNodeVariantAndType) {
    ASSERT_EQ(mRamBackupProcedureCount, 12);
    using V = std::vector<std::string>;
    EXPECT_EQ(Rows(2, 1), (V{"0", "1", "2", "3", "4", "6", "7", "8", "9", "10", "11"}));
    EXPECT_EQ(Rows(4, 1),
              (V{"0", "1", "2", "6", "7", "8", "9", "10", "11"}));  // no AC-down clearing, no watchdog
    EXPECT_EQ(Rows(2, 2),
              (V{"0", "1", "4", "6", "7", "8", "9", "10", "11"}));  // no parking, no AC-down clearing
    EXPECT_EQ(Rows(2, 4), Rows(2, 2));
    EXPECT_STREQ(mRamBackupProcedures[5].Name, "Powerdown peripheral ports DMA");
    EXPECT_EQ(mRamBackupProcedures[5].NodeMask, 0);
}

struct ParkCase {
    unsigned cpus;
    UINTN executing;
    std::vector<std::uint32_t> halted;
};

class ParkingTest : public BackupJobTest, public ::testing::WithParamInterface<ParkCase> {};

// The eight that stay awake wrap past the last processor: with 16 and number 3 executing, 3 to 10
// stay awake; with 10 and number 9, 9 and 0 to 6 do, leaving 7 and 8 to halt.
TEST_P(ParkingTest, ParksAllButTheExecutingProcessorAndTheSevenAfterIt) {
    const ParkCase &c = GetParam();
    Boot({.disks = {true, true}, .cpus = c.cpus});
    gSmst->CurrentlyExecutingCpu = c.executing;
    EXPECT_EQ(SleepIdleCores(), EFI_SUCCESS);
    EXPECT_EQ(platform.smm().halted_processors(), c.halted);
    auto lines = BbuLinesWith("logic cores");
    if (c.halted.empty()) {
        EXPECT_TRUE(lines.empty());
    } else {
        EXPECT_EQ(lines, (std::vector<std::string>{"BIOS,[BBU]A total of " + std::to_string(c.halted.size()) +
                                                   " logic cores are switched to sleep mode,"}));
    }
    gSmst->CurrentlyExecutingCpu = 0;
    board.power_off();
}

INSTANTIATE_TEST_SUITE_P(Processors, ParkingTest,
                         ::testing::Values(ParkCase{16, 0, {8, 9, 10, 11, 12, 13, 14, 15}},
                                           ParkCase{16, 3, {0, 1, 2, 11, 12, 13, 14, 15}},
                                           ParkCase{10, 9, {7, 8}}, ParkCase{8, 0, {}}));

}  // namespace
}  // namespace ram_backup_job_test
