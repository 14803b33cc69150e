#include "restore_result.h"

#include <x86_board/board.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace x86_server {

namespace {

// The PCD in which the restore driver publishes its two configuration buffers, one record each.
constexpr UINTN kConfigDataAddrPcd = 0x10003002;
constexpr std::size_t kRecordSize = 0x41000;
constexpr std::size_t kRestoreSuccessFlagOffset = 0x40430;

const EFI_GUID kRamBackupInfoGuid = {
    0x7A4CA160, 0x69E2, 0x49E5, {0xBF, 0x0D, 0xB5, 0xD6, 0x68, 0xC8, 0x39, 0x39}};
constexpr char16_t kRamBackupInfoName[] = u"RamBackupInfo";

}  // namespace

bool NvMemoryUceMarked(uefi_host::Platform &platform) {
    for (const uefi_host::VariableRecord &v : platform.variables().records()) {
        if (v.name == kRamBackupInfoName &&
            std::memcmp(&v.guid, &kRamBackupInfoGuid, sizeof(EFI_GUID)) == 0) {
            return !v.data.empty() && v.data[0] == 1;  // UceInNvMem
        }
    }
    return false;
}

RestoreResult ReadRestoreResult(uefi_host::Platform &platform, bool uce_marked_before) {
    const std::uint64_t address = platform.pcd().value(x86_board::kZelPlatformTokenSpace, kConfigDataAddrPcd);
    if (address == 0) {
        return RestoreResult::NotRun;  // the driver did not load
    }
    const auto *buffers = reinterpret_cast<const std::uint8_t *>(static_cast<std::uintptr_t>(address));
    std::uint32_t success = 0;
    std::memcpy(&success, buffers + kRestoreSuccessFlagOffset, sizeof(success));
    if (success == 1) {
        return RestoreResult::Succeeded;
    }
    // The driver zeroes both buffers when it loads; only a record it took from a disk (and used,
    // whatever came of it) fills one.
    const bool took_record =
        std::any_of(buffers, buffers + 2 * kRecordSize, [](std::uint8_t b) { return b != 0; });
    // A UCE mark is consumed only by a restore that abandons the backup for it.
    const bool abandoned_for_uce = uce_marked_before && !NvMemoryUceMarked(platform);
    return took_record || abandoned_for_uce ? RestoreResult::Failed : RestoreResult::NotRun;
}

}  // namespace x86_server
