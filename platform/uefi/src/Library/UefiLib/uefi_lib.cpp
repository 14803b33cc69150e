// UefiLib helpers.

#include <Guid/EventGroup.h>
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>

// Wraps boot services calls for ready-to-boot events and protocol notifications, and searches the
// system table's configuration tables by GUID. The event helpers need gBS and the table lookup
// needs gST, and neither pointer is checked here.
EFI_STATUS EFIAPI EfiCreateEventReadyToBootEx(IN EFI_TPL NotifyTpl, IN EFI_EVENT_NOTIFY NotifyFunction,
                                              IN VOID *NotifyContext, OUT EFI_EVENT *ReadyToBootEvent) {
    return gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, NotifyTpl, NotifyFunction, NotifyContext,
                              &gEfiEventReadyToBootGuid, ReadyToBootEvent);
}

EFI_EVENT EFIAPI EfiCreateProtocolNotifyEvent(IN EFI_GUID *ProtocolGuid, IN EFI_TPL NotifyTpl,
                                              IN EFI_EVENT_NOTIFY NotifyFunction, IN VOID *NotifyContext,
                                              OUT VOID **Registration) {
    EFI_EVENT event = nullptr;
    if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, NotifyTpl, NotifyFunction, NotifyContext, &event))) {
        return nullptr;
    }
    if (EFI_ERROR(gBS->RegisterProtocolNotify(ProtocolGuid, event, Registration))) {
        // The caller gets only null on failure and could not close the event itself, so it is
        // closed here.
        gBS->CloseEvent(event);
        return nullptr;
    }
    // The first signal lets the handler pick up an instance installed before the registration.
    gBS->SignalEvent(event);
    // The caller owns the event. Its handler must cope with being signalled while no instance of
    // the protocol exists yet, because the signal above is unconditional.
    return event;
}

EFI_STATUS EFIAPI EfiGetSystemConfigurationTable(IN EFI_GUID *TableGuid, OUT VOID **Table) {
    if (TableGuid == nullptr || Table == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *Table = nullptr;
    // The first matching entry wins; without a match *Table stays null.
    for (UINTN i = 0; i < gST->NumberOfTableEntries; ++i) {
        if (CompareGuid(TableGuid, &gST->ConfigurationTable[i].VendorGuid)) {
            *Table = gST->ConfigurationTable[i].VendorTable;
            return EFI_SUCCESS;
        }
    }
    return EFI_NOT_FOUND;
}
