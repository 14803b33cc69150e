// A state directory for x86-server with a RAM backup already on its disks, as the backup of an
// 8 GiB NV memory leaves it, without a run to make it.
#ifndef X86_SERVER_BACKUP_DISKS_H
#define X86_SERVER_BACKUP_DISKS_H

#include <backup_image_writer.h>

#include <cstdint>
#include <string>

// Both disks of the board written together by one backup of content (disks sized for an NV memory
// of disk_nv_size).
void PrepareDoubleBackup(const std::string &state_dir, const ram_restore_test::NvContent &content,
                         std::uint64_t disk_nv_size = 8ull << 30);
// content as a sparse NV memory image of nv_size bytes.
void WriteNvImage(const std::string &path, const ram_restore_test::NvContent &content,
                  std::uint64_t nv_size = 8ull << 30);

// A state whose disks hold a good backup of content, and the copy a boot compares with.
void PrepareBackedUpState(const std::string &state_dir, const ram_restore_test::NvContent &content);

#endif
