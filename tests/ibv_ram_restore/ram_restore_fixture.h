// A booted x86 server with the RAM restore driver, NV memory and backup disks prepared by the test.
// The restore takes the NV memory's size from the board, so the machine's is small unless the size
// is what a test is about.
#ifndef IBV_RAM_RESTORE_FIXTURE_H
#define IBV_RAM_RESTORE_FIXTURE_H

#include "backup_image_writer.h"

#include <ibv_test/temp_dir.h>
#include <uefi_host/platform.h>
#include <x86_board/board.h>
#include <x86_board/ram_backup_board.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ram_restore_test {

// The board's smallest NV memory that backs up (its Setup byte names 8, 16, 32 or 64 GiB).
constexpr std::uint64_t kNvSize = 8 * kGiB;

// Sparse NV contents: a 4 KiB page at the start of NvLocation 0, one 4000/4096 of the way into
// NvLocation 1 (MiB 4000 at 8 GiB), one at the very end.
NvContent SampleContent(std::uint8_t seed, std::uint64_t nv_size = kNvSize);

// The restore's first and its success line on the BMC, the seconds replaced by "N".
inline constexpr const char *kStart = "---Start to execute RAM Restore procedures---";
inline constexpr const char *kSuccess = "RAM Restore is successful. Total time: N s";

// A record of a backup to one disk (HddExistLast 1), NvLocations 0 and 1 in its entries.
inline RecordSpec SingleDisk(std::uint32_t version) {
    RecordSpec r;
    r.hdd_exist_last = 1;
    r.backup_version = version;
    r.entries = {{0, 0}, {1, 1}};
    return r;
}

class RamRestoreTest : public ::testing::Test {
  protected:
    void MakeBoard(x86_board::RamBackupDescription description = {});
    x86_board::SataDisk &Disk(unsigned port) { return *backup->backup_disk(port); }
    BackupImageWriter Writer() const { return BackupImageWriter(backup->nv_memory().base(), nv_size); }
    // SampleContent for this machine's NV memory.
    NvContent SampleContent(std::uint8_t seed) const {
        return ram_restore_test::SampleContent(seed, nv_size);
    }

    // Power-on to ReadyToBoot with the driver loaded.
    void Boot();
    // The BMC's BBU lines without their frame, "Total time: N s" kept as sent.
    std::vector<std::string> BbuLines();
    // The same with the seconds replaced by "N".
    std::vector<std::string> BbuLinesAnyTime();

    // NV memory holds exactly content: the chunks, every other byte zero.
    void ExpectNvMemoryHolds(const NvContent &content);
    void ExpectNvMemoryZero();  // every byte reads zero
    // Both copies on the disk: bytes 0-7 zero, every other byte as written.
    void ExpectRecordUsed(unsigned port, const std::vector<std::uint8_t> &written);
    std::uint32_t Buffer0RestoreFlag();
    // The second BMC line of a successful restore, for this machine's NV memory.
    std::string AddressLine() const;
    bool DiskWasWritten(unsigned port) const;

    std::uint64_t nv_size = 64 * kMiB;  // of the board MakeBoard builds
    ibv_test::TempDir dir;
    uefi_host::Platform platform;
    x86_board::X86Board board{platform};
    std::unique_ptr<x86_board::RamBackupBoard> backup;
};

}  // namespace ram_restore_test

#endif
