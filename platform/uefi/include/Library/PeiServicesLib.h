// Wrappers around the PEI services table.
#ifndef UEFI_HOST_PEI_SERVICES_LIB_H
#define UEFI_HOST_PEI_SERVICES_LIB_H

#include <PiPei.h>

// Gives PEI code the services for PPIs, boot mode, HOBs, memory and reset without passing the
// services table pointer on each call.
EFI_STATUS EFIAPI PeiServicesInstallPpi(IN CONST EFI_PEI_PPI_DESCRIPTOR *PpiList);
EFI_STATUS EFIAPI PeiServicesReInstallPpi(IN CONST EFI_PEI_PPI_DESCRIPTOR *OldPpi,
                                          IN CONST EFI_PEI_PPI_DESCRIPTOR *NewPpi);
// Instance counts from 0 among the PPIs installed under the same GUID. PpiDescriptor may be NULL
// when only the interface is wanted.
EFI_STATUS EFIAPI PeiServicesLocatePpi(IN CONST EFI_GUID *Guid, IN UINTN Instance,
                                       IN OUT EFI_PEI_PPI_DESCRIPTOR **PpiDescriptor OPTIONAL,
                                       IN OUT VOID **Ppi);
EFI_STATUS EFIAPI PeiServicesNotifyPpi(IN CONST EFI_PEI_NOTIFY_DESCRIPTOR *NotifyList);
EFI_STATUS EFIAPI PeiServicesGetBootMode(OUT EFI_BOOT_MODE *BootMode);
EFI_STATUS EFIAPI PeiServicesSetBootMode(IN EFI_BOOT_MODE BootMode);
EFI_STATUS EFIAPI PeiServicesGetHobList(OUT VOID **HobList);
// Length covers the whole HOB, its generic header included, and is 16 bits wide, so one HOB stays
// under 64 KB.
EFI_STATUS EFIAPI PeiServicesCreateHob(IN UINT16 Type, IN UINT16 Length, OUT VOID **Hob);
EFI_STATUS EFIAPI PeiServicesAllocatePages(IN EFI_MEMORY_TYPE MemoryType, IN UINTN Pages,
                                           OUT EFI_PHYSICAL_ADDRESS *Memory);
EFI_STATUS EFIAPI PeiServicesAllocatePool(IN UINTN Size, OUT VOID **Buffer);
EFI_STATUS EFIAPI PeiServicesRegisterForShadow(IN EFI_PEI_FILE_HANDLE FileHandle);
EFI_STATUS EFIAPI PeiServicesResetSystem(VOID);

#endif
