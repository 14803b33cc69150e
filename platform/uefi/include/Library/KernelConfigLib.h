// The code base's kernel configuration: the first 230 bytes of the Setup variable, read in PEI
// through the read-only-variable PPI.
#ifndef UEFI_HOST_KERNEL_CONFIG_LIB_H
#define UEFI_HOST_KERNEL_CONFIG_LIB_H

#include <PiPei.h>

#define KERNEL_CONFIGURATION_SIZE 230
// Byte of the kernel configuration that holds the boot type.
#define KERNEL_CONFIGURATION_BOOT_TYPE 121

// Setup variable {A04A27F4-DF00-4D42-B552-39511302113D}.
extern EFI_GUID gSetupVariableGuid;

// Copies the first KERNEL_CONFIGURATION_SIZE bytes of Setup to KernelConfig (a buffer of at least
// that size). Fails with the variable read's status, or EFI_NOT_FOUND for a shorter Setup.
EFI_STATUS EFIAPI GetKernelConfigurationData(IN CONST EFI_PEI_SERVICES **PeiServices, OUT VOID *KernelConfig);

#endif
