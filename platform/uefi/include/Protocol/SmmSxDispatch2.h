// SMM sleep-entry dispatch (PI standard, volume 4): handlers for an Sx entry the chipset trapped
// (SLP_EN written while the sleep SMI is enabled). When the handlers return, the chipset completes
// the entry.
#ifndef UEFI_HOST_SMM_SX_DISPATCH2_H
#define UEFI_HOST_SMM_SX_DISPATCH2_H

#include <Pi/PiSmmCis.h>

typedef enum { SxS0, SxS1, SxS2, SxS3, SxS4, SxS5, EfiMaximumSleepType } EFI_SLEEP_TYPE;
typedef enum { SxEntry, SxExit, EfiMaximumPhase } EFI_SLEEP_PHASE;

typedef struct {
    EFI_SLEEP_TYPE Type;
    EFI_SLEEP_PHASE Phase;
} EFI_SMM_SX_REGISTER_CONTEXT;

typedef struct _EFI_SMM_SX_DISPATCH2_PROTOCOL EFI_SMM_SX_DISPATCH2_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_SMM_SX_REGISTER2)(IN CONST EFI_SMM_SX_DISPATCH2_PROTOCOL *This,
                                                 IN EFI_SMM_HANDLER_ENTRY_POINT2 DispatchFunction,
                                                 IN CONST EFI_SMM_SX_REGISTER_CONTEXT *RegisterContext,
                                                 OUT EFI_HANDLE *DispatchHandle);
typedef EFI_STATUS(EFIAPI *EFI_SMM_SX_UNREGISTER2)(IN CONST EFI_SMM_SX_DISPATCH2_PROTOCOL *This,
                                                   IN EFI_HANDLE DispatchHandle);

struct _EFI_SMM_SX_DISPATCH2_PROTOCOL {
    EFI_SMM_SX_REGISTER2 Register;
    EFI_SMM_SX_UNREGISTER2 UnRegister;
};

extern EFI_GUID gEfiSmmSxDispatch2ProtocolGuid;

#endif
