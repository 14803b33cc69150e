// HobLib over the machine's HOB list.
#include "Core/Pei/pei_core.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/PeiServicesLib.h>
#include <uefi_host/platform.h>

// Searches and appends to the running PEI's HOB list, with the lookups sharing one forward walk.
// The first-hob functions start that walk at the list head, and the GUID lookup filters
// GetNextHob's results by name. Building goes through the PEI service and returns the payload
// behind the header, whereas the lookups return the HOB's own header.
VOID *EFIAPI GetHobList(VOID) {
    return uefi_host::CurrentPei().hob_list.data();
}

// HobStart itself is tested first, so a caller looking for a further match must step past the last
// one with GET_NEXT_HOB, or it gets the same HOB again.
VOID *EFIAPI GetNextHob(IN UINT16 Type, IN CONST VOID *HobStart) {
    EFI_PEI_HOB_POINTERS hob;
    hob.Raw = static_cast<UINT8 *>(const_cast<VOID *>(HobStart));
    while (!END_OF_HOB_LIST(hob)) {
        if (hob.Header->HobType == Type) {
            return hob.Raw;
        }
        hob.Raw = static_cast<UINT8 *>(GET_NEXT_HOB(hob));
    }
    return nullptr;
}

VOID *EFIAPI GetFirstHob(IN UINT16 Type) {
    return GetNextHob(Type, GetHobList());
}

VOID *EFIAPI GetNextGuidHob(IN CONST EFI_GUID *Guid, IN CONST VOID *HobStart) {
    EFI_PEI_HOB_POINTERS hob;
    hob.Raw = static_cast<UINT8 *>(const_cast<VOID *>(HobStart));
    while ((hob.Raw = static_cast<UINT8 *>(GetNextHob(EFI_HOB_TYPE_GUID_EXTENSION, hob.Raw))) != nullptr) {
        if (CompareGuid(Guid, &hob.Guid->Name)) {
            break;
        }
        // Without this step GetNextHob would return the same non-matching HOB forever.
        hob.Raw = static_cast<UINT8 *>(GET_NEXT_HOB(hob));
    }
    return hob.Raw;
}

VOID *EFIAPI GetFirstGuidHob(IN CONST EFI_GUID *Guid) {
    return GetNextGuidHob(Guid, GetHobList());
}

EFI_BOOT_MODE EFIAPI GetBootModeHob(VOID) {
    return static_cast<EFI_HOB_HANDOFF_INFO_TABLE *>(GetHobList())->BootMode;
}

VOID *EFIAPI BuildGuidHob(IN CONST EFI_GUID *Guid, IN UINTN DataLength) {
    if (uefi_host::Platform::current().phase() != uefi_host::Phase::Pei) {
        DebugAssert(__FILE__, __LINE__, "HOBs are built in PEI only");
        return nullptr;
    }
    // The length field is 16 bits. With a 24-byte GUID header the payload may be at most 65504
    // bytes, for a total of 0xFFF8, the largest multiple of 8 that fits.
    if (Guid == nullptr || DataLength > 0xFFF8 - sizeof(EFI_HOB_GUID_TYPE)) {
        return nullptr;
    }
    VOID *hob = nullptr;
    EFI_STATUS status = PeiServicesCreateHob(
        EFI_HOB_TYPE_GUID_EXTENSION, static_cast<UINT16>(sizeof(EFI_HOB_GUID_TYPE) + DataLength), &hob);
    if (EFI_ERROR(status) || hob == nullptr) {
        return nullptr;
    }
    auto *guid_hob = static_cast<EFI_HOB_GUID_TYPE *>(hob);
    CopyGuid(&guid_hob->Name, Guid);
    // One whole header past the start is the first payload byte. The payload is not filled in
    // here.
    return guid_hob + 1;
}

VOID *EFIAPI BuildGuidDataHob(IN CONST EFI_GUID *Guid, IN VOID *Data, IN UINTN DataLength) {
    VOID *hob = BuildGuidHob(Guid, DataLength);
    if (hob == nullptr) {
        return nullptr;
    }
    return CopyMem(hob, Data, DataLength);
}
