#include "backup_disk_record.h"

#include <Library/RamBackupLib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

namespace x86_server {

bool DiskHoldsRamBackup(const std::string &image) {
    const int fd = ::open(image.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool holds = false;
    for (const std::uint64_t lba : {RAM_BACKUP_CONFIG_PRIMARY_LBA, RAM_BACKUP_CONFIG_SECOND_LBA}) {
        std::uint8_t bytes[sizeof(std::uint64_t)] = {};
        if (::pread(fd, bytes, sizeof(bytes), static_cast<off_t>(lba * RAM_BACKUP_SECTOR_SIZE)) ==
            static_cast<ssize_t>(sizeof(bytes))) {
            std::uint64_t signature = 0;
            for (int i = 7; i >= 0; --i) {
                signature = signature << 8 | bytes[i];
            }
            holds = holds || signature == RAM_BACKUP_SIGNATURE;
        }
    }
    ::close(fd);
    return holds;
}

}  // namespace x86_server
