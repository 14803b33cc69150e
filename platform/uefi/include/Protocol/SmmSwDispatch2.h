// SMM software-SMI dispatch (PI standard, volume 4): a handler per value written to the APM control
// port. The handler's Context is the register context (the value); CommBuffer is the SW context.
#ifndef UEFI_HOST_SMM_SW_DISPATCH2_H
#define UEFI_HOST_SMM_SW_DISPATCH2_H

#include <Pi/PiSmmCis.h>

typedef struct _EFI_SMM_SW_DISPATCH2_PROTOCOL EFI_SMM_SW_DISPATCH2_PROTOCOL;

typedef struct {
    UINTN SwSmiInputValue;
} EFI_SMM_SW_REGISTER_CONTEXT;

typedef struct {
    UINTN SwSmiCpuIndex;
    UINT8 CommandPort;
    UINT8 DataPort;
} EFI_SMM_SW_CONTEXT;

typedef EFI_STATUS(EFIAPI *EFI_SMM_SW_REGISTER2)(IN CONST EFI_SMM_SW_DISPATCH2_PROTOCOL *This,
                                                 IN EFI_SMM_HANDLER_ENTRY_POINT2 DispatchFunction,
                                                 IN OUT EFI_SMM_SW_REGISTER_CONTEXT *RegisterContext,
                                                 OUT EFI_HANDLE *DispatchHandle);
typedef EFI_STATUS(EFIAPI *EFI_SMM_SW_UNREGISTER2)(IN CONST EFI_SMM_SW_DISPATCH2_PROTOCOL *This,
                                                   IN EFI_HANDLE DispatchHandle);

struct _EFI_SMM_SW_DISPATCH2_PROTOCOL {
    EFI_SMM_SW_REGISTER2 Register;
    EFI_SMM_SW_UNREGISTER2 UnRegister;
    UINTN MaximumSwiValue;
};

extern EFI_GUID gEfiSmmSwDispatch2ProtocolGuid;

#endif
