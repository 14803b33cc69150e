// TCG2 protocol {607F766C-7455-42BE-930B-E4D76DB2720F}: the TPM 2.0 service of DXE; this platform's
// drivers use its command submission.
#ifndef UEFI_HOST_PROTOCOL_TCG2_PROTOCOL_H
#define UEFI_HOST_PROTOCOL_TCG2_PROTOCOL_H

#include <Uefi.h>

// Declares the table through which a DXE driver hands a raw TPM 2.0 command block to the TPM and
// receives the response in a buffer it supplies itself.
typedef struct _EFI_TCG2_PROTOCOL EFI_TCG2_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_TCG2_SUBMIT_COMMAND)(IN EFI_TCG2_PROTOCOL *This,
                                                    IN UINT32 InputParameterBlockSize,
                                                    IN UINT8 *InputParameterBlock,
                                                    IN UINT32 OutputParameterBlockSize,
                                                    IN UINT8 *OutputParameterBlock);
// Takes no arguments, so a slot of this type holds a position in the table but cannot carry
// parameters.
typedef EFI_STATUS(EFIAPI *EFI_TCG2_NOT_PROVIDED)(VOID);

// Callers reach members by offset: with 8-byte pointers SubmitCommand sits at 24, behind three
// slots that must stay.
struct _EFI_TCG2_PROTOCOL {
    EFI_TCG2_NOT_PROVIDED GetCapability;
    EFI_TCG2_NOT_PROVIDED GetEventLog;
    EFI_TCG2_NOT_PROVIDED HashLogExtendEvent;
    EFI_TCG2_SUBMIT_COMMAND SubmitCommand;
    EFI_TCG2_NOT_PROVIDED GetActivePcrBanks;
    EFI_TCG2_NOT_PROVIDED SetActivePcrBanks;
    EFI_TCG2_NOT_PROVIDED GetResultOfSetActivePcrBanks;
};

extern EFI_GUID gEfiTcg2ProtocolGuid;

#endif
