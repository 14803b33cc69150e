// Driver binding protocol (UEFI standard, section 11.1): how a driver-model driver offers itself
// to controllers. Higher versions are offered each controller first.
#ifndef UEFI_HOST_PROTOCOL_DRIVER_BINDING_H
#define UEFI_HOST_PROTOCOL_DRIVER_BINDING_H

#include <Uefi.h>

// Describes the table of three calls through which the firmware matches a driver to controllers.
// For a given controller the firmware asks Supported first, calls Start only if that succeeds, and
// later uses Stop to undo Start.
typedef struct _EFI_DRIVER_BINDING_PROTOCOL EFI_DRIVER_BINDING_PROTOCOL;

// A probe that may run many times on one controller, so it must leave the controller's state as it
// found it.
typedef EFI_STATUS(EFIAPI *EFI_DRIVER_BINDING_SUPPORTED)(
    IN EFI_DRIVER_BINDING_PROTOCOL *This, IN EFI_HANDLE ControllerHandle,
    IN EFI_DEVICE_PATH_PROTOCOL *RemainingDevicePath OPTIONAL);
typedef EFI_STATUS(EFIAPI *EFI_DRIVER_BINDING_START)(
    IN EFI_DRIVER_BINDING_PROTOCOL *This, IN EFI_HANDLE ControllerHandle,
    IN EFI_DEVICE_PATH_PROTOCOL *RemainingDevicePath OPTIONAL);
// With NumberOfChildren zero the driver lets go of the controller itself; otherwise it stops just
// the children listed in ChildHandleBuffer.
typedef EFI_STATUS(EFIAPI *EFI_DRIVER_BINDING_STOP)(IN EFI_DRIVER_BINDING_PROTOCOL *This,
                                                    IN EFI_HANDLE ControllerHandle, IN UINTN NumberOfChildren,
                                                    IN EFI_HANDLE *ChildHandleBuffer OPTIONAL);

struct _EFI_DRIVER_BINDING_PROTOCOL {
    EFI_DRIVER_BINDING_SUPPORTED Supported;
    EFI_DRIVER_BINDING_START Start;
    EFI_DRIVER_BINDING_STOP Stop;
    UINT32 Version;
    EFI_HANDLE ImageHandle;
    EFI_HANDLE DriverBindingHandle;
};

extern EFI_GUID gEfiDriverBindingProtocolGuid;

#endif
