// A DXE driver whose entry point returns the status its variable holds, read after a first read that
// gave it too little room: an image that failed after a variable read of its own came back Buffer
// Too Small. Without the variable it returns success.
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Uefi.h>

#include "HostTestModule.h"

STATIC EFI_GUID mReturnGuid = HOST_TEST_DXE_PROTOCOL_GUID;
STATIC CHAR16 mReturnName[] = u"HostTestReturn";

EFI_STATUS EFIAPI HostTestShortReadDxeEntry(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable) {
    (void)ImageHandle;
    (void)SystemTable;
    EFI_STATUS Returned = EFI_SUCCESS;
    UINTN Size = 1;
    EFI_STATUS Status = gRT->GetVariable(mReturnName, &mReturnGuid, NULL, &Size, &Returned);
    if (Status != EFI_BUFFER_TOO_SMALL || Size != sizeof(Returned)) {
        return EFI_SUCCESS;
    }
    Status = gRT->GetVariable(mReturnName, &mReturnGuid, NULL, &Size, &Returned);
    return EFI_ERROR(Status) ? Status : Returned;
}
