// Stand-in for the I210's own network driver: a driver binding of a low version that takes the
// controller's PCI I/O BY_DRIVER, so a test sees that nothing ahead of it kept the controller.
#include <Uefi.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DriverBinding.h>
#include <Protocol/PciIo.h>

// ConnectController tries bindings with higher versions first, so a low number lets other drivers
// have the controller before this one.
#define NET_STAND_IN_VERSION 0x10

// BY_DRIVER fails while another driver holds the protocol that way. NetSupported and NetStart
// share this call, so both meet the same conflict, and each close must name the same agent and
// controller handles.
STATIC EFI_STATUS OpenByDriver(IN EFI_DRIVER_BINDING_PROTOCOL *This, IN EFI_HANDLE Controller,
                               OUT EFI_PCI_IO_PROTOCOL **PciIo) {
    return gBS->OpenProtocol(Controller, &gEfiPciIoProtocolGuid, (VOID **)PciIo, This->DriverBindingHandle,
                             Controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
}

STATIC EFI_STATUS EFIAPI NetSupported(IN EFI_DRIVER_BINDING_PROTOCOL *This, IN EFI_HANDLE Controller,
                                      IN EFI_DEVICE_PATH_PROTOCOL *) {
    EFI_PCI_IO_PROTOCOL *PciIo = NULL;
    EFI_STATUS Status = OpenByDriver(This, Controller, &PciIo);
    if (EFI_ERROR(Status)) {
        return Status;
    }
    UINT32 Id = 0;
    // Offset 0 holds the vendor in the low half and the device in the high half: 0x15338086 is
    // device 0x1533 of vendor 0x8086.
    PciIo->Pci.Read(PciIo, EfiPciIoWidthUint32, 0, 1, &Id);
    // The probe must give the protocol back; left open, it would make the open in NetStart return
    // EFI_ALREADY_STARTED.
    gBS->CloseProtocol(Controller, &gEfiPciIoProtocolGuid, This->DriverBindingHandle, Controller);
    // The I210 family: the flash-backed part and the flashless one.
    return Id == 0x15338086 || Id == 0x15398086 ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

STATIC EFI_STATUS EFIAPI NetStart(IN EFI_DRIVER_BINDING_PROTOCOL *This, IN EFI_HANDLE Controller,
                                  IN EFI_DEVICE_PATH_PROTOCOL *) {
    EFI_PCI_IO_PROTOCOL *PciIo = NULL;
    EFI_STATUS Status = OpenByDriver(This, Controller, &PciIo);
    if (EFI_ERROR(Status)) {
        return Status;
    }
    UINTN Segment = 0, Bus = 0, Device = 0, Function = 0;
    PciIo->GetLocation(PciIo, &Segment, &Bus, &Device, &Function);
    DEBUG((DEBUG_INFO, "NetDriverStandIn bound %d:%d.%d\n", (INT32)Bus, (INT32)Device, (INT32)Function));
    // The protocol stays open on success: that open is what binds the controller, and NetStop ends
    // it.
    return EFI_SUCCESS;
}

STATIC EFI_STATUS EFIAPI NetStop(IN EFI_DRIVER_BINDING_PROTOCOL *This, IN EFI_HANDLE Controller, IN UINTN,
                                 IN EFI_HANDLE *) {
    return gBS->CloseProtocol(Controller, &gEfiPciIoProtocolGuid, This->DriverBindingHandle, Controller);
}

STATIC EFI_DRIVER_BINDING_PROTOCOL mNetBinding = {NetSupported,         NetStart, NetStop,
                                                  NET_STAND_IN_VERSION, NULL,     NULL};

EFI_STATUS EFIAPI NetDriverStandInEntry(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *) {
    // Both handles are filled in before the install makes the binding visible. As
    // DriverBindingHandle is not NULL, the protocol goes onto the image's own handle instead of a
    // new one.
    mNetBinding.ImageHandle = ImageHandle;
    mNetBinding.DriverBindingHandle = ImageHandle;
    return gBS->InstallProtocolInterface(&mNetBinding.DriverBindingHandle, &gEfiDriverBindingProtocolGuid,
                                         EFI_NATIVE_INTERFACE, &mNetBinding);
}
