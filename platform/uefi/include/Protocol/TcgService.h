// TCG protocol {F541796D-A62E-4954-A775-9584F61B9CDD}: the TPM 1.2 (or TCM) service of DXE; this
// platform's drivers use its pass-through.
#ifndef UEFI_HOST_PROTOCOL_TCG_SERVICE_H
#define UEFI_HOST_PROTOCOL_TCG_SERVICE_H

#include <Uefi.h>

// Declares the table through which a DXE driver passes a raw command block to a TPM 1.2 or TCM and
// asks for the service's status. Both calls take the table itself as This, and the remaining slots
// carry no parameters.
typedef struct _EFI_TCG_PROTOCOL EFI_TCG_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_TCG_STATUS_CHECK)(IN EFI_TCG_PROTOCOL *This, OUT VOID *ProtocolCapability,
                                                 OUT UINT32 *TCGFeatureFlags,
                                                 OUT EFI_PHYSICAL_ADDRESS *EventLogLocation,
                                                 OUT EFI_PHYSICAL_ADDRESS *EventLogLastEntry);
typedef EFI_STATUS(EFIAPI *EFI_TCG_PASS_THROUGH_TO_TPM)(IN EFI_TCG_PROTOCOL *This,
                                                        IN UINT32 TpmInputParameterBlockSize,
                                                        IN UINT8 *TpmInputParameterBlock,
                                                        IN UINT32 TpmOutputParameterBlockSize,
                                                        IN UINT8 *TpmOutputParameterBlock);
// Stands in the table for calls without a full signature, keeping each one pointer wide.
typedef EFI_STATUS(EFIAPI *EFI_TCG_NOT_PROVIDED)(VOID);

// The member order is the binary contract: PassThroughToTpm is the fourth pointer, at offset 24
// with 8-byte pointers.
struct _EFI_TCG_PROTOCOL {
    EFI_TCG_STATUS_CHECK StatusCheck;
    EFI_TCG_NOT_PROVIDED HashAll;
    EFI_TCG_NOT_PROVIDED LogEvent;
    EFI_TCG_PASS_THROUGH_TO_TPM PassThroughToTpm;
    EFI_TCG_NOT_PROVIDED HashLogExtendEvent;
};

extern EFI_GUID gEfiTcgProtocolGuid;

#endif
