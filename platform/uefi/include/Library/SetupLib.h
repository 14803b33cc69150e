// The reference code's setup library: one option of a socket setup storage, or the whole combined
// setup data (every setup storage at its place in one 12742-byte block).
//
// Combined layout (host): SocketIioConfig at 0 (7678 bytes), SocketCommonRcConfig at 7678 (109),
// SocketMpLinkConfig at 7787 (221), SocketMemoryConfig at 8008 (782), SocketPowerManagementConfig
// at 8790 (510), SocketProcessorCoreConfig at 9300 (382), Setup at 10823 (1141). The chipset
// storages in between and after are not modelled and read as zeros.
#ifndef UEFI_HOST_SETUP_LIB_H
#define UEFI_HOST_SETUP_LIB_H

#include <Uefi/UefiBaseType.h>

#define SETUP_ENTIRE_CONFIG_SIZE 12742u

typedef struct {
    CONST CHAR16 *Name;
    EFI_GUID *Guid;
    UINTN Size;
    UINTN Offset;  // in the combined setup data
} SETUP_STORAGE_LAYOUT;

extern EFI_GUID gEfiSocketIioVariableGuid;
extern EFI_GUID gEfiSocketCommonRcVariableGuid;
extern EFI_GUID gEfiSocketMpLinkVariableGuid;
extern EFI_GUID gEfiSocketMemoryVariableGuid;
extern EFI_GUID gEfiSocketPowermanagementVarGuid;
extern EFI_GUID gEfiSocketProcessorCoreVarGuid;
extern EFI_GUID gEfiSetupVariableGuid;

// The storages in combined order, and how many there are.
extern CONST SETUP_STORAGE_LAYOUT gSetupStorageLayout[];
extern CONST UINTN gSetupStorageCount;

// Size bytes at Offset of the storage named by Guid; EFI_INVALID_PARAMETER for an unknown storage
// or a range beyond its size, else the variable read's failure.
EFI_STATUS EFIAPI GetOptionData(IN EFI_GUID *Guid, IN UINTN Offset, OUT VOID *Data, IN UINTN Size);
// SETUP_ENTIRE_CONFIG_SIZE bytes; a storage that cannot be read whole fails the call and leaves
// the buffer untouched.
EFI_STATUS EFIAPI GetEntireConfig(OUT VOID *SetupData);

#endif
