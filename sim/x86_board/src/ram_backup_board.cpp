// RAM backup hardware wiring: NV memory, SATA disks and their block I/O handles, PCDs, Setup bytes.
#include "x86_board/ram_backup_board.h"

#include <Protocol/DevicePath.h>
#include <uefi_host/ata_pass_thru.h>
#include <uefi_host/machine_memory.h>

#include <cstring>

namespace x86_board {

namespace {

constexpr UINTN kRamBackupSizePcd = 0x10003000;
constexpr UINTN kRamBackupStartPcd = 0x10003001;
constexpr UINTN kContinueNowPcd = 0x10003006;
constexpr UINTN kOnInitPcd = 0x10003007;
constexpr UINTN kClearUcePcd = 0x10003008;

constexpr std::size_t kSetupSize = 1141;
constexpr std::size_t kSetupEnable = 980;
constexpr std::size_t kSetupNormalOff = 981;
constexpr std::size_t kSetupNvSize = 982;
const EFI_GUID kSetupGuid = {0xA04A27F4, 0xDF00, 0x4D42, {0xB5, 0x52, 0x39, 0x51, 0x13, 0x02, 0x11, 0x3D}};

constexpr std::size_t kPchSetupSize = 1130;
constexpr std::size_t kPchSetupSataRaid = 198;
const EFI_GUID kPchSetupGuid = {0xD19A26A3, 0x17F1, 0x48C3, {0x8A, 0x1E, 0x11, 0xEB, 0x0A, 0x7F, 0x6E, 0x4E}};

constexpr std::uint16_t kCpldNodeInfo = 0x79;
constexpr std::uint16_t kCpldNodeType = 0x7B;

// 8 GiB gives 0, 16 GiB gives 1, 32 GiB gives 2 and 64 GiB gives 3; another size gives 0xFF.
std::uint8_t SizeCode(std::uint64_t size) {
    for (std::uint8_t code = 0; code < 4; ++code) {
        if (size == ((8ull << 30) << code)) {
            return code;
        }
    }
    return 0xFF;
}

// Fills in the header and appends the node's raw bytes. The high length byte is fixed at zero, so
// a node must be shorter than 256 bytes.
template <typename Node>
void AppendNode(std::vector<std::uint8_t> &path, Node node, std::uint8_t type, std::uint8_t subtype) {
    node.Header.Type = type;
    node.Header.SubType = subtype;
    node.Header.Length[0] = static_cast<std::uint8_t>(sizeof(Node));
    node.Header.Length[1] = 0;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(&node);
    path.insert(path.end(), bytes, bytes + sizeof(Node));
}

// Returns the path without its end node, so that a partition node can still be appended; the
// caller finishes it with EndPath(). The 0xFFFF says that no port multiplier sits between
// controller and disk.
std::vector<std::uint8_t> SataPath(std::uint8_t device, std::uint8_t function, std::uint16_t port) {
    std::vector<std::uint8_t> path;
    AppendNode(path, ACPI_HID_DEVICE_PATH{{}, EISA_PNP_ID(0x0A03), 0}, ACPI_DEVICE_PATH, ACPI_DP);
    AppendNode(path, PCI_DEVICE_PATH{{}, function, device}, HARDWARE_DEVICE_PATH, HW_PCI_DP);
    AppendNode(path, SATA_DEVICE_PATH{{}, port, 0xFFFF, 0}, MESSAGING_DEVICE_PATH, MSG_SATA_DP);
    return path;
}

void EndPath(std::vector<std::uint8_t> &path) {
    path.insert(path.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
}

}  // namespace

// What the code base's SATA driver publishes for a disk or a partition on it.
struct RamBackupBoard::BlockDevice {
    EFI_BLOCK_IO_PROTOCOL protocol;  // first: the protocol pointer is the device
    EFI_BLOCK_IO_MEDIA media;
    SataDisk *disk;
    std::uint64_t first_lba;  // in disk sectors
    std::vector<std::uint8_t> path;
    EFI_HANDLE handle = nullptr;

    static BlockDevice *Of(EFI_BLOCK_IO_PROTOCOL *This) { return reinterpret_cast<BlockDevice *>(This); }

    // A wrong media ID is reported ahead of bad arguments.
    EFI_STATUS Check(UINT32 MediaId, EFI_LBA Lba, UINTN BufferSize, const VOID *Buffer) const {
        if (MediaId != media.MediaId) {
            return EFI_MEDIA_CHANGED;
        }
        if (Buffer == nullptr) {
            return EFI_INVALID_PARAMETER;
        }
        if (BufferSize % media.BlockSize != 0) {
            return EFI_BAD_BUFFER_SIZE;
        }
        std::uint64_t blocks = BufferSize / media.BlockSize;
        // Testing Lba first keeps the subtraction from wrapping, and no sum of Lba and blocks is
        // formed that could overflow. With LastBlock 99, two blocks at Lba 98 pass and three fail.
        if (Lba > media.LastBlock || blocks > media.LastBlock + 1 - Lba) {
            return EFI_INVALID_PARAMETER;
        }
        return EFI_SUCCESS;
    }

