// SMM power-button dispatch (PI standard, volume 4): handlers for the power button's SMI, by phase.
#ifndef UEFI_HOST_SMM_POWER_BUTTON_DISPATCH2_H
#define UEFI_HOST_SMM_POWER_BUTTON_DISPATCH2_H

#include <Pi/PiSmmCis.h>

// Describes how an SMM driver attaches a handler to the power button. The driver fills a context
// with the phase it wants, passes it to Register with its handler, and keeps the returned handle,
// which UnRegister needs to detach that handler.
typedef enum { EfiPowerButtonEntry, EfiPowerButtonExit, EfiPowerButtonMax } EFI_POWER_BUTTON_PHASE;

// Phase must be Entry or Exit; EfiPowerButtonMax merely marks the end of the range.
typedef struct {
    EFI_POWER_BUTTON_PHASE Phase;
} EFI_SMM_POWER_BUTTON_REGISTER_CONTEXT;

typedef struct _EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_SMM_POWER_BUTTON_REGISTER2)(
    IN CONST EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL *This, IN EFI_SMM_HANDLER_ENTRY_POINT2 DispatchFunction,
    IN EFI_SMM_POWER_BUTTON_REGISTER_CONTEXT *RegisterContext, OUT EFI_HANDLE *DispatchHandle);
typedef EFI_STATUS(EFIAPI *EFI_SMM_POWER_BUTTON_UNREGISTER2)(IN CONST EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL *This,
                                                             IN EFI_HANDLE DispatchHandle);

struct _EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL {
    EFI_SMM_POWER_BUTTON_REGISTER2 Register;
    EFI_SMM_POWER_BUTTON_UNREGISTER2 UnRegister;
};

extern EFI_GUID gEfiSmmPowerButtonDispatch2ProtocolGuid;

#endif
