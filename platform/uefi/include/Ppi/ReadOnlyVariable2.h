// Variable reads in PEI (PI standard, volume 1).
#ifndef UEFI_HOST_READ_ONLY_VARIABLE2_PPI_H
#define UEFI_HOST_READ_ONLY_VARIABLE2_PPI_H

#include <PiPei.h>

// Gives PEI modules read access to UEFI variables, with no member for writing. A module locates
// the interface by its GUID, then reads a variable by name and vendor GUID, or lists the variables
// by feeding the name and GUID from one NextVariableName call into the next.
typedef struct _EFI_PEI_READ_ONLY_VARIABLE2_PPI EFI_PEI_READ_ONLY_VARIABLE2_PPI;

// DataSize is the buffer size going in and the data size coming out, so a first call with 0 tells
// how much to allocate.
typedef EFI_STATUS(EFIAPI *EFI_PEI_GET_VARIABLE2)(IN CONST EFI_PEI_READ_ONLY_VARIABLE2_PPI *This,
                                                  IN CONST CHAR16 *VariableName,
                                                  IN CONST EFI_GUID *VariableGuid,
                                                  OUT UINT32 *Attributes OPTIONAL, IN OUT UINTN *DataSize,
                                                  OUT VOID *Data OPTIONAL);
typedef EFI_STATUS(EFIAPI *EFI_PEI_GET_NEXT_VARIABLE_NAME2)(IN CONST EFI_PEI_READ_ONLY_VARIABLE2_PPI *This,
                                                            IN OUT UINTN *VariableNameSize,
                                                            IN OUT CHAR16 *VariableName,
                                                            IN OUT EFI_GUID *VariableGuid);

struct _EFI_PEI_READ_ONLY_VARIABLE2_PPI {
    EFI_PEI_GET_VARIABLE2 GetVariable;
    EFI_PEI_GET_NEXT_VARIABLE_NAME2 NextVariableName;
};

// {2AB86EF5-ECB5-4134-B556-3854CA1FE1B4}
extern EFI_GUID gEfiPeiReadOnlyVariable2PpiGuid;

#endif
