#include "backup_disk_record.h"

#include <Library/RamBackupLib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace x86_server {

namespace {

constexpr std::uint64_t kRecordLbas[] = {RAM_BACKUP_CONFIG_PRIMARY_LBA, RAM_BACKUP_CONFIG_SECOND_LBA};

bool signed_at(int fd, std::uint64_t lba) {
    std::uint8_t bytes[sizeof(std::uint64_t)] = {};
    if (::pread(fd, bytes, sizeof(bytes), static_cast<off_t>(lba * RAM_BACKUP_SECTOR_SIZE)) !=
        static_cast<ssize_t>(sizeof(bytes))) {
        return false;
    }
    std::uint64_t signature = 0;
    for (int i = 7; i >= 0; --i) {
        signature = signature << 8 | bytes[i];
    }
    return signature == RAM_BACKUP_SIGNATURE;
}

}  // namespace

bool disk_holds_ram_backup(const std::string &image) {
    const int fd = ::open(image.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool holds = false;
    for (const std::uint64_t lba : kRecordLbas) {
        holds = holds || signed_at(fd, lba);
    }
    ::close(fd);
    return holds;
}

bool unsign_ram_backup_records(const std::string &image, std::string &error) {
    const int fd = ::open(image.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    bool ok = fd >= 0;
    static const std::uint8_t kZero[sizeof(std::uint64_t)] = {};
    for (const std::uint64_t lba : kRecordLbas) {
        if (ok && signed_at(fd, lba)) {
            ok = ::pwrite(fd, kZero, sizeof(kZero), static_cast<off_t>(lba * RAM_BACKUP_SECTOR_SIZE)) ==
                 static_cast<ssize_t>(sizeof(kZero));
        }
    }
    if (!ok) {
        error = image + ": " + std::strerror(errno);
    }
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        error = image + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace x86_server
