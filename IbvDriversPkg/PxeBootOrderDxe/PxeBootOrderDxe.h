// Network boot options in BootOrder ordered by the boot manager's order key.
#ifndef PXE_BOOT_ORDER_DXE_H
#define PXE_BOOT_ORDER_DXE_H

#include <Library/H2OCpLib.h>
#include <Protocol/H2OBdsBootOptionRecord.h>

EFI_STATUS GetBootOptionRecord (IN UINT16 OptionNumber, OUT H2O_BDS_BOOT_OPTION_RECORD *Record);
// Among positions Start to Count - 1, the network option with the smallest key below Key (the
// first of equal keys); EFI_NOT_FOUND when none is below Key.
EFI_STATUS  FindMinNetworkBootOption (IN UINT64                            Key,
                                      IN UINTN                             Count,
                                      IN CONST H2O_BDS_BOOT_OPTION_RECORD *Records,
                                      IN UINTN                             Start,
                                      OUT UINTN                           *Index);
VOID EFIAPI BootDeviceEnumAfterEvent (IN EFI_EVENT Event, IN H2O_CP_HANDLE Handle);

#endif
