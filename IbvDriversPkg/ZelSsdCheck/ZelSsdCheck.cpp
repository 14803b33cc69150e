// Publishes the DiskSwap setup choice and whether the last reset was a failed OS boot.
#include "ZelSsdCheck.h"

#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/SetupLib.h>
#include <ZelPlatformPcd.h>

// Turns a setup option and the CPLD's reset record into two PCDs that other modules can read. The
// entry point copies the disk swap byte out of the combined setup data and publishes it as
// PcdDiskSwap. Only when it is set are the reset registers read, and PcdBootOSFail becomes TRUE if
// both the reason and the type stand for a failed OS boot.
VOID EFIAPI
ReadyToBootBeforeCallback (IN EFI_EVENT Event, IN H2O_CP_HANDLE Handle)
{
  (VOID) Event;
  (VOID) Handle;
}

EFI_STATUS EFIAPI
ZelSsdCheckEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  UINT8  DiskSwap = 0;
  UINT8 *SetupData = (UINT8 *)AllocateZeroPool (SETUP_ENTIRE_CONFIG_SIZE);
  // Without the setup configuration, disk swap counts as off: both PCDs stay FALSE.
  if (SetupData != NULL && !EFI_ERROR (GetEntireConfig (SetupData))) {
    DiskSwap = SetupData[SETUP_DISK_SWAP_OFFSET];
  }
  // Tested separately from the read, so the buffer is also freed when GetEntireConfig fails.
  if (SetupData != NULL) {
    FreePool (SetupData);
  }
  PcdSetBoolS (PcdDiskSwap, DiskSwap != 0);
  // Set to FALSE up front, so every path that does not confirm a failed boot leaves a definite
  // value.
  PcdSetBoolS (PcdBootOSFail, FALSE);
  if (DiskSwap != 0) {
    UINT8 Reason = CpldRead (CPLD_LAST_1ST_RESET_REASON_REG);
    DEBUG ((DEBUG_OEM, "DiskSwap En CPLD_LAST_1ST_RESET_REASON_REG:%x\n", Reason));
    if (Reason == RESET_REASON_BOOT_OS_FAIL) {
      UINT8 Type = CpldRead (CPLD_LAST_1ST_RESET_TYPE_REG);
      DEBUG ((DEBUG_OEM, "DiskSwap En CPLD_LAST_1ST_RESET_TYPE_REG:%x\n", Type));
      // Only bits 2 and 3 count: 0x0B masked with 0x0C gives 0x08 and matches, while 0x0C stays
      // 0x0C and does not.
      if ((Type & RESET_TYPE_MASK) == RESET_TYPE_BOOT_OS_FAIL) {
        PcdSetBoolS (PcdBootOSFail, TRUE);
        DEBUG ((DEBUG_OEM, "DiskSwap Set PcdBootOSFail\n"));
      }
    }
  }
  H2O_CP_HANDLE Handle = NULL;
  H2OCpRegisterHandler (&gH2OBdsCpReadyToBootBeforeGuid, ReadyToBootBeforeCallback, H2O_CP_HIGH, &Handle);
  return EFI_SUCCESS;
}
