// A DXE driver that marks its image handle from its entry and again from its ReadyToBoot callback,
// which runs phases later: both marks must land on the same handle.
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Uefi.h>

#include "HostTestModule.h"

STATIC HOST_TEST_IMAGE_RECORD mRecord;
STATIC EFI_SYSTEM_TABLE *mEntrySystemTable;
STATIC EFI_GUID mImageGuid = HOST_TEST_IMAGE_PROTOCOL_GUID;
STATIC EFI_GUID mReadyGuid = HOST_TEST_READY_PROTOCOL_GUID;

STATIC VOID EFIAPI OnReadyToBoot(IN EFI_EVENT Event, IN VOID *Context) {
    (void)Context;
    mRecord.TablesKept = gST == mEntrySystemTable && gBS == mEntrySystemTable->BootServices &&
                         gRT == mEntrySystemTable->RuntimeServices;
    EFI_HANDLE Handle = gImageHandle;
    gBS->InstallProtocolInterface(&Handle, &mReadyGuid, EFI_NATIVE_INTERFACE, &mRecord);
    gBS->CloseEvent(Event);
}

EFI_STATUS EFIAPI HostTestHandleDxeEntry(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable) {
    mEntrySystemTable = SystemTable;
    EFI_HANDLE Handle = ImageHandle;
    EFI_STATUS Status = gBS->InstallProtocolInterface(&Handle, &mImageGuid, EFI_NATIVE_INTERFACE, &mRecord);
    if (EFI_ERROR(Status)) {
        return Status;
    }
    EFI_EVENT Event;
    return EfiCreateEventReadyToBootEx(TPL_CALLBACK, OnReadyToBoot, NULL, &Event);
}
