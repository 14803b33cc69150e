#ifndef UEFI_HOST_UEFI_BOOT_SERVICES_TABLE_LIB_H
#define UEFI_HOST_UEFI_BOOT_SERVICES_TABLE_LIB_H

#include <Uefi.h>

extern EFI_HANDLE gImageHandle;
extern EFI_SYSTEM_TABLE *gST;
extern EFI_BOOT_SERVICES *gBS;

// Sets the three above for an image; its generated entry calls it first.
EFI_STATUS EFIAPI UefiBootServicesTableLibConstructor(IN EFI_HANDLE ImageHandle,
                                                      IN EFI_SYSTEM_TABLE *SystemTable);

#endif
