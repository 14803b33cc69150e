// The RAM backup contract: NvLocation split, disk placement, checksum slots, TotalCrc and the header
// update both disks' records go through.
#include <Library/RamBackupLib.h>
#include <Library/ZelCommonLib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Checks the RAM backup library's arithmetic and record handling by direct calls, with no machine
// or disk behind them. The layout tests cover how a backup size becomes two memory halves, disk
// sectors, checksum slots and a port and entry for each half. The record tests start from a zeroed
// record, seal it with TotalCrc and change fields to see which of them the checksum covers. The
// order matters there: a change to a covered field after sealing makes the match fail until it is
// undone or the checksum is computed again.
constexpr UINT64 kGiB = 1ull << 30;

// On the heap because the checksummed part alone is 0x4042C bytes, a little over 256 KiB.
std::unique_ptr<RAM_BACKUP_CONFIG_DATA> ZeroRecord() {
    auto cfg = std::make_unique<RAM_BACKUP_CONFIG_DATA>();
    std::memset(cfg.get(), 0, sizeof(*cfg));
    return cfg;
}

TEST(RamBackupLayout, SixteenGiBSplitsIntoTwoHalvesWithTheirSectorsAndSlots) {
    RAM_BACKUP_NV_LOCATION table[RAM_BACKUP_NV_LOCATION_COUNT];
    RamBackupGetNvLocationTable(0x100000000ull, 16 * kGiB, table);
    EXPECT_EQ(table[0].StartAddr, 0x100000000ull);
    EXPECT_EQ(table[0].Length, 8 * kGiB);
    EXPECT_EQ(table[0].NvLocation, 0u);
    EXPECT_EQ(table[1].StartAddr, 0x100000000ull + 8 * kGiB);
    EXPECT_EQ(table[1].Length, 8 * kGiB);
    EXPECT_EQ(table[1].NvLocation, 1u);

    // Half the backup in 512-byte sectors: 8 GiB / 512 equals 16 GiB / 1024, which is 0x1000000.
    EXPECT_EQ(RamBackupNvLocationSizeInLba(16 * kGiB), 16 * kGiB / 1024);
    EXPECT_EQ(RamBackupEntryStartLba(0, 16 * kGiB), 0x100000u);
    // Entry 1 follows entry 0 directly, at 0x100000 + 0x1000000 = 0x1100000.
    EXPECT_EQ(RamBackupEntryStartLba(1, 16 * kGiB), 0x100000u + 16 * kGiB / 1024);
    // M = 8192 MiB per NvLocation: the MiB 4 GiB into entry 1's NvLocation.
    EXPECT_EQ(RamBackupOneMbCrcSlot(1, 8192, 4096), 8192u + 4096u);
    // 64 GiB fills all 65536 slots exactly.
    EXPECT_EQ(RamBackupOneMbCrcSlot(1, 32768, 32767), RAM_BACKUP_ONE_MB_CRC_SLOTS - 1u);
}

TEST(RamBackupLayout, PlacementOfNvLocationsOnOneOrTwoDisks) {
    struct Case {
        // hdd_exist is a bit mask, bit 0 for port 0 and bit 1 for port 1, so 3 means both disks.
        UINT32 hdd_exist, nv_location, port, entry;
    };
    const Case cases[] = {
        {3, 0, 0, 0}, {3, 1, 1, 0},  // two disks: port i, entry 0
        {1, 0, 0, 0}, {1, 1, 0, 1},  // port 0 alone holds both
        {2, 0, 1, 0}, {2, 1, 1, 1},  // port 1 alone holds both
    };
    for (const Case &c : cases) {
        // 99 is no valid answer, so an output that was left unwritten shows up as a mismatch.
        UINT32 port = 99, entry = 99;
        RamBackupEntryPlacement(c.hdd_exist, c.nv_location, &port, &entry);
        EXPECT_EQ(port, c.port) << c.hdd_exist << "/" << c.nv_location;
        EXPECT_EQ(entry, c.entry) << c.hdd_exist << "/" << c.nv_location;
    }
}

TEST(RamBackupLayout, SetupNvSizeByteMapsToSizesAndFourNeverMatches) {
    EXPECT_EQ(RamBackupNvSizeFromSetup(0), 8 * kGiB);
    EXPECT_EQ(RamBackupNvSizeFromSetup(1), 16 * kGiB);
    EXPECT_EQ(RamBackupNvSizeFromSetup(2), 32 * kGiB);
    EXPECT_EQ(RamBackupNvSizeFromSetup(3), 64 * kGiB);
    // Values 0 to 3 double from 8 GiB; 4 does not go on to 128 GiB but gives 0, as any unknown
    // byte should.
    EXPECT_EQ(RamBackupNvSizeFromSetup(4), 0u);
    EXPECT_EQ(RamBackupNvSizeFromSetup(0xFF), 0u);
}

