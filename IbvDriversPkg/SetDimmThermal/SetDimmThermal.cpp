// Programs the two thermal threshold registers of every channel by refresh mode, when some DIMM's
// value in the host data is 0x1000 or more.
#include "SetDimmThermal.h"

#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/SetupLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UsraCsrLib.h>
#include <Protocol/SystemInformation.h>

// Decides from per-DIMM values whether thermal registers need programming, then writes them
// through CSR access. The entry point collects three inputs: the host data address from a HOB, the
// refresh mode from setup data and the channel count from a protocol. DimmValue reads the host
// data during a scan of all sockets, channels and slots. One value at the threshold is enough to
// have both registers updated on every scanned channel, not just the one with that DIMM.
STATIC UINT16
DimmValue (IN CONST UINT8 *HostData, IN UINTN Socket, IN UINTN Channel, IN UINTN Slot)
{
  CONST UINT8 *Field = HostData + HOST_DATA_DIMM_VALUE_OFFSET + Socket * HOST_DATA_SOCKET_STRIDE
                       + Channel * HOST_DATA_CHANNEL_STRIDE + Slot * HOST_DATA_SLOT_STRIDE;
  // Joins two bytes, low byte first, without needing an aligned address: 0x00 then 0x10 gives
  // 0x1000.
  return (UINT16)(Field[0] | (Field[1] << 8));
}

EFI_STATUS EFIAPI
SetDimmThermalEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  DEBUG ((DEBUG_INFO, "[%a] Start \n", __FUNCTION__));
  VOID            *Hob = GetFirstGuidHob (&gEfiHostDataHobGuid);
  SYSTEM_INFO_VAR *SystemInfo = NULL;
  UINT8           *SetupData = (UINT8 *)AllocateZeroPool (SETUP_ENTIRE_CONFIG_SIZE);
  // The order matters: the HOB must exist before its size is read, and the buffer must be
  // allocated before GetEntireConfig fills it. The size test covers the UINT64 read further down.
  if (Hob == NULL || GET_GUID_HOB_DATA_SIZE (Hob) < sizeof (UINT64)
      || EFI_ERROR (gBS->LocateProtocol (&gEfiSystemInformationProtocolGuid, NULL, (VOID **)&SystemInfo))
      || SetupData == NULL || EFI_ERROR (GetEntireConfig (SetupData))) {
    DEBUG ((DEBUG_ERROR, "[%a] Host data, system information or setup data not found\n", __FUNCTION__));
    if (SetupData != NULL) {
      FreePool (SetupData);
    }
    return EFI_SUCCESS;
  }
  // The HOB carries a 64-bit address of the host data, not the data itself.
  CONST UINT8 *HostData = (CONST UINT8 *)(UINTN)(*(UINT64 *)GET_GUID_HOB_DATA (Hob));
  // Taken out before the buffer is freed; nothing else from the setup data is used.
  UINT8        RefreshMode = SetupData[SETUP_REFRESH_MODE_OFFSET];
  FreePool (SetupData);
  // The host data has room for MAX_CH channels; a larger count would read past it.
  UINTN MaxChannel = SystemInfo->DdrMaxCh <= MAX_CH ? SystemInfo->DdrMaxCh : MAX_CH;

  BOOLEAN Needed = FALSE;
  for (UINTN Socket = 0; Socket < HOST_DATA_SOCKETS; Socket++) {
    for (UINTN Channel = 0; Channel < MaxChannel; Channel++) {
      for (UINTN Slot = 0; Slot < HOST_DATA_SLOTS; Slot++) {
        if (DimmValue (HostData, Socket, Channel, Slot) >= DIMM_VALUE_THRESHOLD) {
          Needed = TRUE;
        }
      }
    }
  }
  if (!Needed) {
    return EFI_SUCCESS;
  }
  STATIC CONST UINT32 Registers[] = { DIMM_THERMAL_REG_A, DIMM_THERMAL_REG_B };
  // Every socket slot is written, present or not, as the memory code expects.
  for (UINTN Socket = 0; Socket < HOST_DATA_SOCKETS; Socket++) {
    for (UINTN Channel = 0; Channel < MaxChannel; Channel++) {
      for (UINTN Index = 0; Index < 2; Index++) {
        UINT32 Low = 0;
        if (RefreshMode == 1) {
          Low = DIMM_THERMAL_REFRESH_1;
        } else if (RefreshMode == 2) {
          Low = DIMM_THERMAL_REFRESH_2;
        } else {
          DEBUG ((DEBUG_OEM, "refreshMode Value undefined\n"));
          // The mode does not change inside the loops, so a value other than 1 or 2 ends here on
          // the first pass, before any register is written.
          return EFI_SUCCESS;
        }
        UINT32 Value = UsraCsrReadChannel32 ((UINT8)Socket, (UINT8)Channel, Registers[Index]);
        // Replaces the bits under the mask and writes the others back as read.
        UsraCsrWriteChannel32 ((UINT8)Socket, (UINT8)Channel, Registers[Index], (Value & ~DIMM_THERMAL_LOW_MASK) | Low);
      }
    }
  }
  return EFI_SUCCESS;
}
