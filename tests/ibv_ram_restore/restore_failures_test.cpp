// Restores that stop or fail: no valid record, an uncorrectable error in the NV memory, a per-MiB
// checksum mismatch with and without the forced restore, records the driver must refuse, and the
// disks it must leave alone.
#include "ram_restore_fixture.h"

#include <Library/RamBackupLib.h>

#include <cstdio>
#include <iterator>

#include "vclock/clock.h"

namespace ram_restore_test {
namespace {

using x86_board::SataDisk;

// Sent when no usable record is found at all. It carries no time, so tests that expect it can
// compare BbuLines() directly.
const char *const kNoValid = "There isn't valid or newer data in HDD, stop RAM Restore";

// Reads of the data area (at or past LBA 0x100000) in the disk's log.
bool DataWasRead(const SataDisk &disk) {
    for (const auto &a : disk.access_log()) {
        // The start of the read decides: one that begins below kDataLba is not counted, which
        // keeps the reads of the records out.
        if (a.op == SataDisk::Op::Read && a.lba >= kDataLba) {
            return true;
        }
    }
    return false;
}

TEST_F(RamRestoreTest, NoValidRecordStopsWithoutWritingAndChecksAgainAtTheNextReadyToBoot) {
    MakeBoard();
    Boot();
    EXPECT_EQ(BbuLines(), (std::vector<std::string>{kStart, kNoValid}));
    EXPECT_FALSE(DiskWasWritten(0));
    EXPECT_FALSE(DiskWasWritten(1));

    // The BMC lines accumulate over the test, so the second check appears as a repeat of the first
    // pair. The disk logs are not cleared again either, and the last two expectations cover both
    // checks.
    platform.ready_to_boot();
    EXPECT_EQ(BbuLines(), (std::vector<std::string>{kStart, kNoValid, kStart, kNoValid}));
    EXPECT_FALSE(DiskWasWritten(0));
    EXPECT_FALSE(DiskWasWritten(1));
}

TEST_F(RamRestoreTest, UceInNvMemoryAbandonsTheBackupWithoutTouchingTheDisks) {
    MakeBoard();
    // A valid backup has to be present, or the empty logs and the zero NV memory below would prove
    // nothing about the error being the reason.
    Writer().write(Disk(0), SingleDisk(3), SampleContent(1));
    RAM_BACKUP_INFO info{};
    info.UceInNvMem = 1;
    info.RamBackupType = RAM_BACKUP_TYPE_NONE;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(&info);
    // Attributes 7 combine non-volatile, boot service and runtime access in UEFI. The driver must
    // keep them when it writes the variable back.
    platform.variables().put(u"RamBackupInfo", gRamBackupInfoVariableGuid, 7, {bytes, bytes + sizeof(info)});

    Boot();

    EXPECT_EQ(
        BbuLinesAnyTime(),
        (std::vector<std::string>{
            kStart, "UCE occurred in NV-Memory during last running time, RAM Backup data will be abandoned",
            "RAM Restore is failed: UCE occurred in NV-Memory. Total time: N s"}));
    // Not even the records may be read: the decision to abandon the backup comes before any disk
    // access, so the record on port 0 stays valid.
    EXPECT_TRUE(Disk(0).access_log().empty());
    EXPECT_TRUE(Disk(1).access_log().empty());
    bool found = false;
    for (const auto &v : platform.variables().records()) {
        if (v.name == u"RamBackupInfo") {
            found = true;
            std::vector<std::uint8_t> want(bytes, bytes + sizeof(info));
            // Byte 0 is the one change allowed. All other bytes must survive, which a driver that
            // rewrote the variable from a fresh structure would fail.
            want[0] = 0;
            EXPECT_EQ(v.data, want);
            EXPECT_EQ(v.attributes, 7u);
        }
    }
    // Without this the loop would pass silently if the driver had deleted the variable.
    EXPECT_TRUE(found);
    ExpectNvMemoryZero();
}

class AlteredMibTest : public RamRestoreTest {
  protected:
    void SetUp() override {
        x86_board::RamBackupDescription d;
        d.backup_ports = {true, false};
        MakeBoard(d);
        Writer().write(Disk(0), SingleDisk(3), SampleContent(1));
        record = Writer().record(SingleDisk(3), SampleContent(1));
        // One byte of the page in NvLocation 1 (MiB 4000 at 8 GiB) differs from what its MiB's
        // checksum was taken over.
        altered = SampleContent(1);
        // The contents are ordered by offset, so the second from the end is the middle one of the
        // three pages. Flipping a single bit is the smallest damage a checksum has to notice.
        std::prev(altered.end(), 2)->second[100] ^= 0x40;
        // Rewrites the data of entry 1 and leaves the record alone. The record therefore still
        // passes its own checks and is chosen, and the damage comes to light in the per-MiB check.
        Writer().write_data(Disk(0), {1, 1}, altered);
    }
    std::vector<std::uint8_t> record;
    NvContent altered;
};

// At 8 GiB the altered MiB's checksum slot lies past the first 4 GiB.
class AlteredMibSizeTest : public AlteredMibTest, public ::testing::WithParamInterface<std::uint64_t> {
  protected:
    // The constructor runs before SetUp(), which builds the board from nv_size; set any later, the
    // size would have no effect on the machine.
    AlteredMibSizeTest() { nv_size = GetParam(); }
};

TEST_P(AlteredMibSizeTest, ChecksumMismatchFailsTheRestoreAndClearsTheNvMemory) {
    Boot();
    EXPECT_EQ(BbuLinesAnyTime(),
              (std::vector<std::string>{kStart, "This is a single valid HDD RAM Restore",
                                        "RAM Restore is failed: 1 MB data crc check. Total time: N s"}));
    ExpectNvMemoryZero();
    // A failed restore uses up the record as well, so the damaged backup is not tried again at the
    // next boot.
    ExpectRecordUsed(0, record);
    EXPECT_EQ(Buffer0RestoreFlag(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AlteredMibSizeTest, ::testing::Values(64 * kMiB, 8 * kGiB),
                         [](const auto &size) { return std::to_string(size.param >> 20) + "MiB"; });

TEST_F(AlteredMibTest, ForcedRestoreIgnoresTheMismatch) {
    // The phases are run one by one instead of through Boot(), because the protocol has to be
    // installed after DXE and before ReadyToBoot.
    platform.images().add(ZEL_RAM_RESTORE_IMAGE, uefi_host::ImageType::DxeDriver);
    platform.power_on();
    platform.run_pei();
    platform.run_dxe();
    static int force_protocol;
    // A null handle asks for a new one. The interface just needs an address that stays valid,
    // which the static variable gives.
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(platform.dxe().install_protocol(&handle, gEfiForceRestoreProtocolGuid, &force_protocol),
              EFI_SUCCESS);

    // These lines are already there before ReadyToBoot, so installing the protocol itself starts
    // the forced restore.
    EXPECT_EQ(BbuLinesAnyTime(),
              (std::vector<std::string>{
                  kStart, "This is a single valid HDD RAM Restore",
                  "RAM Restore is successful. This is a force RAM Restore. Total time: N s", AddressLine()}));
    ExpectNvMemoryHolds(altered);
    ExpectRecordUsed(0, record);
    EXPECT_EQ(Buffer0RestoreFlag(), 1u);

    // The ReadyToBoot check still runs, unforced, and finds the used record.
    platform.run_smm();
    platform.ready_to_boot();
    // Four lines from the forced restore and two from the ReadyToBoot check.
    EXPECT_EQ(BbuLines().size(), 6u);
    EXPECT_EQ(BbuLines()[4], kStart);
    EXPECT_EQ(BbuLines()[5], kNoValid);
}

TEST_F(AlteredMibTest, FailedRestoreOfARecordFlaggedByAnEarlierBootLeavesTheFlagZero) {
    RecordSpec flagged = SingleDisk(3);
    flagged.restore_success_flag = 1;
    Writer().write(Disk(0), flagged, SampleContent(1));
    // Has to follow write(), which would otherwise put the unaltered data back over the changed
    // bit.
    Writer().write_data(Disk(0), {1, 1}, altered);

    Boot();

    EXPECT_EQ(BbuLinesAnyTime().back(), "RAM Restore is failed: 1 MB data crc check. Total time: N s");
    EXPECT_EQ(Buffer0RestoreFlag(), 0u);
    // ExpectRecordUsed() does not fit here: it expects every byte after the first 8 as written,
    // but the flag was written as 1 and must now be 0 on the disk as well as in the buffer.
    auto on_disk = Disk(0).peek(kPrimaryLba * 512 + kRestoreFlagOffset, 4);
    EXPECT_EQ(on_disk, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

// port1 is ignored unless two_disks is set, and the one-disk rows leave it at its defaults.
struct RefusedCase {
    const char *name;
    bool two_disks;
    RecordSpec port0, port1;
    std::vector<std::string> lines;
};

void PrintTo(const RefusedCase &c, std::ostream *os) {
    *os << c.name;
}

class RefusedRecordTest : public RamRestoreTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedRecordTest, FailsWithInvalidParameterBeforeAnyDataRead) {
    const RefusedCase &c = GetParam();
    x86_board::RamBackupDescription d;
    d.backup_ports = {true, c.two_disks};
    MakeBoard(d);
    Writer().write(Disk(0), c.port0, SampleContent(1));
    if (c.two_disks) {
        Writer().write(Disk(1), c.port1, SampleContent(1));
    }
    Boot();
    std::vector<std::string> want = {kStart};
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    want.push_back("RAM Restore is failed: Invalid/NULL Parameter. Total time: N s");
    EXPECT_EQ(BbuLinesAnyTime(), want);
    // Refusal must come before the first data read, so a record that describes the layout wrongly
    // never steers one.
    EXPECT_FALSE(DataWasRead(Disk(0)));
    if (c.two_disks) {
        EXPECT_FALSE(DataWasRead(Disk(1)));
    }
    ExpectNvMemoryZero();
}

RecordSpec CountThree() {
    RecordSpec r = SingleDisk(3);
    // The record still has two entries; just the count it claims is raised to 3.
    r.nv_location_cnt_override = 3;
    return r;
}

// Half of a double backup. Passing the same location for both ports gives two records that agree
// in version and count as a pair, yet name one half of the NV memory twice.
RecordSpec Double(std::uint16_t port, std::uint64_t nv_location) {
    RecordSpec r;
    r.hdd_exist_last = 3;
    r.port_num = port;
    r.backup_version = 4;
    r.entries = {{nv_location, 0}};
    return r;
}

RecordSpec SameLocationTwice() {
    RecordSpec r = SingleDisk(3);
    // Both entries name location 1, so nothing would fill location 0 even though the number of
    // entries is right.
    r.entries = {{1, 0}, {1, 1}};
    return r;
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedRecordTest,
                         ::testing::Values(RefusedCase{"NvLocationCountThree",
                                                       false,
                                                       CountThree(),
                                                       {},
                                                       {"This is a single valid HDD RAM Restore"}},
                                           RefusedCase{"OneNvLocationTwiceInOneRecord",
                                                       false,
                                                       SameLocationTwice(),
                                                       {},
                                                       {"This is a single valid HDD RAM Restore"}},
                                           RefusedCase{"NvLocationZeroOnBothDisks",
                                                       true,
                                                       Double(0, 0),
                                                       Double(1, 0),
                                                       {"This is a double valid HDD RAM Restore"}}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(RamRestoreTest, EntryNamingNeitherNvLocationIsSkippedAndTheShortRestoreFails) {
    x86_board::RamBackupDescription d;
    d.backup_ports = {true, false};
    MakeBoard(d);
    RecordSpec spec = SingleDisk(3);
    // Location 7 does not exist. Unlike the refused records above, this one is restored as far as
    // it goes: entry 0 brings 32 of the 64 MiB, and the total then falls short.
    spec.entries = {{0, 0}, {7, 1}};
    Writer().write(Disk(0), spec, SampleContent(1));

    Boot();

    EXPECT_EQ(BbuLinesAnyTime(),
              (std::vector<std::string>{kStart, "This is a single valid HDD RAM Restore",
                                        "RAM Restore is failed: Restore Length Error. Total time: N s"}));
    for (const auto &a : Disk(0).access_log()) {
        EXPECT_FALSE(a.op == SataDisk::Op::Read && a.lba >= Writer().data_lba(1))
            << "entry 1 read at " << a.lba;
    }
    // The half that entry 0 could have delivered must not remain either.
    ExpectNvMemoryZero();
}

TEST_F(RamRestoreTest, SystemDiskAndPartitionsAreLeftAlone) {
    x86_board::RamBackupDescription d;
    d.backup_ports = {true, false};
    // The partition covers LBA 0x800 up to 0x1000, and the primary record starts right behind it
    // at LBA 4096, so an access that begins one sector too early would be caught.
    d.backup_partitions = {{0x800, 0x800}};
    d.system_disk = true;
    MakeBoard(d);
    Writer().write(Disk(0), SingleDisk(3), SampleContent(2));
    // The system disk carries a valid-looking record of its own; it must not be taken.
    Writer().write(*backup->system_disk(), SingleDisk(9), SampleContent(3));
    // Boot() clears the logs of the two backup ports and not this one.
    backup->system_disk()->clear_access_log();

    Boot();

    EXPECT_EQ(BbuLinesAnyTime(),
              (std::vector<std::string>{kStart, "This is a single valid HDD RAM Restore",
                                        "RAM Restore is successful. Total time: N s", AddressLine()}));
    ExpectNvMemoryHolds(SampleContent(2));
    EXPECT_TRUE(backup->system_disk()->access_log().empty());
    for (const auto &a : Disk(0).access_log()) {
        // An overlap test on half-open ranges: 8 sectors from 0x7F8 end at 0x800 and pass, while 9
        // would fail.
        EXPECT_FALSE(a.lba < 0x1000 && a.lba + a.bytes / 512 > 0x800) << "partition touched at LBA " << a.lba;
    }
}

TEST_F(RamRestoreTest, SuccessfulRestoreTakesVirtualDiskTimeAndReportsIt) {
    x86_board::RamBackupDescription d;
    d.backup_ports = {true, false};
    nv_size = kGiB;  // long enough to take whole seconds
    MakeBoard(d);
    Writer().write(Disk(0), SingleDisk(3), SampleContent(4));
    Boot();
    // 1 GiB in 2 MiB reads at the disk's link rate, plus the two record reads and four record writes.
    const std::uint64_t reads = nv_size / (2 * kMiB);
    const std::uint64_t ns = reads * SataDisk::transfer_nanos(2 * kMiB);
    // Integer division drops the fraction, as the expected message has whole seconds. The sum
    // holds the 512 data reads alone; the record transfers do not enter it.
    const std::uint64_t seconds = ns / vclock::kSec;
    ASSERT_GE(BbuLines().size(), 3u);
    EXPECT_EQ(BbuLines()[2], "RAM Restore is successful. Total time: " + std::to_string(seconds) + " s");
}

}  // namespace
}  // namespace ram_restore_test
