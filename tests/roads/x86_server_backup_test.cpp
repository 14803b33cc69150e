// The x86-server runner's backup road: the OS runs on loaded NV memory, a power loss, S5 entry or
// the power button makes the RAM backup save it, the node goes off, and the next boot (in the same
// process or the next one on the state directory) restores it.
#include "x86_server_run.h"

#include <Library/RamBackupLib.h>
#include <ibv_test/temp_dir.h>
#include <x86_board/sata_disk.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kNvSize = 8ull << 30;

class X86ServerBackupRoad : public ::testing::Test {
  protected:
    // A sparse 8 GiB image with a MiB of pattern in each NvLocation and at both ends.
    std::string Pattern(std::uint8_t seed) {
        const std::string path = dir.path() + "/pattern" + std::to_string(seed) + ".img";
        std::ofstream out(path, std::ios::binary);
        std::vector<char> mib(1 << 20);
        const std::uint64_t offsets[] = {0, (3ull << 30) + 4096, (5ull << 30) + 0x123000,
                                         kNvSize - mib.size()};
        for (std::uint64_t offset : offsets) {
            for (std::size_t i = 0; i < mib.size(); ++i) {
                mib[i] = static_cast<char>(i * 7 + offset / 4096 + seed);
            }
            out.seekp(static_cast<std::streamoff>(offset));
            out.write(mib.data(), static_cast<std::streamsize>(mib.size()));
        }
        out.close();
        std::filesystem::resize_file(path, kNvSize);
        return path;
    }
    RAM_BACKUP_CONFIG_DATA Record(unsigned port, std::uint64_t lba) {
        x86_board::SataDisk disk(state.path() + "/backup-port" + std::to_string(port) + ".img",
                                 0x100000 + kNvSize / 512 + 0x800);
        RAM_BACKUP_CONFIG_DATA record;
        auto bytes = disk.peek(lba * 512, sizeof(record));
        std::memcpy(&record, bytes.data(), sizeof(record));
        return record;
    }
    static bool Has(const RunnerOutput &r, const std::string &line) {
        auto events = Events(r);
        return std::find(events.begin(), events.end(), line) != events.end() ||
               std::find(r.lines.begin(), r.lines.end(), line) != r.lines.end();
    }
    static std::vector<std::string> With(const RunnerOutput &r, const std::string &text) {
        std::vector<std::string> out;
        for (const auto &line : r.lines) {
            if (line.find(text) != std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }

    ibv_test::TempDir dir;
    ibv_test::TempDir state;
};

TEST_F(X86ServerBackupRoad, AcLossOnTwoDisksComesBackIdenticalInTheNextBoot) {
    RunnerOutput r = X86Server("--state " + state.path() + " --disks 2 --cpus 16 --boots 2 --load-nv " +
                               Pattern(1) + " --event ac");
    ASSERT_EQ(r.status, 0) << r.lines.back();
    EXPECT_EQ(r.lines.back(), "x86-server: NV memory identical");
    EXPECT_TRUE(Has(r, "bmc-event 1 BIOS,[BBU]This is a force power off or AC power loss RAM Backup,"));
    EXPECT_TRUE(Has(r, "bmc-event 1 BIOS,[BBU]A total of 8 logic cores are switched to sleep mode,"));
    EXPECT_EQ(With(r, "bmc-event 1 BIOS,[BBU]---RAM Backup procedures is done, total time: ").size(), 2u);
    EXPECT_TRUE(Has(r, "bmc-event 1 BIOS,[BBU]RAM Restore is successful. Total time: N s,"));
    EXPECT_EQ(With(r, "x86-server: node off").size(), 2u);
    RAM_BACKUP_CONFIG_DATA p0 = Record(0, RAM_BACKUP_CONFIG_PRIMARY_LBA);
    RAM_BACKUP_CONFIG_DATA p1 = Record(1, RAM_BACKUP_CONFIG_PRIMARY_LBA);
    for (unsigned port = 0; port < 2; ++port) {
        RAM_BACKUP_CONFIG_DATA primary = Record(port, RAM_BACKUP_CONFIG_PRIMARY_LBA);
        RAM_BACKUP_CONFIG_DATA second = Record(port, RAM_BACKUP_CONFIG_SECOND_LBA);
        EXPECT_EQ(std::memcmp(&primary, &second, sizeof(primary)), 0) << port;
        EXPECT_EQ(+primary.Signature, RAM_BACKUP_SIGNATURE);
        EXPECT_EQ(+primary.HddExistLast, 3u);
        EXPECT_TRUE(RamBackupTotalCrcMatches(&primary));
    }
    EXPECT_EQ(+p0.BackupVersion, +p1.BackupVersion);
    EXPECT_EQ(+p0.BackupVersion, 2u);
}

TEST_F(X86ServerBackupRoad, S5OnOneDiskInOneRunComesBackInTheNext) {
    const std::string pattern = Pattern(2);
    RunnerOutput first =
        X86Server("--state " + state.path() + " --disks 1 --load-nv " + pattern + " --event s5");
    ASSERT_EQ(first.status, 0) << first.lines.back();
    EXPECT_TRUE(Has(first, "bmc-event 1 BIOS,[BBU]This is a normal power off RAM Backup,"));
    EXPECT_TRUE(With(first, "logic cores").empty());  // a normal power-off parks no processor
    RAM_BACKUP_CONFIG_DATA record = Record(0, RAM_BACKUP_CONFIG_PRIMARY_LBA);
    EXPECT_EQ(+record.NvLocationCnt, 2u);
    EXPECT_EQ(+record.StoreDataSize, kNvSize);
    EXPECT_EQ(+record.HddExistLast, 1u);
    EXPECT_EQ(+record.Entry[1].StartLba, RAM_BACKUP_DATA_START_LBA + kNvSize / 1024);

    // The state keeps its own copy of what was loaded: the image may move away.
    std::filesystem::rename(pattern, pattern + ".moved");
    RunnerOutput second = X86Server("--state " + state.path() + " --disks 1 --event button");
    ASSERT_EQ(second.status, 0) << second.lines.back();
    EXPECT_TRUE(Has(second, "bmc-event 1 BIOS,[BBU]RAM Restore is successful. Total time: N s,"));
    EXPECT_EQ(second.lines.back(), "x86-server: NV memory identical");
}

TEST_F(X86ServerBackupRoad, OtherImageNamesTheFirstDifferingOffset) {
    RunnerOutput first = X86Server("--state " + state.path() + " --load-nv " + Pattern(3) + " --event ac");
    ASSERT_EQ(first.status, 0) << first.lines.back();
    // The state's copy of the loaded image, replaced by another one. The comparison comes before the
    // boot's event, so a warm reset (no backup) ends the run.
    std::filesystem::rename(Pattern(4), state.path() + "/nv-expected.img");
    RunnerOutput second = X86Server("--state " + state.path() + " --event warm");
    EXPECT_EQ(second.status, 1);
    // The verdict, then the failed step that grep ': failed: ' finds.
    ASSERT_GE(second.lines.size(), 2u);
    EXPECT_EQ(second.lines[second.lines.size() - 2], "x86-server: NV memory differs at offset 0x0");
    EXPECT_EQ(second.lines.back(), "x86-server: failed: NV memory differs at offset 0x0");
}

TEST(X86ServerBackupOptions, RefusedProcessorCountsAndAMissingImage) {
    for (const char *cpus : {"0", "257", "x"}) {
        EXPECT_EQ(X86Server(std::string("--cpus ") + cpus).status, 2) << cpus;
    }
    ibv_test::TempDir state;
    RunnerOutput r =
        X86Server("--state " + state.path() + " --load-nv " + state.path() + "/none.img --event ac");
    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), "x86-server: failed: NV memory image " + state.path() +
                                  "/none.img cannot be read: No such file or directory");
}

}  // namespace
