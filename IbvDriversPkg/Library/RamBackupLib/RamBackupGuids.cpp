// GUIDs of the RAM backup contract.
#include <Library/RamBackupLib.h>

// Gives three GUIDs their storage, so that code naming one of them links to a single 16-byte
// value; changing a byte makes lookups miss whatever was stored or published under the old value.
EFI_GUID gRamBackupInfoVariableGuid = { 0x7A4CA160,
                                        0x69E2,
                                        0x49E5,
                                        { 0xBF, 0x0D, 0xB5, 0xD6, 0x68, 0xC8, 0x39, 0x39 } };
EFI_GUID gZelSetupVariableGuid = { 0xA04A27F4, 0xDF00, 0x4D42, { 0xB5, 0x52, 0x39, 0x51, 0x13, 0x02, 0x11, 0x3D } };
EFI_GUID gEfiForceRestoreProtocolGuid = { 0x95888ADD,
                                          0x4FCD,
                                          0x4421,
                                          { 0x9E, 0x10, 0x69, 0xCC, 0xF9, 0x6F, 0x3B, 0x28 } };
