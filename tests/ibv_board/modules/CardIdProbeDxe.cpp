// Test image: a DXE driver that reads a card id and keeps it in a variable.
#include <Library/BoardPlatformLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

STATIC EFI_GUID mProbeGuid = {0x5c2a9e61, 0x0b7d, 0x4f3e, {0x8a, 0x19, 0x6e, 0x44, 0x20, 0xd1, 0x3b, 0x7c}};
STATIC CHAR16 mProbeName[] = u"ProbeCardId";

EFI_STATUS EFIAPI CardIdProbeDxeEntry(IN EFI_HANDLE, IN EFI_SYSTEM_TABLE *) {
    UINT8 Id = GetPcieCardBoardId(&gPcieCardDescriptors[3]);
    return gRT->SetVariable(mProbeName, &mProbeGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(Id), &Id);
}
