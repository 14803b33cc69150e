/*
 * Finds the variable by scanning the platform's variable records and reads or replaces one 32-bit
 * field inside its bytes. Both type functions start from the same lookup, and both treat data of
 * any size but the structure's as no usable record.
 */
#include "ram_backup_info.h"

#include <Library/RamBackupLib.h>

#include <cstring>
#include <string>

namespace x86_server {

namespace {

const EFI_GUID kRamBackupInfoGuid = {
    0x7A4CA160, 0x69E2, 0x49E5, {0xBF, 0x0D, 0xB5, 0xD6, 0x68, 0xC8, 0x39, 0x39}};
constexpr char16_t kRamBackupInfoName[] = u"RamBackupInfo";

}  // namespace

std::vector<std::uint8_t> ram_backup_info_data(uefi_host::Platform &platform) {
    for (const uefi_host::VariableRecord &v : platform.variables().records()) {
        // Name and GUID must both match, since UEFI lets different vendors use the same variable
        // name.
        if (v.name == kRamBackupInfoName &&
            std::memcmp(&v.guid, &kRamBackupInfoGuid, sizeof(EFI_GUID)) == 0) {
            return v.data;
        }
    }
    return {};
}

std::uint32_t stored_ram_backup_type(uefi_host::Platform &platform) {
    const std::vector<std::uint8_t> data = ram_backup_info_data(platform);
    if (data.size() != sizeof(RAM_BACKUP_INFO)) {
        return RAM_BACKUP_TYPE_NONE;
    }
    // Copied out bytewise because a byte vector promises no alignment for a 32-bit read.
    std::uint32_t type = 0;
    std::memcpy(&type, data.data() + offsetof(RAM_BACKUP_INFO, RamBackupType), sizeof(type));
    return type;
}

void store_ram_backup_type(uefi_host::Platform &platform, std::uint32_t type) {
    // This is a copy: the store changes only at the put below, which writes the whole variable
    // back with its other fields.
    std::vector<std::uint8_t> data = ram_backup_info_data(platform);
    // The driver reads the variable whole and starts from zeros when it cannot.
    if (data.size() != sizeof(RAM_BACKUP_INFO)) {
        data.assign(sizeof(RAM_BACKUP_INFO), 0);
    }
    std::memcpy(data.data() + offsetof(RAM_BACKUP_INFO, RamBackupType), &type, sizeof(type));
    platform.variables().put(kRamBackupInfoName, kRamBackupInfoGuid, RAM_BACKUP_INFO_ATTRIBUTES,
                             std::move(data));
}

}  // namespace x86_server
