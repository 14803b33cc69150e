// Tells the CPLD that the firmware reached ReadyToBoot.
#include "ZelBootFlag.h"

#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiLib.h>

// The event stays open: every ReadyToBoot signal sets the flag again.
VOID EFIAPI
SetBootFlag (IN EFI_EVENT Event, IN VOID *Context)
{
  (VOID) Event;
  (VOID) Context;
  CpldWrite (CPLD_REG_BOOT_FLAG, (UINT8)(CpldRead (CPLD_REG_BOOT_FLAG) | 0x01));
}

EFI_STATUS EFIAPI
ZelBootFlagEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  EFI_EVENT  Event = NULL;
  EFI_STATUS Status = EfiCreateEventReadyToBootEx (TPL_CALLBACK, SetBootFlag, NULL, &Event);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Create event for SetBootFlag failed.\n"));
  }
  return Status;
}
