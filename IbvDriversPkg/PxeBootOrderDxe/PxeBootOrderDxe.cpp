// Entry: the sort runs at the BootDeviceEnumAfter checkpoint only in the build that asks for it.
#include "PxeBootOrderDxe.h"

EFI_STATUS EFIAPI
PxeBootOrderDxeEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
#if PXE_BOOT_ORDER_FIRST_SWITCH && !PXE_BOOT_ORDER_SECOND_SWITCH
  H2O_CP_HANDLE Handle = NULL;
  H2OCpRegisterHandler (&gH2OBdsCpBootDeviceEnumAfterGuid, BootDeviceEnumAfterEvent, H2O_CP_MEDIUM, &Handle);
#endif
  return EFI_SUCCESS;
}
