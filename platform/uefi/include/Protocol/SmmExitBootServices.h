// Installed in the SMM protocol database when the operating system loader exits boot services, so
// SMM drivers learn that the operating system has started. It carries no interface.
#ifndef UEFI_HOST_SMM_EXIT_BOOT_SERVICES_H
#define UEFI_HOST_SMM_EXIT_BOOT_SERVICES_H

#include <Uefi/UefiBaseType.h>

extern EFI_GUID gEdkiiSmmExitBootServicesProtocolGuid;

#endif
