// The RAM backup hardware of the x86 server board, by description: the NV memory, the backup disks
// on the secondary SATA controller (PCI device 0x11 function 5) in port order with their
// partition children, the system disk on the primary controller (device 0x17 function 0), the
// block I/O handles the code base's SATA driver publishes for them in DXE, the PCDs the platform
// code sets every boot, the Setup bytes and the CPLD node registers.
#ifndef X86_BOARD_RAM_BACKUP_BOARD_H
#define X86_BOARD_RAM_BACKUP_BOARD_H

#include "x86_board/ahci_hba.h"
#include "x86_board/board.h"
#include "x86_board/nv_memory.h"
#include "x86_board/sata_disk.h"

#include <Protocol/BlockIo.h>
#include <sim/pci_function.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace x86_board {

struct PartitionDescription {
    std::uint64_t start_lba;
    std::uint64_t sectors;
};

struct RamBackupDescription {
    // Where the backup driver writes the NV memory on a backup disk (its RAM_BACKUP_DATA_START_LBA).
    static constexpr std::uint64_t kBackupDataStartLba = 0x100000;
    // Sectors a backup disk has beyond the NV memory's data.
    static constexpr std::uint64_t kBackupSpareSectors = 0x800;

    std::string image_dir;                      // disk images: backup_image(), system_image()
    std::string nv_zero_dir;                    // the NV memory's zero file (NvMemory); empty: none on disk
    std::uint64_t nv_memory_size = 8ull << 30;  // 8 to 64 GiB
    std::vector<bool> backup_ports = {true, true};  // ports 0 and 1 of the secondary controller
    std::uint64_t backup_disk_sectors = 0;          // 0: backup_sectors() makes room for the NV memory
    std::uint32_t backup_block_size = 512;
    std::vector<PartitionDescription> backup_partitions;  // children of every backup disk
    bool system_disk = true;                              // a disk under Pci(0x17,0x0)
    std::uint64_t system_disk_sectors = 0x200000;
    bool node_supports_ram_backup = true;       // CPLD 0x7B = 1, 0x79 bits 7:6 = 01
    std::uint8_t setup_enable = 1;              // Setup byte 980
    std::uint8_t setup_normal_power_off = 0;    // Setup byte 981
    std::optional<std::uint8_t> setup_nv_size;  // Setup byte 982; default: the NV memory's size code
    bool continue_now = false;                  // PCD 0x10003006
    bool backup_on_init = false;                // PCD 0x10003007
    bool clear_uce = false;                     // PCD 0x10003008
    bool secondary_sata_raid = false;           // 0:11.5 in RAID mode (class 0x010400, 0x9C bit 16)

    // The image file of the backup disk on port, in image_dir: "backup-port<N>.img".
    static std::string backup_image_name(unsigned port);
    static constexpr const char *kSystemImageName = "system.img";
    std::string backup_image(unsigned port) const;
    std::string system_image() const;
    // A backup disk's sectors: backup_disk_sectors, or room for the whole NV memory after
    // kBackupDataStartLba.
    std::uint64_t backup_sectors() const;
};

class RamBackupBoard {
  public:
    static constexpr std::uint8_t kSecondarySataDevice = 0x11;
    static constexpr std::uint8_t kSecondarySataFunction = 0x5;
    static constexpr std::uint8_t kPrimarySataDevice = 0x17;
    static constexpr std::uint8_t kPrimarySataFunction = 0x0;
    static constexpr std::uint32_t kSecondaryAbar = 0x92A04000;
    static constexpr std::uint32_t kPrimaryAbar = 0x92A08000;

    RamBackupBoard(X86Board &board, RamBackupDescription description);
    ~RamBackupBoard();
    RamBackupBoard(const RamBackupBoard &) = delete;
    RamBackupBoard &operator=(const RamBackupBoard &) = delete;

    NvMemory &nv_memory() { return nv_; }
    // The backup disk on a port, nullptr when the port has none.
    SataDisk *backup_disk(unsigned port);
    SataDisk *system_disk() { return system_.get(); }
    const RamBackupDescription &description() const { return desc_; }

    // PcdRamBackupContinueNow as the platform code publishes it from the next boot on.
    void set_continue_now(bool on) { desc_.continue_now = on; }

    // Power loss, S5 and full reset drop the NV memory; a warm reset keeps it.
    void lose_power() { nv_.lose_power(); }

    struct BlockDevice;

  private:
    void write_setup_bytes();
    void publish_pcds();
    void publish_block_devices();
    void add_sata_controllers();

    X86Board &board_;
    RamBackupDescription desc_;
    NvMemory nv_;
    std::vector<std::unique_ptr<SataDisk>> backup_;
    std::unique_ptr<SataDisk> system_;
    std::vector<std::unique_ptr<BlockDevice>> devices_;
    std::unique_ptr<sim::PciFunction> secondary_config_;
    std::unique_ptr<sim::PciFunction> primary_config_;
    std::unique_ptr<AhciHba> secondary_ahci_;
    std::unique_ptr<AhciHba> primary_ahci_;
};

}  // namespace x86_board

#endif
