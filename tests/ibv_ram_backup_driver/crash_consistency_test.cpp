// Power cut at every disk write of a backup: the writes of one backup are recorded once (in their
// order across both disks, with their data), then for every prefix, and for every prefix plus the
// first half of the next write, the disks are rebuilt and the restore driver boots on them. The
// restore must bring the NV memory back exactly or refuse, leaving it zero.
#include "backup_job_fixture.h"

#include <uefi_host/platform.h>
#include <x86_board/board.h>
#include <x86_board/ram_backup_board.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ram_backup_job_test {
namespace {

struct DiskWrite {
    unsigned port;
    std::uint64_t lba;
    std::vector<std::uint8_t> data;
};

enum class Scenario { TwoDisks, OneDisk, Failover };

class RecordingMachine : public BackupJobMachine {
  public:
    std::vector<DiskWrite> Backup(Scenario scenario) {
        std::vector<std::pair<unsigned, x86_board::SataDisk::JournalEntry>> order;
        Boot({.disks = {true, scenario != Scenario::OneDisk}});
        Layout();
        if (scenario == Scenario::Failover) {
            EXPECT_EQ(AhciStandbyImmediate(1), EFI_SUCCESS);
            hba->commands_never_complete(1, true);
        }
        hba->after_write([this, &order](unsigned port, unsigned) {
            order.emplace_back(port, disks[port]->journal().back());
        });
        RunWriteProcedures();
        std::vector<DiskWrite> writes;
        for (const auto &[port, entry] : order) {
            writes.push_back({port, entry.lba, Image(port, entry.lba, entry.sectors * 512)});
        }
        return writes;
    }
};

class CrashConsistencyTest : public ::testing::TestWithParam<Scenario> {
  protected:
    // Rebuilds the disks from the first count writes (and half of the next one when half is set),
    // boots the restore driver on them and checks the NV memory.
    void ReplayAndRestore(const std::vector<DiskWrite> &writes, std::size_t count, bool half,
                          unsigned ports) {
        const std::string where = "after " + std::to_string(count) + (half ? " and a half" : "") + " writes";
        ibv_test::TempDir images;
        const std::uint64_t sectors = 0x100000 + kNvSize / 512 + 0x800;
        {
            std::vector<std::unique_ptr<x86_board::SataDisk>> disks;
            for (unsigned port = 0; port < ports; ++port) {
                disks.push_back(std::make_unique<x86_board::SataDisk>(
                    images.path() + "/backup-port" + std::to_string(port) + ".img", sectors));
            }
            for (std::size_t i = 0; i < count + (half ? 1 : 0) && i < writes.size(); ++i) {
                const DiskWrite &w = writes[i];
                std::size_t bytes = w.data.size();
                if (i == count) {
                    bytes = (bytes / 512 / 2) * 512;  // the first half of its sectors landed
                }
                disks[w.port]->poke(w.lba * 512, w.data.data(), bytes);
            }
        }
        uefi_host::Platform platform;
        x86_board::X86Board board(platform);
        x86_board::RamBackupDescription description;
        description.image_dir = images.path();
        description.nv_zero_dir = images.path();
        description.nv_memory_size = kNvSize;
        description.backup_ports = {true, ports > 1};
        description.system_disk = false;
        x86_board::RamBackupBoard backup(board, description);
        platform.images().add(ZEL_RAM_RESTORE_IMAGE, uefi_host::ImageType::DxeDriver);
        platform.boot();
        const std::uint8_t *nv = backup.nv_memory().data();
        bool exact = true;
        bool zero = true;
        for (std::uint64_t off = 0; off < kNvSize && (exact || zero); off += 4096) {
            if (!NvPatternHolds(off)) {
                zero = zero && nv[off] == 0 && std::memcmp(nv + off, nv + off + 1, 4095) == 0;
                exact = exact && nv[off] == 0 && std::memcmp(nv + off, nv + off + 1, 4095) == 0;
                continue;
            }
            for (std::uint64_t i = 0; i < 4096; ++i) {
                exact = exact && nv[off + i] == NvPatternByte(off + i);
                zero = zero && nv[off + i] == 0;
            }
        }
        EXPECT_TRUE(exact || zero) << where;
        if (count == writes.size()) {
            EXPECT_TRUE(exact) << "the whole backup must come back";
        }
    }
};

TEST_P(CrashConsistencyTest, EveryPowerCutRestoresExactlyOrNothing) {
    std::vector<DiskWrite> writes;
    unsigned ports = GetParam() == Scenario::OneDisk ? 1 : 2;
    {
        RecordingMachine machine;
        writes = machine.Backup(GetParam());
    }
    ASSERT_GE(writes.size(), 4u);
    for (std::size_t count = 0; count <= writes.size(); ++count) {
        ReplayAndRestore(writes, count, false, ports);
        if (count < writes.size()) {
            ReplayAndRestore(writes, count, true, ports);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backups, CrashConsistencyTest,
                         ::testing::Values(Scenario::TwoDisks, Scenario::OneDisk, Scenario::Failover),
                         [](const ::testing::TestParamInfo<Scenario> &param) {
                             switch (param.param) {
                                 case Scenario::TwoDisks:
                                     return std::string("TwoDisks");
                                 case Scenario::OneDisk:
                                     return std::string("OneDisk");
                                 default:
                                     return std::string("Failover");
                             }
                         });

}  // namespace
}  // namespace ram_backup_job_test
