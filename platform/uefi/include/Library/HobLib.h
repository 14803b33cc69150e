// HOB list access. HOBs are built in PEI; DXE and SMM read the list PEI handed over.
#ifndef UEFI_HOST_HOB_LIB_H
#define UEFI_HOST_HOB_LIB_H

#include <Pi/PiHob.h>

VOID *EFIAPI GetHobList(VOID);
VOID *EFIAPI GetNextHob(IN UINT16 Type, IN CONST VOID *HobStart);
VOID *EFIAPI GetFirstHob(IN UINT16 Type);
VOID *EFIAPI GetNextGuidHob(IN CONST EFI_GUID *Guid, IN CONST VOID *HobStart);
VOID *EFIAPI GetFirstGuidHob(IN CONST EFI_GUID *Guid);
EFI_BOOT_MODE EFIAPI GetBootModeHob(VOID);
// Returns the data area of a new GUID HOB, or NULL when the list has no room (or outside PEI).
VOID *EFIAPI BuildGuidHob(IN CONST EFI_GUID *Guid, IN UINTN DataLength);
VOID *EFIAPI BuildGuidDataHob(IN CONST EFI_GUID *Guid, IN VOID *Data, IN UINTN DataLength);

#endif
