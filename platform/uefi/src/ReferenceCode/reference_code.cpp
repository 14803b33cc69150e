// Reference-code services the board's modules read: host data HOBs and the processor check.
#include "ReferenceCode/reference_code.h"

#include <Guid/UpiHostData.h>
#include <Library/CpuAndRevisionLib.h>
#include <Library/HobLib.h>
#include <uefi_host/platform.h>

#include <algorithm>
#include <cstring>

// Hands out data that earlier code left in GUID-tagged HOBs and tests the processor's type and
// stepping against a caller's mask. Both HOB readers go through HobData, which treats a HOB that
// is too small like a missing one.
EFI_GUID gUpiHostDataHobGuid = {0x7080648F, 0x430E, 0x430C, {0xBC, 0x7A, 0x66, 0x25, 0xD4, 0x58, 0x3B, 0x74}};
EFI_GUID gCpuBusInfoHobGuid = {0x2B6E6C74, 0x5C5A, 0x4E0F, {0xA3, 0xB7, 0x1F, 0x2D, 0x6C, 0x3E, 0x8A, 0x91}};

namespace {

const void *HobData(const EFI_GUID &guid, std::size_t size) {
    VOID *hob = GetFirstGuidHob(&guid);
    if (hob == nullptr || GET_GUID_HOB_DATA_SIZE(hob) < size) {
        return nullptr;
    }
    return GET_GUID_HOB_DATA(hob);
}

}  // namespace

EFI_STATUS EFIAPI GetCpuBusInfo(OUT CPU_BUS_INFO *Info) {
    const void *data = HobData(gCpuBusInfoHobGuid, sizeof(CPU_BUS_INFO));
    // A null Info is reported as such even when the HOB is missing too.
    if (Info == nullptr || data == nullptr) {
        return Info == nullptr ? EFI_INVALID_PARAMETER : EFI_NOT_FOUND;
    }
    std::memcpy(Info, data, sizeof(*Info));
    return EFI_SUCCESS;
}

// Returns a pointer into the HOB itself, not a copy, or null.
CONST UPI_HOST_DATA *EFIAPI GetUpiHostData(VOID) {
    return static_cast<const UPI_HOST_DATA *>(HobData(gUpiHostDataHobGuid, sizeof(UPI_HOST_DATA)));
}

BOOLEAN EFIAPI IsCpuAndRevision(IN UINT8 CpuType, IN UINT16 Revision) {
    const std::uint32_t signature = uefi_host::Platform::current().cpuid(1, 0).eax;
    const std::uint32_t model = signature & 0xFFFF0;
    const std::uint32_t stepping = signature & 0xF;
    // No UINT8 CpuType equals -1, so an unlisted model always yields FALSE.
    int type = -1;
    std::uint32_t first_stepping = 0;
    if (model == 0x50650 && stepping == 0xB) {
        type = CPU_TYPE_2;
        first_stepping = 0xB;
    } else if (model == 0x50650) {
        type = CPU_TYPE_0;
    } else if (model == 0x606A0) {
        type = CPU_TYPE_4;
    }
    // Revision is a bit mask of steppings counted from the type's first one. Signature 0x50657 is
    // CPU_TYPE_0 and tests bit 7 (0x80); 0x5065B is CPU_TYPE_2 and tests bit 0. Counts of 8 and
    // above share bit 8.
    const std::uint32_t revision = std::min<std::uint32_t>(stepping - first_stepping, 8);
    return type == CpuType && (Revision & (1u << revision)) != 0 ? TRUE : FALSE;
}
