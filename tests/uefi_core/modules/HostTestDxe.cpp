// A DXE driver that installs a protocol and counts ReadyToBoot signals in a non-volatile variable.
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Uefi.h>

#include "HostTestModule.h"

// The entry point publishes a protocol and registers a ReadyToBoot callback, which adds one to a
// persistent counter, so the count grows across boots.
STATIC HOST_TEST_DXE_PROTOCOL mProtocol = {HOST_TEST_DXE_MAGIC};
STATIC EFI_GUID mProtocolGuid = HOST_TEST_DXE_PROTOCOL_GUID;
STATIC CHAR16 mVariableName[] = u"HostTestBoots";

STATIC VOID EFIAPI OnReadyToBoot(IN EFI_EVENT Event, IN VOID *Context) {
    (void)Context;
    UINT32 Boots = 0;
    UINTN Size = sizeof(Boots);
    // On the first boot the variable does not exist, so Boots keeps its 0 and 1 is stored.
    gRT->GetVariable(mVariableName, &mProtocolGuid, NULL, &Size, &Boots);
    Boots++;
    gRT->SetVariable(mVariableName, &mProtocolGuid,
                     EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(Boots), &Boots);
    // Closing the event limits this image to one count per load.
    gBS->CloseEvent(Event);
}

EFI_STATUS EFIAPI HostTestDxeEntry(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable) {
    (void)SystemTable;
    // InstallProtocolInterface creates a new handle when given NULL; starting from ImageHandle
    // puts the protocol there.
    EFI_HANDLE Handle = ImageHandle;
    EFI_STATUS Status =
        gBS->InstallProtocolInterface(&Handle, &mProtocolGuid, EFI_NATIVE_INTERFACE, &mProtocol);
    if (EFI_ERROR(Status)) {
        return Status;
    }
    EFI_EVENT Event;
    return EfiCreateEventReadyToBootEx(TPL_CALLBACK, OnReadyToBoot, NULL, &Event);
}
