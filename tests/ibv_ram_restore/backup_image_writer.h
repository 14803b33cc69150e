// Writes what the RAM backup driver leaves on its disks, coded from the on-disk tables: the
// configuration record (field by field at its offsets, little-endian) twice, and each entry's data
// at its LBA. NV memory contents are given sparsely, as chunks at offsets; the rest is zero.
#ifndef IBV_RAM_RESTORE_BACKUP_IMAGE_WRITER_H
#define IBV_RAM_RESTORE_BACKUP_IMAGE_WRITER_H

#include <x86_board/sata_disk.h>

#include <cstdint>
#include <map>
#include <vector>

namespace ram_restore_test {

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kGiB = 1ull << 30;
constexpr std::size_t kRecordSize = 0x41000;
constexpr std::uint64_t kPrimaryLba = 4096;
constexpr std::uint64_t kSecondLba = 8192;
constexpr std::uint64_t kDataLba = 0x100000;
constexpr std::size_t kTotalCrcOffset = 0x4042C;
constexpr std::size_t kRestoreFlagOffset = 0x40430;

// NV memory contents: offset in the NV memory -> bytes.
using NvContent = std::map<std::uint64_t, std::vector<std::uint8_t>>;

struct EntrySpec {
    std::uint64_t nv_location;
    std::uint32_t index;  // entry index on the disk: data at 0x100000 + index * NvLocationSizeInLBA
};

struct RecordSpec {
    std::uint32_t hdd_exist_last = 3;
    std::uint16_t port_num = 0;
    std::uint32_t backup_version = 1;
    std::uint32_t version = 0x10000;
    std::uint32_t restore_success_flag = 0;
    std::vector<EntrySpec> entries;
    std::uint32_t nv_location_cnt_override = 0xFFFFFFFF;  // else the number of entries
    bool signed_record = true;                            // "RAMBACUP", or 0 for a used record
};

class BackupImageWriter {
  public:
    BackupImageWriter(std::uint64_t nv_base, std::uint64_t nv_size) : base_(nv_base), size_(nv_size) {}

    std::vector<std::uint8_t> record(const RecordSpec &spec, const NvContent &content) const;
    // The record at LBA 4096 and 8192, then each entry's data.
    void write(x86_board::SataDisk &disk, const RecordSpec &spec, const NvContent &content) const;
    void write_data(x86_board::SataDisk &disk, const EntrySpec &entry, const NvContent &content) const;

    std::uint64_t half() const { return size_ / 2; }
    std::uint64_t data_lba(std::uint32_t index) const { return kDataLba + index * (size_ / 1024); }

  private:
    std::uint32_t mib_checksum(std::uint64_t nv_offset, const NvContent &content) const;

    std::uint64_t base_;
    std::uint64_t size_;
};

}  // namespace ram_restore_test

#endif
