/*
 * Boots a simulated machine whose NV memory and AHCI disks the backup driver works on, and gives
 * tests the means to run a backup and inspect it. Boot fills the driver's global state by hand,
 * Layout then writes the pattern and the records, and RunWriteProcedures runs the jobs over both.
 * The remaining helpers read back the disk images and the BMC's log lines, so they show what was
 * really written.
 */
#include "backup_job_fixture.h"

#include <Library/SmmServicesTableLib.h>
#include <Library/TimerLib.h>
#include <Protocol/SmmVariable.h>
#include <ZelPlatformPcd.h>
#include <uefi_host/machine_memory.h>

#include <cstring>

extern EFI_SMM_VARIABLE_PROTOCOL *mSmmVariable;

namespace ram_backup_job_test {

void BackupJobMachine::Boot(const BootOptions &options) {
    nv_size = options.nv_size;
    nv = std::make_unique<x86_board::NvMemory>(nv_size, dir.path());
    uefi_host::add_machine_memory(platform, nv->base(), nv_size, "nv-memory");
    std::vector<std::uint64_t> sectors;
    // An absent disk keeps its place as 0 sectors, so a vector index stays the port number.
    for (bool present : options.disks) {
        sectors.push_back(present ? kDiskSectors : 0);
    }
    MakeMachine(sectors);
    config = std::make_unique<ram_backup_ahci_test::Memory>(platform, 2 * sizeof(RAM_BACKUP_CONFIG_DATA),
                                                            "backup-config");
    platform.set_cpu_count(options.cpus);
    EnterSmm();
    const auto &space = x86_board::kZelPlatformTokenSpace;
    // A test can report 64 GiB here while the memory and the NvLocation sizes below stay small.
    platform.pcd().set(space, _PCD_TOKEN_PcdRamBackupSize,
                       options.size_pcd != 0 ? options.size_pcd : nv_size);
    platform.pcd().set(space, _PCD_TOKEN_PcdRamBackupStartAddr, nv->base());
    platform.pcd().set(space, _PCD_TOKEN_PcdRamBackupConfigDataAddr, config->address());
    void *variables = nullptr;
    ASSERT_EQ(gSmst->SmmLocateProtocol(&gEfiSmmVariableProtocolGuid, nullptr, &variables), EFI_SUCCESS);
    mSmmVariable = static_cast<EFI_SMM_VARIABLE_PROTOCOL *>(variables);
    MicroSecondDelay(1);  // the test is the processor that took the SMI
    std::memset(static_cast<void *>(&mRamBackupPrivate), 0, sizeof(mRamBackupPrivate));
    mRamBackupPrivate.NodeVariant = RAM_BACKUP_NODE_VARIANT_NO_GROUP;
    mRamBackupPrivate.CurrentType = RAM_BACKUP_TYPE_FORCED_OFF;
    // All ones marks a result as not yet posted, since 0 means success; this has to follow the
    // clearing of the whole structure.
    std::memset(&mRamBackupPrivate.Result, 0xFF, sizeof(mRamBackupPrivate.Result));
    ASSERT_EQ(AhciInitRamBackupDisks(), EFI_SUCCESS);
    mRamBackupPrivate.NvLocationSize = nv_size / 2;
    // Half the memory in 512-byte sectors: 128 MiB gives 64 MiB, or 131072 sectors.
    mRamBackupPrivate.NvLocationSizeInLBA = nv_size / 1024;
    mRamBackupPrivate.UsableCpuIdx = 1;
    mRamBackupPrivate.Cfg[0] = reinterpret_cast<RAM_BACKUP_CONFIG_DATA *>(config->data());
    mRamBackupPrivate.Cfg[1] =
        reinterpret_cast<RAM_BACKUP_CONFIG_DATA *>(config->data() + sizeof(RAM_BACKUP_CONFIG_DATA));
}

bool NvPatternHolds(std::uint64_t offset) {
    return ((offset >> 20) % 16) == 0;
}

std::uint8_t NvPatternByte(std::uint64_t offset) {
    std::uint64_t i = offset & 0xFFFFF;
    // The sector term keeps sectors of one MiB from repeating, as i alone wraps every 256 bytes.
    // At 16 MiB + 513 the sum is 31 + 513 + 16 = 560, stored as 48.
    return NvPatternHolds(offset) ? static_cast<std::uint8_t>((i >> 9) * 31 + i + (offset >> 20)) : 0;
}

void BackupJobMachine::Layout() {
    std::uint8_t *bytes = nv->data();
    // Only the MiBs that hold data are touched; the others are expected to be zero already.
    for (std::uint64_t offset = 0; offset < nv_size; offset += 16ull << 20) {
        for (std::uint64_t i = 0; i < (1u << 20); ++i) {
            bytes[offset + i] = NvPatternByte(offset + i);
        }
    }
    LayoutRamBackupConfigData();
}

void BackupJobMachine::RunWriteProcedures() {
    EXPECT_EQ(DispatchCrcCalculationToAp(), EFI_SUCCESS);
    DispatchNvMemWriteToAp();
    DispatchConfigDataWriteToAp();
    CheckProceduresStatus();
    // Jobs may still be running after the status check, and tests read the disks next.
    platform.smm().wait_processors_idle();
}

RAM_BACKUP_CONFIG_DATA BackupJobMachine::Record(unsigned port, std::uint64_t lba) {
    RAM_BACKUP_CONFIG_DATA record;
    auto bytes = Image(port, lba, sizeof(record));
    std::memcpy(&record, bytes.data(), sizeof(record));
    return record;
}

bool BackupJobMachine::DiskHoldsNvLocation(unsigned port, std::uint64_t lba, unsigned nv_location) {
    const std::uint64_t half = nv_size / 2;
    constexpr std::uint64_t kChunk = 16ull << 20;
    // Compares whole 16 MiB chunks, so half must be a multiple of that or the last compare runs
    // past the NvLocation.
    for (std::uint64_t off = 0; off < half; off += kChunk) {
        auto image = Image(port, lba + off / 512, kChunk);
        if (std::memcmp(image.data(), nv->data() + nv_location * half + off, kChunk) != 0) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> BackupJobMachine::BbuLinesWith(const std::string &text) {
    std::vector<std::string> out;
    for (const std::string &line : BbuLines()) {
        if (line.find(text) != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

}  // namespace ram_backup_job_test
