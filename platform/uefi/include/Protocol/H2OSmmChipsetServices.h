// The code base's SMM chipset services. The host serves ResetSystem only: a cold reset is 0x02
// then 0x0E at the reset control port, a warm reset 0x06.
#ifndef UEFI_HOST_H2O_SMM_CHIPSET_SERVICES_H
#define UEFI_HOST_H2O_SMM_CHIPSET_SERVICES_H

#include <Uefi/UefiServices.h>

typedef EFI_STATUS(EFIAPI *H2O_CS_SVC_RESET_SYSTEM)(IN EFI_RESET_TYPE ResetType);

typedef struct {
    UINT32 Size;  // bytes of this structure, so callers can tell which members exist
    H2O_CS_SVC_RESET_SYSTEM ResetSystem;
} H2O_SMM_CHIPSET_SERVICES_PROTOCOL;

extern EFI_GUID gH2OSmmChipsetServicesProtocolGuid;

#endif
