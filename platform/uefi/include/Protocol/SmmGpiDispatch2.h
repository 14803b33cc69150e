// SMM GPI dispatch (PI standard, volume 4): a handler per general-purpose input, called when that
// input's SMI status is set. UnRegister may be called from inside the handler.
#ifndef UEFI_HOST_SMM_GPI_DISPATCH2_H
#define UEFI_HOST_SMM_GPI_DISPATCH2_H

#include <Pi/PiSmmCis.h>

typedef struct _EFI_SMM_GPI_DISPATCH2_PROTOCOL EFI_SMM_GPI_DISPATCH2_PROTOCOL;

typedef struct {
    UINTN GpiNum;
} EFI_SMM_GPI_REGISTER_CONTEXT;

typedef EFI_STATUS(EFIAPI *EFI_SMM_GPI_REGISTER2)(IN CONST EFI_SMM_GPI_DISPATCH2_PROTOCOL *This,
                                                  IN EFI_SMM_HANDLER_ENTRY_POINT2 DispatchFunction,
                                                  IN CONST EFI_SMM_GPI_REGISTER_CONTEXT *RegisterContext,
                                                  OUT EFI_HANDLE *DispatchHandle);
typedef EFI_STATUS(EFIAPI *EFI_SMM_GPI_UNREGISTER2)(IN CONST EFI_SMM_GPI_DISPATCH2_PROTOCOL *This,
                                                    IN EFI_HANDLE DispatchHandle);

struct _EFI_SMM_GPI_DISPATCH2_PROTOCOL {
    EFI_SMM_GPI_REGISTER2 Register;
    EFI_SMM_GPI_UNREGISTER2 UnRegister;
    UINTN NumSupportedGpis;
};

extern EFI_GUID gEfiSmmGpiDispatch2ProtocolGuid;

#endif