TEST(RamBackupRecord, TotalCrcCoversHeaderAndSlotsButNotFlagAndTail) {
    auto cfg = ZeroRecord();
    cfg->Signature = RAM_BACKUP_SIGNATURE;
    cfg->Version = RAM_BACKUP_CONFIG_VERSION;
    // Filling the last slot puts data at the far end of the covered range, where a range that is
    // too short would miss it.
    cfg->OneMbCrc[RAM_BACKUP_ONE_MB_CRC_SLOTS - 1] = 0x12345678;
    cfg->TotalCrc = RamBackupCalcTotalCrc(cfg.get());
    // TotalCrc is already stored at this point and the result is still the same, so the field lies
    // outside the range it covers.
    EXPECT_EQ(cfg->TotalCrc, CalculateWordCrc32(cfg.get(), 0x4042C));
    EXPECT_TRUE(RamBackupTotalCrcMatches(cfg.get()));

    cfg->RestoreSuccessFlag = 1;
    cfg->Reserved1[sizeof(cfg->Reserved1) - 1] = 0xAA;
    EXPECT_TRUE(RamBackupTotalCrcMatches(cfg.get()));

    // One flipped bit in the last slot is enough to break the match.
    cfg->OneMbCrc[RAM_BACKUP_ONE_MB_CRC_SLOTS - 1] ^= 1;
    EXPECT_FALSE(RamBackupTotalCrcMatches(cfg.get()));
}

TEST(RamBackupRecord, UsedRecordPassesAgainOnceTheSignatureIsWrittenBack) {
    auto cfg = ZeroRecord();
    cfg->Signature = RAM_BACKUP_SIGNATURE;
    cfg->Version = RAM_BACKUP_CONFIG_VERSION;
    cfg->StoreDataSize = 8 * kGiB;
    cfg->TotalCrc = RamBackupCalcTotalCrc(cfg.get());
    cfg->Signature = 0;
    EXPECT_FALSE(RamBackupTotalCrcMatches(cfg.get()));
    cfg->Signature = RAM_BACKUP_SIGNATURE;
    EXPECT_TRUE(RamBackupTotalCrcMatches(cfg.get()));
    // The signature constant must read as this text in memory order, whatever its value looks like
    // as an integer.
    EXPECT_EQ(std::memcmp(&cfg->Signature, "RAMBACUP", 8), 0);
}

TEST(RamBackupRecord, HeaderUpdateOfTwoDisksTogetherGivesEqualVersions) {
    auto port0 = ZeroRecord();
    auto port1 = ZeroRecord();
    port0->BackupVersion = 4;
    port1->BackupVersion = 9;
    port0->RestoreSuccessFlag = 1;
    const UINT32 larger = RamBackupLargerVersion(port0.get(), port1.get());
    EXPECT_EQ(larger, 9u);
    // Both records get the larger version plus one, 9 + 1 = 10, so port 0 jumps from 4 and the two
    // disks agree afterwards.
    UpdateRamBackupConfigHeader(port0.get(), TRUE, larger, 3, 0);
    UpdateRamBackupConfigHeader(port1.get(), TRUE, larger, 3, 1);
    EXPECT_EQ(port0->BackupVersion, 10u);
    EXPECT_EQ(port1->BackupVersion, 10u);
    EXPECT_EQ(port0->HddExistLast, 3u);
    EXPECT_EQ(port1->PortNum, 1u);
    EXPECT_EQ(port0->RestoreSuccessFlag, 0u);
    EXPECT_TRUE(RamBackupTotalCrcMatches(port0.get()));
    EXPECT_TRUE(RamBackupTotalCrcMatches(port1.get()));
}

TEST(RamBackupRecord, HeaderUpdateOfADiskWrittenAloneRaisesOnlyItsOwnVersion) {
    auto port1 = ZeroRecord();
    port1->BackupVersion = 2;
    // With FALSE the larger version 9 is ignored and the record's own 2 becomes 3.
    UpdateRamBackupConfigHeader(port1.get(), FALSE, 9, 2, 1);
    EXPECT_EQ(port1->BackupVersion, 3u);
    EXPECT_EQ(port1->HddExistLast, 2u);
    EXPECT_TRUE(RamBackupTotalCrcMatches(port1.get()));
}

}  // namespace
