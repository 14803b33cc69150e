// The reference code's system information protocol and host data HOB, from the machine's
// description of its sockets, channels and host data.
#include "Core/Dxe/dxe_core.h"
#include "ReferenceCode/reference_code.h"

#include <Library/HobLib.h>
#include <Protocol/SystemInformation.h>

EFI_GUID gEfiSystemInformationProtocolGuid = {
    0x83E72B1E, 0x6842, 0x407C, {0x96, 0xC3, 0x6B, 0xDE, 0xE8, 0x25, 0x50, 0x34}};
EFI_GUID gEfiHostDataHobGuid = {0xA6A8D25B, 0xFAB2, 0x411A, {0x98, 0x77, 0xFE, 0x9F, 0xE4, 0x07, 0xC7, 0xBA}};

namespace uefi_host {

void InstallSystemInformation(DxeCore &dxe, const ReferenceCodeData &reference_code) {
    static SYSTEM_INFO_VAR info;
    info.socketPresentBitMap = reference_code.socket_present_bitmap();
    info.DdrMaxCh = reference_code.ddr_max_ch();
    EFI_HANDLE handle = nullptr;
    dxe.db.Install(&handle, gEfiSystemInformationProtocolGuid, &info);
}

void BuildHostDataHob(ReferenceCodeData &reference_code) {
    if (reference_code.host_data().empty()) {
        return;
    }
    UINT64 address = reinterpret_cast<UINT64>(reference_code.host_data().data());
    BuildGuidDataHob(&gEfiHostDataHobGuid, &address, sizeof(address));
}

}  // namespace uefi_host
