// GUIDs of the HII interfaces, the code base's dialog protocol and the file system.
#include <Protocol/H2ODialog.h>
#include <Protocol/HiiConfigAccess.h>
#include <Protocol/SimpleFileSystem.h>

// Defines the GUID objects that code passes when it asks for these protocols or file information
// types. Some values are spelled out in place, the others come from macros in the protocol
// headers, and no call has to run first.
EFI_GUID gEfiHiiConfigAccessProtocolGuid = {
    0x330D4706, 0xF2A0, 0x4E4F, {0xA3, 0x69, 0xB6, 0x6F, 0xA8, 0xD5, 0x43, 0x85}};
EFI_GUID gH2ODialogProtocolGuid = H2O_DIALOG_PROTOCOL_GUID;
EFI_GUID gEfiSimpleFileSystemProtocolGuid = {
    0x964E5B22, 0x6459, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};
// Differs from the file system info GUID that follows in one digit of the first field; FileGetInfo
// picks the layout of its answer by this value.
EFI_GUID gEfiFileInfoGuid = {0x09576E92, 0x6D3F, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};
EFI_GUID gEfiFileSystemInfoGuid = {
    0x09576E93, 0x6D3F, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

#include <Protocol/H2OSetupBrowserData.h>

EFI_GUID gH2OSetupBrowserDataProtocolGuid = H2O_SETUP_BROWSER_DATA_PROTOCOL_GUID;
EFI_GUID gSetupSaveGateProtocolGuid = SETUP_SAVE_GATE_PROTOCOL_GUID;
EFI_GUID gTurboCapSignalProtocolGuid = TURBO_CAP_SIGNAL_PROTOCOL_GUID;
