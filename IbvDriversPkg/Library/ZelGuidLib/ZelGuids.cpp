// GUIDs of the OEM package.
#include <Guid/PcieCardBoardIdHob.h>
#include <ZelPlatformPcd.h>

// Defines the storage for two GUIDs, one naming a token space and one a HOB; producers and
// consumers must use identical bytes to match.
EFI_GUID gZelPlatformTokenSpaceGuid = { 0x439D2607,
                                        0x0940,
                                        0x4EB4,
                                        { 0x9B, 0xF4, 0xB6, 0x1F, 0x17, 0xFE, 0x65, 0x72 } };
EFI_GUID gPcieCardBoardIdHobGuid = { 0x9F47BD63, 0x24D4, 0x45D1, { 0xAD, 0x0E, 0x33, 0xBC, 0x71, 0x99, 0x73, 0x48 } };
