// TPM 1.2 commands over the TCG protocol, and the request for locality 0 of a TPM 1.2 (TIS) device.
#ifndef UEFI_HOST_LIBRARY_TPM12_COMMAND_LIB_H
#define UEFI_HOST_LIBRARY_TPM12_COMMAND_LIB_H

#include <Uefi/UefiBaseType.h>

// EFI_NOT_FOUND: no TPM; EFI_UNSUPPORTED: the TPM is not a 1.2 device; EFI_NOT_READY: no grant.
EFI_STATUS EFIAPI Tpm12RequestUseTpm(VOID);
// TPM_ORD_ContinueSelfTest; EFI_DEVICE_ERROR when the TPM answers with a failure.
EFI_STATUS EFIAPI Tpm12ContinueSelfTest(VOID);

#endif
