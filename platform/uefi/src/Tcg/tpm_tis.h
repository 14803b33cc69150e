// The TPM FIFO transport of the host firmware (Tcg/tpm_tis.cpp), shared by the TCG protocols and the
// TPM command libraries. Private to platform/uefi.
#ifndef UEFI_HOST_TPM_TIS_H
#define UEFI_HOST_TPM_TIS_H

#include <Uefi/UefiBaseType.h>

namespace uefi_host {

struct DxeCore;

// A TPM answers at the interface registers (the access register does not read all ones).
bool TisPresent();
// The interface id reports the PTP FIFO interface of a TPM 2.0 (a TPM 1.2 reads all ones there).
bool TisIsPtp();
// Requests locality 0: EFI_NOT_FOUND without a TPM, EFI_NOT_READY when it is not granted.
EFI_STATUS TisRequestUse();
// Sends one command and reads the whole response into output (the response's own size).
EFI_STATUS TisSubmitCommand(const UINT8 *input, UINT32 input_size, UINT8 *output, UINT32 output_size);

// The TCG or TCG2 protocol of the TPM at the interface registers, when one answers.
void InstallTpmServices(DxeCore &dxe);

}  // namespace uefi_host

#endif
