// The UEFI global variables' vendor GUID (BootOrder, Boot####, ...).
#ifndef UEFI_HOST_GLOBAL_VARIABLE_H
#define UEFI_HOST_GLOBAL_VARIABLE_H

#include <Uefi/UefiBaseType.h>

extern EFI_GUID gEfiGlobalVariableGuid;

#endif
