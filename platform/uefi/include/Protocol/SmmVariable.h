// Variable services inside SMM (PI standard, volume 4).
#ifndef UEFI_HOST_SMM_VARIABLE_PROTOCOL_H
#define UEFI_HOST_SMM_VARIABLE_PROTOCOL_H

#include <Uefi.h>

// Lets SMM code read, enumerate, write and size variables through a table that reuses the runtime
// services' function types, so both share one signature.
typedef struct {
    EFI_GET_VARIABLE SmmGetVariable;
    EFI_GET_NEXT_VARIABLE_NAME SmmGetNextVariableName;
    EFI_SET_VARIABLE SmmSetVariable;
    EFI_QUERY_VARIABLE_INFO SmmQueryVariableInfo;
} EFI_SMM_VARIABLE_PROTOCOL;

// {ED32D533-99E6-4209-9CC0-2D72CDD998A7}
extern EFI_GUID gEfiSmmVariableProtocolGuid;

#endif
