// The RamBackupInfo variable as the RAM backup and restore drivers keep it in the variable store: the
// UCE mark of the NV memory, and the type of a backup that started and has not finished.
#ifndef X86_SERVER_RAM_BACKUP_INFO_H
#define X86_SERVER_RAM_BACKUP_INFO_H

#include <uefi_host/platform.h>

#include <cstdint>
#include <vector>

namespace x86_server {

// The variable's data; empty when the store has none.
std::vector<std::uint8_t> ram_backup_info_data(uefi_host::Platform &platform);
// RamBackupType: the type of the backup under way or cut short, 0xEE when none is pending (also when
// the variable is missing or of another size, as the backup driver reads it).
std::uint32_t stored_ram_backup_type(uefi_host::Platform &platform);
// Stores RamBackupType as the backup driver does when a backup starts, the other bytes kept.
void store_ram_backup_type(uefi_host::Platform &platform, std::uint32_t type);

}  // namespace x86_server

#endif
