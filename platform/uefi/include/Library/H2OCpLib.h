// Checkpoints of the BIOS code base: named points of the boot where registered handlers run, the
// highest priority first (equal priorities in registration order). The host's boot manager
// triggers BootDeviceEnumAfter once the boot devices are connected and ReadyToBootBefore just
// before ReadyToBoot is signalled.
#ifndef UEFI_HOST_H2O_CP_LIB_H
#define UEFI_HOST_H2O_CP_LIB_H

#include <Uefi/UefiServices.h>

typedef VOID *H2O_CP_HANDLE;
typedef UINTN H2O_CP_PRIORITY;
#define H2O_CP_LOW 0
#define H2O_CP_MEDIUM 8
#define H2O_CP_HIGH 16

typedef VOID(EFIAPI *H2O_CP_HANDLER)(IN EFI_EVENT Event, IN H2O_CP_HANDLE Handle);

EFI_STATUS EFIAPI H2OCpRegisterHandler(IN CONST EFI_GUID *CpGuid, IN H2O_CP_HANDLER Handler,
                                       IN H2O_CP_PRIORITY Priority, OUT H2O_CP_HANDLE *Handle);
EFI_STATUS EFIAPI H2OCpUnregisterHandler(IN H2O_CP_HANDLE Handle);

extern EFI_GUID gH2OBdsCpBootDeviceEnumAfterGuid;
extern EFI_GUID gH2OBdsCpReadyToBootBeforeGuid;

#endif
