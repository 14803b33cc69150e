#ifndef UEFI_HOST_UEFI_RUNTIME_SERVICES_TABLE_LIB_H
#define UEFI_HOST_UEFI_RUNTIME_SERVICES_TABLE_LIB_H

#include <Uefi.h>

extern EFI_RUNTIME_SERVICES *gRT;

// Sets gRT for an image; its generated entry calls it first.
EFI_STATUS EFIAPI UefiRuntimeServicesTableLibConstructor(IN EFI_HANDLE ImageHandle,
                                                         IN EFI_SYSTEM_TABLE *SystemTable);

#endif
