/*
 * Reads the two configuration records at fixed sectors of a backup disk image straight from the
 * file, with the backup driver's own layout constants. The queries go through ram_backup_disks(),
 * which merges the port masks of the signed records; the split check follows each mask to the
 * other port's image. Unsigning finds records by the same signature test. Each call opens the
 * image afresh, so no state is kept between calls.
 */
#include "backup_disk_record.h"

#include <Library/RamBackupLib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include <x86_board/ram_backup_board.h>

namespace x86_server {

namespace {

// The board lays its backup disks out as the backup driver writes them.
static_assert(x86_board::RamBackupDescription::kBackupDataStartLba == RAM_BACKUP_DATA_START_LBA);
static_assert(x86_board::SataDisk::kSectorSize == RAM_BACKUP_SECTOR_SIZE);

constexpr std::uint64_t kRecordLbas[] = {RAM_BACKUP_CONFIG_PRIMARY_LBA, RAM_BACKUP_CONFIG_SECOND_LBA};
constexpr unsigned kPorts = RAM_BACKUP_MAX_PORTS;

// Goes from the last byte down, so the host's byte order does not matter: bytes 34 12 give 0x12,
// then 0x1234.
std::uint64_t little_endian(const std::uint8_t *bytes, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i > 0; --i) {
        value = value << 8 | bytes[i - 1];
    }
    return value;
}

// The disks (bit N for port N) the record at lba says its backup was made on; nothing when it does
// not carry the backup signature.
std::optional<std::uint32_t> signed_record_disks(int fd, std::uint64_t lba) {
    constexpr std::size_t kDisksAt = OFFSET_OF(RAM_BACKUP_CONFIG_DATA, HddExistLast);
    // Ends just past HddExistLast, so one read brings both the signature at the start and the disk
    // mask.
    std::uint8_t bytes[kDisksAt + sizeof(UINT32)] = {};
    if (::pread(fd, bytes, sizeof(bytes), static_cast<off_t>(lba * RAM_BACKUP_SECTOR_SIZE)) !=
            static_cast<ssize_t>(sizeof(bytes)) ||
        little_endian(bytes, sizeof(UINT64)) != RAM_BACKUP_SIGNATURE) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(little_endian(bytes + kDisksAt, sizeof(UINT32)));
}

// The disks the signed records of the image name; nothing when neither record is signed.
std::optional<std::uint32_t> ram_backup_disks(const std::string &image) {
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO with no writer.
    const int fd = ::open(image.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::uint32_t> disks;
    for (const std::uint64_t lba : kRecordLbas) {
        if (const auto named = signed_record_disks(fd, lba)) {
            // Masks 01 and 10 merge to 11. A signed record with an empty mask still sets a value,
            // so the caller can tell it from no record.
            disks = disks.value_or(0) | *named;
        }
    }
    ::close(fd);
    return disks;
}

}  // namespace

bool disk_holds_ram_backup(const std::string &image) {
    return ram_backup_disks(image).has_value();
}

runner::Status check_split_ram_backup(const std::string (&images)[2]) {
    for (unsigned port = 0; port < kPorts; ++port) {
        const std::uint32_t disks = ram_backup_disks(images[port]).value_or(0);
        for (unsigned other = 0; other < kPorts; ++other) {
            // With mask 11 on port 0, bit 0 is the image itself and bit 1 leads to images[1].
            if (other == port || (disks & (1u << other)) == 0) {
                continue;
            }
            struct stat st {};
            // stat() comes first because ram_backup_disks() gives the same empty answer for a
            // missing image as for an unsigned one.
            const std::string why = ::stat(images[other].c_str(), &st) != 0 ? " missing"
                                    : !disk_holds_ram_backup(images[other]) ? " holds no RAM backup record"
                                                                            : "";
            if (!why.empty()) {
                return runner::Status::failure("backup disk image " + images[other] + why +
                                               ": the RAM backup on " + images[port] + " was made on port " +
                                               std::to_string(other) + " too");
            }
        }
    }
    return {};
}

runner::Status unsign_ram_backup_records(const std::string &image) {
    const int fd = ::open(image.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    bool ok = fd >= 0;
    static const std::uint8_t kZero[sizeof(std::uint64_t)] = {};
    for (const std::uint64_t lba : kRecordLbas) {
        // Once ok is false no further record is touched, so errno still belongs to the call that
        // failed.
        if (ok && signed_record_disks(fd, lba)) {
            ok = ::pwrite(fd, kZero, sizeof(kZero), static_cast<off_t>(lba * RAM_BACKUP_SECTOR_SIZE)) ==
                 static_cast<ssize_t>(sizeof(kZero));
        }
    }
    // Built before close(), which may change errno.
    runner::Status status =
        ok ? runner::Status() : runner::Status::failure(image + ": " + std::strerror(errno));
    // close() can report a late write error; it counts only when nothing failed earlier, so the
    // first reason is kept.
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        status = runner::Status::failure(image + ": " + std::strerror(errno));
    }
    return status;
}

}  // namespace x86_server
