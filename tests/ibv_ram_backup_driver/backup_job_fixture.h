// The RAM backup driver's code built into the test, over the secondary SATA controller's disks and
// a small NV memory (NvLocations of a few tens of MiB), in SMM on an eight-processor machine. A
// test lays a backup out as the procedures would and then runs procedures and jobs one by one.
#ifndef IBV_RAM_BACKUP_JOB_FIXTURE_H
#define IBV_RAM_BACKUP_JOB_FIXTURE_H

#include <ZelRamBackup.h>

#include "ahci_fixture.h"

#include <x86_board/nv_memory.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ram_backup_job_test {

constexpr std::uint64_t kNvSize = 128ull << 20;  // two NvLocations of 64 MiB: three write chunks each
// Large enough for 48-bit commands (30 MiB a chunk); the image stays sparse.
constexpr std::uint64_t kDiskSectors = 0x10800000;

// The pattern a test puts into the NV memory: one MiB of data in every 16, zero elsewhere.
std::uint8_t NvPatternByte(std::uint64_t offset);
bool NvPatternHolds(std::uint64_t offset);

// How a test boots the machine.
struct BootOptions {
    std::vector<bool> disks;          // a disk present on port 0, on port 1
    unsigned cpus = 8;                // processors of the machine
    std::uint64_t size_pcd = 0;       // PcdRamBackupSize; 0: the NV memory's size
    std::uint64_t nv_size = kNvSize;  // the NV memory's size
};

class BackupJobMachine : public ram_backup_ahci_test::AhciMachine {
  public:
    void Boot(const BootOptions &options);
    // Puts a pattern into the NV memory (one MiB in every 16) and lays the records out for this backup.
    void Layout();
    // Procedures 7 to 10 of the table, as the SMI handler runs them.
    void RunWriteProcedures();
    RAM_BACKUP_CONFIG_DATA Record(unsigned port, std::uint64_t lba = RAM_BACKUP_CONFIG_PRIMARY_LBA);
    bool DiskHoldsNvLocation(unsigned port, std::uint64_t lba, unsigned nv_location);
    std::vector<std::string> BbuLinesWith(const std::string &text);

    std::unique_ptr<ram_backup_ahci_test::Memory> config;
    std::unique_ptr<x86_board::NvMemory> nv;
    std::uint64_t nv_size = kNvSize;
};

class BackupJobTest : public ::testing::Test, public BackupJobMachine {};

}  // namespace ram_backup_job_test

#endif
