// TPM 2.0 commands over the TCG2 protocol, and the request for locality 0 of a TPM 2.0 (PTP) device.
#ifndef UEFI_HOST_LIBRARY_TPM2_COMMAND_LIB_H
#define UEFI_HOST_LIBRARY_TPM2_COMMAND_LIB_H

#include <Uefi/UefiBaseType.h>

#define TPM_PT_MANUFACTURER 0x105
#define TPM_PT_FIRMWARE_VERSION_1 0x10B
#define TPM_PT_FIRMWARE_VERSION_2 0x10C
#define NO 0
#define YES 1

// EFI_NOT_FOUND: no TPM; EFI_UNSUPPORTED: the TPM is not a 2.0 device; EFI_NOT_READY: no grant.
EFI_STATUS EFIAPI Tpm2RequestUseTpm(VOID);
// The manufacturer's four bytes as sent, read as a little-endian number.
EFI_STATUS EFIAPI Tpm2GetCapabilityManufactureID(OUT UINT32 *ManufactureId);
EFI_STATUS EFIAPI Tpm2GetCapabilityFirmwareVersion(OUT UINT32 *FirmwareVersion1,
                                                   OUT UINT32 *FirmwareVersion2);
EFI_STATUS EFIAPI Tpm2SelfTest(IN UINT8 FullTest);

#endif
