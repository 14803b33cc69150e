// Which backup is restored: the record choice between the disks, on images written from the
// on-disk tables, with the BMC lines, the NV memory, both records afterwards and buffer 0's flag.
#include "ram_restore_fixture.h"

#include <cstdio>
#include <optional>
#include <ostream>

namespace ram_restore_test {
namespace {

struct DiskSetup {
    RecordSpec record;
    std::uint8_t seed;  // the NV contents the disk's backup was taken from
};

// One row of the table: what lies on the two disks, and what the driver must report and restore
// from it. The texts are compared after the seconds have been replaced, so a result has to be
// written with "N s".
struct ChoiceCase {
    const char *name;
    std::optional<DiskSetup> port0, port1;
    std::vector<std::string> lines;             // before the result line
    std::optional<std::uint8_t> restored_seed;  // nullopt: nothing restored
    std::string result;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of a dump of its bytes.
void PrintTo(const ChoiceCase &c, std::ostream *os) {
    *os << c.name;
}

// The first number of an entry is the NvLocation. In a two-disk backup each disk holds one
// location, so port 0 carries location 0 and port 1 location 1; a one-disk backup needs both
// entries on the same disk.
const std::vector<EntrySpec> kTwoDiskEntry0 = {{0, 0}};
const std::vector<EntrySpec> kTwoDiskEntry1 = {{1, 0}};
const std::vector<EntrySpec> kOneDiskEntries = {{0, 0}, {1, 1}};

// The table passes 1 for a backup to port 0 alone, 2 for port 1 alone and 3 for both disks.
RecordSpec Rec(std::uint32_t hdd_exist_last, std::uint16_t port, std::uint32_t version,
               std::vector<EntrySpec> entries) {
    RecordSpec r;
    r.hdd_exist_last = hdd_exist_last;
    r.port_num = port;
    r.backup_version = version;
    r.entries = std::move(entries);
    return r;
}

class RecordChoiceTest : public RamRestoreTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(RecordChoiceTest, RestoresTheChosenBackup) {
    const ChoiceCase &c = GetParam();
    x86_board::RamBackupDescription d;
    // Port 0 has a disk in every case, while port 1 gets one just when the case describes it, so a
    // null setup there means no disk at all rather than an empty one.
    d.backup_ports = {true, c.port1.has_value()};
    MakeBoard(d);
    const BackupImageWriter writer = Writer();
    std::vector<std::uint8_t> written[2];
    const std::optional<DiskSetup> *setups[2] = {&c.port0, &c.port1};
    for (unsigned port = 0; port < 2; ++port) {
        if (setups[port]->has_value()) {
            const DiskSetup &s = **setups[port];
            writer.write(Disk(port), s.record, SampleContent(s.seed));
            // Rebuilt from the same arguments as the write above, this is the record as it stood
            // before the boot, which ExpectRecordUsed() needs for its comparison.
            written[port] = writer.record(s.record, SampleContent(s.seed));
        }
    }

    Boot();

    std::vector<std::string> want = {"---Start to execute RAM Restore procedures---"};
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    want.push_back(c.result);
    if (c.restored_seed) {
        want.push_back(AddressLine());
    }
    EXPECT_EQ(BbuLinesAnyTime(), want);
    if (c.restored_seed) {
        ExpectNvMemoryHolds(SampleContent(*c.restored_seed));
    } else {
        ExpectNvMemoryZero();
    }
    // The records are used up on every disk that had one, also on the disk that lost the choice
    // and when nothing was restored. A backup that was passed over is therefore not offered again
    // at a later boot.
    for (unsigned port = 0; port < 2; ++port) {
        if (setups[port]->has_value()) {
            ExpectRecordUsed(port, written[port]);
        }
    }
    EXPECT_EQ(Buffer0RestoreFlag(), c.restored_seed ? 1u : 0u);
}

const char *const kNoValidConfig =
    "RAM Restore is failed: No valid RAM Backup config data in Hdd. Total time: N s";

// Different seeds on the two disks show whose data arrived. Versions 5 and 7 of single-disk
// backups restore seed 2 from port 1, while 5 and 5 restore seed 1 from port 0. A double backup
// with versions 4 and 5 restores neither half, although 5 is newer, but a single-disk version 5
// beats half of a double version 4.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordChoiceTest,
    ::testing::Values(
        ChoiceCase{"DoubleDiskEqualVersions",
                   DiskSetup{Rec(3, 0, 4, kTwoDiskEntry0), 1},
                   DiskSetup{Rec(3, 1, 4, kTwoDiskEntry1), 1},
                   {"This is a double valid HDD RAM Restore"},
                   1,
                   kSuccess},
        ChoiceCase{"DoubleDiskUnequalVersions",
                   DiskSetup{Rec(3, 0, 4, kTwoDiskEntry0), 1},
                   DiskSetup{Rec(3, 1, 5, kTwoDiskEntry1), 1},
                   {"RAM Restore HddExistLast check failed:It should be a double disk backup but their "
                    "BackupVersion are not equal"},
                   std::nullopt,
                   kNoValidConfig},
        ChoiceCase{"LaterSingleDiskBackupWinsOverDouble",
                   DiskSetup{Rec(3, 0, 4, kTwoDiskEntry0), 1},
                   DiskSetup{Rec(2, 1, 5, kOneDiskEntries), 2},
                   {},
                   2,
                   kSuccess},
        ChoiceCase{"SingleDiskBackupsLargerVersionWins",
                   DiskSetup{Rec(1, 0, 5, kOneDiskEntries), 1},
                   DiskSetup{Rec(2, 1, 7, kOneDiskEntries), 2},
                   {},
                   2,
                   kSuccess},
        ChoiceCase{"SingleDiskBackupsEqualVersionsTrustPort0",
                   DiskSetup{Rec(1, 0, 5, kOneDiskEntries), 1},
                   DiskSetup{Rec(2, 1, 5, kOneDiskEntries), 2},
                   {},
                   1,
                   kSuccess},
        ChoiceCase{
            "OnlyValidDiskClaimsADoubleBackup",
            DiskSetup{Rec(3, 0, 4, kTwoDiskEntry0), 1},
            std::nullopt,
            {"RAM Restore HddExistLast check failed: Only one disk is valid but its HddExistLasts is 3"},
            std::nullopt,
            kNoValidConfig}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(RamRestoreTest, BadPrimaryTotalCrcFallsBackToTheSecondCopy) {
    x86_board::RamBackupDescription d;
    d.backup_ports = {true, false};
    MakeBoard(d);
    const RecordSpec spec = Rec(1, 0, 3, kOneDiskEntries);
    Writer().write(Disk(0), spec, SampleContent(5));
    const auto good = Writer().record(spec, SampleContent(5));
    // Flipping all eight bits guarantees a stored checksum byte that differs from the good one,
    // whatever its value. Just the primary copy is changed, so the second still passes.
    const std::uint8_t broken = static_cast<std::uint8_t>(good[kTotalCrcOffset] ^ 0xFF);
    Disk(0).poke(kPrimaryLba * 512 + kTotalCrcOffset, &broken, 1);

    Boot();

    EXPECT_EQ(BbuLinesAnyTime(),
              (std::vector<std::string>{"---Start to execute RAM Restore procedures---",
                                        "Port 0 Config data total crc check failed",
                                        "This is a single valid HDD RAM Restore", kSuccess, AddressLine()}));
    ExpectNvMemoryHolds(SampleContent(5));
    ExpectRecordUsed(0, good);  // both copies now carry the good record, invalidated
    EXPECT_EQ(Buffer0RestoreFlag(), 1u);
}

}  // namespace
}  // namespace ram_restore_test
