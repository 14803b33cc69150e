// Disk faults during a restore: reads and writes are tried three times, a record that cannot be read
// falls back to the second copy, a data sector that cannot be read fails the restore.
#include "ram_restore_fixture.h"

#include <functional>
#include <ostream>
#include <regex>

namespace ram_restore_test {
namespace {

using x86_board::SataDisk;

const char *const kSingle = "This is a single valid HDD RAM Restore";

struct FaultCase {
    const char *name;
    // Runs after the backup has been written and before the boot, so the fault is in place when
    // the driver first reads the disk.
    std::function<void(SataDisk &)> inject;
    bool restored;
    std::string result;
    bool primary_invalidated;  // the used record went back to LBA 4096
};

void PrintTo(const FaultCase &c, std::ostream *os) {
    *os << c.name;
}

class DiskFaultTest : public RamRestoreTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DiskFaultTest, RetriesFallsBackOrFails) {
    const FaultCase &c = GetParam();
    x86_board::RamBackupDescription d;
    d.backup_ports = {true, false};
    MakeBoard(d);
    Writer().write(Disk(0), SingleDisk(2), SampleContent(6));
    // The expected bytes come from the writer and not from the disk, so they do not depend on the
    // injected fault.
    const auto record = Writer().record(SingleDisk(2), SampleContent(6));
    c.inject(Disk(0));

    Boot();

    std::vector<std::string> want = {kStart, kSingle, c.result};
    if (c.restored) {
        want.push_back(AddressLine());
        ExpectNvMemoryHolds(SampleContent(6));
    } else {
        ExpectNvMemoryZero();
    }
    EXPECT_EQ(BbuLinesAnyTime(), want);
    std::vector<std::uint8_t> used = record;
    std::fill(used.begin(), used.begin() + 8, 0);
    // When the primary is not invalidated it must still equal the written record byte for byte,
    // its first 8 bytes included. The second copy is expected to be used in every case, so trouble
    // with the first must not keep the driver from reaching it.
    EXPECT_EQ(Disk(0).peek(kPrimaryLba * 512, kRecordSize), c.primary_invalidated ? used : record);
    EXPECT_EQ(Disk(0).peek(kSecondLba * 512, kRecordSize), used);
}

// Three tries decide the counts: two failing reads leave the third to succeed, and three failing
// writes use up the tries for the primary, so the next write, to the second copy, goes through.
// The bad data sector lies 3 * 4096 sectors of 512 bytes, or 6 MiB, into the data area. That case
// restores nothing, yet its record is still used up.
INSTANTIATE_TEST_SUITE_P(
    Table, DiskFaultTest,
    ::testing::Values(FaultCase{"RecordReadFailingTwiceSucceedsOnTheThirdTry",
                                [](SataDisk &disk) { disk.fail_next_reads(2); }, true, kSuccess, true},
                      FaultCase{"UnreadablePrimaryFallsBackToTheSecondCopy",
                                [](SataDisk &disk) { disk.add_bad_lba(kPrimaryLba + 1); }, true, kSuccess,
                                false},
                      FaultCase{"UnreadableDataSectorFailsWithAnIoError",
                                [](SataDisk &disk) { disk.add_bad_lba(kDataLba + 4096 * 3); }, false,
                                "RAM Restore is failed: hard disk IO Error. Total time: N s", true},
                      FaultCase{"RecordWriteFailingThreeTimesLeavesThatCopy",
                                [](SataDisk &disk) {
                                    // The two record reads succeed; the first three writes (to LBA 4096)
                                    // fail.
                                    disk.fail_next_writes(3);
                                },
                                true, kSuccess, false}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(RamRestoreTest, ProgressIsShownOncePerDiskRestored) {
    x86_board::RamBackupDescription d;
    d.backup_ports = {true, false};
    MakeBoard(d);
    Writer().write(Disk(0), SingleDisk(2), SampleContent(6));
    Boot();
    // An assertion that ends the test, because the next line takes element 0.
    ASSERT_EQ(platform.console().graphics_prints().size(), 1u);
    const auto &shown = platform.console().graphics_prints()[0];
    EXPECT_EQ(shown.x, 8u);
    EXPECT_EQ(shown.y, 95u);
    EXPECT_EQ(shown.foreground, 0xFFFFFFu);
    EXPECT_EQ(shown.background, 0x000000u);
    // The comparison is exact, so the blank and the newline at the end of the text count too.
    EXPECT_EQ(shown.text, u"The system is recovering data, please wait... \n");
}

// Each failed try is logged under the caller's name, a read and a write in their own words, with its
// try number (the source line in the text is left out).
TEST_F(RamRestoreTest, EveryFailedDiskTryIsLoggedUnderItsCaller) {
    x86_board::RamBackupDescription d;
    d.backup_ports = {true, false};
    MakeBoard(d);
    Writer().write(Disk(0), SingleDisk(2), SampleContent(6));
    Disk(0).fail_next_reads(2);
    // Two failed reads give tries 0 and 1 in the log, and the third succeeds silently. Three
    // failed writes give tries 0 to 2, after which the caller CleanHddBackupConfigSignature adds a
    // line of its own without a try number.
    Disk(0).fail_next_writes(3);

    Boot();

    // Matches the number between the function name and the message, as in
    // "[RestoreBlockIoRead][12]ReadBlocks", so that moving code in the driver does not break the
    // test.
    const std::regex source_line(R"(\]\[[0-9]+\])");
    std::vector<std::string> failures;
    for (const std::string &text : platform.debug().texts()) {
        // This fragment is common to "ReadBlocks failed" and "WriteBlocks failed", so one search
        // collects both in the order they were logged.
        if (text.find("Blocks failed") != std::string::npos) {
            failures.push_back(std::regex_replace(text, source_line, "][N]"));
        }
    }
    EXPECT_EQ(failures,
              (std::vector<std::string>{
                  "[RestoreBlockIoRead][N]ReadBlocks failed: Device Error, Retry = 0\n",
                  "[RestoreBlockIoRead][N]ReadBlocks failed: Device Error, Retry = 1\n",
                  " ~ramrestore [RestoreBlockIoWrite][N]WriteBlocks failed: Device Error, Retry = 0\n",
                  " ~ramrestore [RestoreBlockIoWrite][N]WriteBlocks failed: Device Error, Retry = 1\n",
                  " ~ramrestore [RestoreBlockIoWrite][N]WriteBlocks failed: Device Error, Retry = 2\n",
                  " [CleanHddBackupConfigSignature][N]WriteBlocks failed: Device Error\n",
              }));
}

}  // namespace
}  // namespace ram_restore_test
