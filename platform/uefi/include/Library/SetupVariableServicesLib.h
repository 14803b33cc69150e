// The code base's setup variable services: the sensitive-variable setter and the default stores.
#ifndef UEFI_HOST_SETUP_VARIABLE_SERVICES_LIB_H
#define UEFI_HOST_SETUP_VARIABLE_SERVICES_LIB_H

#include <Uefi.h>

// The code base's token space and the token of the current default store's id (UINT16).
#define H2O_SETUP_TOKEN_SPACE_GUID                         \
    {                                                      \
        0x5204F764, 0xDF25, 0x48A2, {                      \
            0xB3, 0x37, 0x9E, 0xC1, 0x22, 0xB8, 0x5E, 0x0D \
        }                                                  \
    }
#define H2O_SETUP_PCD_DEFAULT_STORE_ID 3

// Writes a variable that setup marks sensitive (the write itself is SetVariable's).
EFI_STATUS EFIAPI SetVariableToSensitiveVariable(IN CHAR16 *VariableName, IN EFI_GUID *VendorGuid,
                                                 IN UINT32 Attributes, IN UINTN DataSize, IN VOID *Data);
// The default of a variable in a default store: EFI_NOT_FOUND when the store has none,
// EFI_BUFFER_TOO_SMALL (and the size) when *DataSize is short.
EFI_STATUS EFIAPI CommonGetDefaultVariable(IN CONST CHAR16 *VariableName, IN CONST EFI_GUID *VendorGuid,
                                           IN UINT16 DefaultId, IN OUT UINTN *DataSize, OUT VOID *Data);

#endif