    // Converts a block number on this device to a sector on the whole disk: with blocks of eight
    // sectors and first_lba 2048, Lba 3 is sector 2072.
    std::uint64_t DiskLba(EFI_LBA Lba) const {
        return first_lba + Lba * (media.BlockSize / SataDisk::kSectorSize);
    }

    static EFI_STATUS EFIAPI Reset(IN EFI_BLOCK_IO_PROTOCOL *, IN BOOLEAN) { return EFI_SUCCESS; }
    template <bool Write>
    static EFI_STATUS Transfer(EFI_BLOCK_IO_PROTOCOL *This, UINT32 MediaId, EFI_LBA Lba, UINTN BufferSize,
                               VOID *Buffer) {
        BlockDevice *d = Of(This);
        EFI_STATUS status = d->Check(MediaId, Lba, BufferSize, Buffer);
        // An empty transfer succeeds without touching the disk, but only after Check() has
        // accepted its media ID, buffer and Lba.
        if (EFI_ERROR(status) || BufferSize == 0) {
            return status;
        }
        bool ok = Write ? d->disk->write(d->DiskLba(Lba), BufferSize, Buffer)
                        : d->disk->read(d->DiskLba(Lba), BufferSize, Buffer);
        return ok ? EFI_SUCCESS : EFI_DEVICE_ERROR;
    }
    static EFI_STATUS EFIAPI Read(IN EFI_BLOCK_IO_PROTOCOL *This, IN UINT32 MediaId, IN EFI_LBA Lba,
                                  IN UINTN BufferSize, OUT VOID *Buffer) {
        return Transfer<false>(This, MediaId, Lba, BufferSize, Buffer);
    }
    static EFI_STATUS EFIAPI Write(IN EFI_BLOCK_IO_PROTOCOL *This, IN UINT32 MediaId, IN EFI_LBA Lba,
                                   IN UINTN BufferSize, IN VOID *Buffer) {
        return Transfer<true>(This, MediaId, Lba, BufferSize, Buffer);
    }
    static EFI_STATUS EFIAPI Flush(IN EFI_BLOCK_IO_PROTOCOL *This) {
        return Of(This)->disk->flush() ? EFI_SUCCESS : EFI_DEVICE_ERROR;
    }
};

std::string RamBackupDescription::backup_image_name(unsigned port) {
    return "backup-port" + std::to_string(port) + ".img";
}

std::string RamBackupDescription::backup_image(unsigned port) const {
    return image_dir + "/" + backup_image_name(port);
}

std::string RamBackupDescription::system_image() const {
    return image_dir + "/" + kSystemImageName;
}

// Zero in backup_disk_sectors asks for a derived size: the data start, enough sectors for the
// whole NV memory, and the spare ones.
std::uint64_t RamBackupDescription::backup_sectors() const {
    return backup_disk_sectors != 0
               ? backup_disk_sectors
               : kBackupDataStartLba + nv_memory_size / SataDisk::kSectorSize + kBackupSpareSectors;
}

// The disks are made before add_sata_controllers(), which hands raw pointers to them to the AHCI
// models.
RamBackupBoard::RamBackupBoard(X86Board &board, RamBackupDescription description)
    : board_(board), desc_(std::move(description)), nv_(desc_.nv_memory_size, desc_.nv_zero_dir) {
    for (std::size_t port = 0; port < desc_.backup_ports.size(); ++port) {
        if (desc_.backup_ports[port]) {
            backup_.push_back(std::make_unique<SataDisk>(desc_.backup_image(static_cast<unsigned>(port)),
                                                         desc_.backup_sectors()));
        } else {
            // The null entry keeps the index in backup_ equal to the port number.
            backup_.push_back(nullptr);
        }
    }
    if (desc_.system_disk) {
        system_ = std::make_unique<SataDisk>(desc_.system_image(), desc_.system_disk_sectors);
    }
    for (SataDisk *disk : {backup_disk(0), backup_disk(1), system_.get()}) {
        if (disk != nullptr) {
            // Lets a disk ask whether a buffer lies in NV memory that was never written, and so
            // holds only zeros, without reading it.
            disk->set_reads_zero([this](const void *p, std::uint64_t n) { return nv_.reads_zero(p, n); });
        }
    }
    board_.cpld().set(kCpldNodeType, desc_.node_supports_ram_backup ? 1 : 0);
    board_.cpld().set(kCpldNodeInfo, desc_.node_supports_ram_backup ? 0x40 : 0x00);
    write_setup_bytes();
    add_sata_controllers();
    uefi_host::add_machine_memory(board_.platform(), nv_.base(), nv_.size(), "nv-memory");
    // PCDs are set on entry to PEI and the block device handles on entry to DXE; other phases need
    // nothing from this board.
    board_.platform().on_phase_entry([this](uefi_host::Phase phase) {
        if (phase == uefi_host::Phase::Pei) {
            publish_pcds();
        } else if (phase == uefi_host::Phase::Dxe) {
            publish_block_devices();
        }
    });
}

// Takes the NV memory range and both configuration spaces off the platform while nv_ and the
// PciFunction objects behind them still exist.
RamBackupBoard::~RamBackupBoard() {
    uefi_host::remove_machine_memory(board_.platform(), nv_.base());
    board_.platform().pci().unmap(secondary_config_.get());
    board_.platform().pci().unmap(primary_config_.get());
}

void RamBackupBoard::add_sata_controllers() {
    constexpr std::uint16_t kVendor = 0x8086;
    constexpr std::uint32_t kAhciClass = 0x010601;
    constexpr std::uint32_t kRaidClass = 0x010400;
    constexpr std::uint32_t kModeRegister = 0x9C;
    constexpr std::uint32_t kRaidModeBit = 1u << 16;
    auto &p = board_.platform();
    secondary_config_ = std::make_unique<sim::PciFunction>(
        "sata-11.5", kVendor, 0xA1D2, desc_.secondary_sata_raid ? kRaidClass : kAhciClass);
    secondary_config_->set_memory_bar(5, static_cast<std::uint32_t>(AhciHba::kAbarSize), kSecondaryAbar);
    // The class code and the mode bit follow the same flag. Making the bit read-only keeps
    // software from switching the mode and leaving the two in disagreement.
    secondary_config_->set_reset(kModeRegister, desc_.secondary_sata_raid ? kRaidModeBit : 0);
    secondary_config_->set_read_only(kModeRegister, kRaidModeBit);
    primary_config_ = std::make_unique<sim::PciFunction>("sata-17.0", kVendor, 0xA182, kAhciClass);
    primary_config_->set_memory_bar(5, static_cast<std::uint32_t>(AhciHba::kAbarSize), kPrimaryAbar);
    p.pci().map(sim::PciFunction::address(0, kSecondarySataDevice, kSecondarySataFunction),
                sim::PciFunction::kConfigSize, secondary_config_.get(), "sata-11.5");
    p.pci().map(sim::PciFunction::address(0, kPrimarySataDevice, kPrimarySataFunction),
                sim::PciFunction::kConfigSize, primary_config_.get(), "sata-17.0");
    // Null entries are passed on, so that a port without a disk does not shift the numbers of the
    // ports after it.
    std::vector<SataDisk *> ports;
    for (auto &disk : backup_) {
        ports.push_back(disk.get());
    }
    secondary_ahci_ = std::make_unique<AhciHba>(p, kSecondaryAbar, ports);
    // Without a system disk this controller still exists, with a null entry for its one port.
    primary_ahci_ = std::make_unique<AhciHba>(p, kPrimaryAbar, std::vector<SataDisk *>{system_.get()});
    uefi_host::add_smm_ata_pass_thru(p, 0, kSecondarySataDevice, kSecondarySataFunction);
    uefi_host::add_smm_ata_pass_thru(p, 0, kPrimarySataDevice, kPrimarySataFunction);
}

// Null covers both a port out of range and a port without a disk, so callers need a single test.
SataDisk *RamBackupBoard::backup_disk(unsigned port) {
    return port < backup_.size() ? backup_[port].get() : nullptr;
}

// Starts from the stored Setup variable when it is at least kSetupSize bytes long, so the bytes
// not set here survive. A missing or shorter one is replaced by zeros.
void RamBackupBoard::write_setup_bytes() {
    std::vector<std::uint8_t> setup(kSetupSize, 0);
    for (const auto &v : board_.platform().variables().records()) {
        if (v.name == u"Setup" && uefi_host::guid_equal(v.guid, kSetupGuid) && v.data.size() >= kSetupSize) {
            setup = v.data;
        }
    }
    setup[kSetupEnable] = desc_.setup_enable;
    setup[kSetupNormalOff] = desc_.setup_normal_power_off;
    // A value given in the description wins even if it does not match the memory; otherwise the
    // byte is derived, so 16 GiB stores 1.
    setup[kSetupNvSize] = desc_.setup_nv_size.value_or(SizeCode(desc_.nv_memory_size));
    board_.platform().variables().put(u"Setup", kSetupGuid, 7, setup);
    // The PCH setup page: byte 198 set puts the secondary SATA controller in RAID mode.
    std::vector<std::uint8_t> pch_setup(kPchSetupSize, 0);
    // Unlike Setup, this variable is built from zeros each time, so earlier contents are not kept.
    pch_setup[kPchSetupSataRaid] = desc_.secondary_sata_raid ? 1 : 0;
    board_.platform().variables().put(u"PchSetup", kPchSetupGuid, 7, pch_setup);
}

// The start address comes from nv_ because the range may have been mapped somewhere other than its
// preferred base.
void RamBackupBoard::publish_pcds() {
    auto &p = board_.platform();
    p.pcd().set(kZelPlatformTokenSpace, kRamBackupSizePcd, nv_.size());
    p.pcd().set(kZelPlatformTokenSpace, kRamBackupStartPcd, nv_.base());
    p.pcd().set(kZelPlatformTokenSpace, kContinueNowPcd, desc_.continue_now ? 1 : 0);
    p.pcd().set(kZelPlatformTokenSpace, kOnInitPcd, desc_.backup_on_init ? 1 : 0);
    p.pcd().set(kZelPlatformTokenSpace, kClearUcePcd, desc_.clear_uce ? 1 : 0);
}

void RamBackupBoard::publish_block_devices() {
    // Frees the devices of an earlier DXE phase, so protocol pointers installed then must no
    // longer be in use.
    devices_.clear();
    auto add = [this](SataDisk *disk, std::vector<std::uint8_t> path, std::uint64_t first_lba,
                      std::uint64_t sectors, std::uint32_t block_size, bool partition) {
        // Each device has its own heap allocation because the installed protocol, its media
        // pointer and the callbacks rely on an address that stays the same while devices_ grows.
        auto d = std::make_unique<BlockDevice>();
        d->disk = disk;
        d->first_lba = first_lba;
        d->media = {};
        d->media.MediaId = 1;
        d->media.MediaPresent = TRUE;
        d->media.LogicalPartition = partition ? TRUE : FALSE;
        d->media.BlockSize = block_size;
        d->media.IoAlign = 4;
        // 1000 sectors in blocks of eight give 125 blocks, so LastBlock is 124. block_size must be
        // at least one sector, or the inner division gives zero, and the device must hold at least
        // one block.
        d->media.LastBlock = sectors / (block_size / SataDisk::kSectorSize) - 1;
        d->media.LogicalBlocksPerPhysicalBlock = 1;
        d->protocol = {EFI_BLOCK_IO_PROTOCOL_REVISION3,
                       &d->media,
                       BlockDevice::Reset,
                       BlockDevice::Read,
                       BlockDevice::Write,
                       BlockDevice::Flush};
        // The path moves into the device before its data() is installed; the vector must not be
        // resized after that, or the installed pointer would dangle.
        d->path = std::move(path);
        auto &p = board_.platform();
        // Both calls pass the same handle variable, null at first, so that block I/O and device
        // path end up on one handle.
        p.dxe().install_protocol(&d->handle, gEfiBlockIoProtocolGuid, &d->protocol);
        p.dxe().install_protocol(&d->handle, gEfiDevicePathProtocolGuid, d->path.data());
        devices_.push_back(std::move(d));
    };
    for (std::size_t port = 0; port < backup_.size(); ++port) {
        SataDisk *disk = backup_[port].get();
        if (disk == nullptr) {
            continue;
        }
        auto path = SataPath(kSecondarySataDevice, kSecondarySataFunction, static_cast<std::uint16_t>(port));
        auto disk_path = path;
        EndPath(disk_path);
        // The whole disk uses the configured block size, while its partitions below use single
        // sectors. Reads through either reach the same SataDisk.
        add(disk, disk_path, 0, disk->sectors(), desc_.backup_block_size, false);
        std::uint32_t number = 1;
        // Every backup disk gets the same list of partitions, numbered from 1 again on each. They
        // come from the description; no partition table is read from the disk.
        for (const PartitionDescription &part : desc_.backup_partitions) {
            auto part_path = path;
            HARDDRIVE_DEVICE_PATH hd{};
            hd.PartitionNumber = number++;
            hd.PartitionStart = part.start_lba;
            hd.PartitionSize = part.sectors;
            hd.MBRType = MBR_TYPE_PCAT;
            hd.SignatureType = SIGNATURE_TYPE_MBR;
            AppendNode(part_path, hd, MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP);
            EndPath(part_path);
            add(disk, part_path, part.start_lba, part.sectors, SataDisk::kSectorSize, true);
        }
    }
    // The system disk is published only as a whole, on port 0 of the primary controller.
    if (system_ != nullptr) {
        auto path = SataPath(kPrimarySataDevice, kPrimarySataFunction, 0);
        EndPath(path);
        add(system_.get(), path, 0, system_->sectors(), SataDisk::kSectorSize, false);
    }
}

}  // namespace x86_board
