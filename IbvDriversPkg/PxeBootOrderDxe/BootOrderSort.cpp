// Selection sort of the network options in BootOrder by their order key; the other options keep
// their positions.
#include "PxeBootOrderDxe.h"

#include <Guid/GlobalVariable.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

// Sorts the network entries of BootOrder by ascending key, leaving other entries in place.
// BootDeviceEnumAfterEvent reads the variable and uses GetBootOptionRecord to fill a record array
// parallel to it. For each network position FindMinNetworkBootOption then looks for a smaller key
// further on, and the two entries are swapped in both arrays. The variable is written back only
// after a swap, and both buffers are freed at the end.
EFI_STATUS
GetBootOptionRecord (IN UINT16 OptionNumber, OUT H2O_BDS_BOOT_OPTION_RECORD *Record)
{
  if (Record == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  H2O_BDS_BOOT_OPTION_RECORD_PROTOCOL *Records = NULL;
  if (EFI_ERROR (gBS->LocateProtocol (&gH2OBdsBootOptionRecordProtocolGuid, NULL, (VOID **)&Records))) {
    return EFI_UNSUPPORTED;
  }
  return Records->GetBootOptionRecord (Records, OptionNumber, Record);
}

EFI_STATUS
FindMinNetworkBootOption (IN UINT64                            Key,
                          IN UINTN                             Count,
                          IN CONST H2O_BDS_BOOT_OPTION_RECORD *Records,
                          IN UINTN                             Start,
                          OUT UINTN                           *Index)
{
  BOOLEAN Found = FALSE;
  // Starting from the caller's key with a strict comparison means equal keys cause no swap. Index
  // is left untouched when nothing smaller is found.
  UINT64  MinKey = Key;
  for (UINTN Position = Start; Position < Count; Position++) {
    if (Records[Position].Kind == H2O_BOOT_OPTION_KIND_NETWORK && Records[Position].OrderKey < MinKey) {
      MinKey = Records[Position].OrderKey;
      *Index = Position;
      Found = TRUE;
    }
  }
  return Found ? EFI_SUCCESS : EFI_NOT_FOUND;
}

VOID EFIAPI
BootDeviceEnumAfterEvent (IN EFI_EVENT Event, IN H2O_CP_HANDLE Handle)
{
  (VOID) Event;
  (VOID) Handle;
  UINTN BootOrderSize = 0;
  // A zero-size read is expected to fail with EFI_BUFFER_TOO_SMALL and return the needed size;
  // another status means there is nothing to sort.
  if (gRT->GetVariable ((CHAR16 *)u"BootOrder", &gEfiGlobalVariableGuid, NULL, &BootOrderSize, NULL)
        != EFI_BUFFER_TOO_SMALL
      || BootOrderSize == 0) {
    return;
  }
  UINT16 *BootOrder = (UINT16 *)AllocatePool (BootOrderSize);
  if (BootOrder == NULL) {
    return;
  }
  if (EFI_ERROR (gRT->GetVariable ((CHAR16 *)u"BootOrder", &gEfiGlobalVariableGuid, NULL, &BootOrderSize, BootOrder))) {
    FreePool (BootOrder);
    return;
  }
  // Counted after the second read, which updates BootOrderSize to the bytes actually returned.
  UINTN                       Count = BootOrderSize / sizeof (UINT16);
  H2O_BDS_BOOT_OPTION_RECORD *Records =
    (H2O_BDS_BOOT_OPTION_RECORD *)AllocateZeroPool (Count * sizeof (H2O_BDS_BOOT_OPTION_RECORD));
  if (Records == NULL) {
    FreePool (BootOrder);
    return;
  }
  // A record the boot manager does not fill stays zero: kind 0, never sorted.
  for (UINTN Index = 0; Index < Count; Index++) {
    GetBootOptionRecord (BootOrder[Index], &Records[Index]);
  }
  BOOLEAN Changed = FALSE;
  for (UINTN Index = 0; Index < Count; Index++) {
    if (Records[Index].Kind != H2O_BOOT_OPTION_KIND_NETWORK) {
      continue;
    }
    UINTN MinIndex = 0;
    // Network keys 30, 10, 20 at positions 0, 2, 3 with another kind at 1: pass 0 swaps 0 and 2,
    // pass 2 swaps 2 and 3, giving 10, 20, 30 with position 1 unmoved.
    if (EFI_ERROR (FindMinNetworkBootOption (Records[Index].OrderKey, Count, Records, Index + 1, &MinIndex))) {
      continue;
    }
    UINT16 Option = BootOrder[Index];
    BootOrder[Index] = BootOrder[MinIndex];
    BootOrder[MinIndex] = Option;
    // The records must move with their option numbers, or later passes would compare keys
    // belonging to other options.
    H2O_BDS_BOOT_OPTION_RECORD Swap;
    CopyMem (&Swap, &Records[Index], sizeof (Swap));
    CopyMem (&Records[Index], &Records[MinIndex], sizeof (Swap));
    CopyMem (&Records[MinIndex], &Swap, sizeof (Swap));
    Changed = TRUE;
  }
  if (Changed) {
    // SetVariable refuses to change the attributes of an existing variable, so these must match
    // the ones BootOrder already has.
    EFI_STATUS Status =
      gRT->SetVariable ((CHAR16 *)u"BootOrder", &gEfiGlobalVariableGuid,
                        EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                        BootOrderSize, BootOrder);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_OEM, "[PxeBootOrderDxe] Fail to set Boot Order: %r.\n", Status));
    }
  }
  FreePool (Records);
  FreePool (BootOrder);
}
