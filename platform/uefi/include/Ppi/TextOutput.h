// The code base's text output in PEI: ASCII text written at a column and row of the screen.
#ifndef UEFI_HOST_TEXT_OUTPUT_PPI_H
#define UEFI_HOST_TEXT_OUTPUT_PPI_H

#include <PiPei.h>

typedef struct _PEI_TEXT_OUTPUT_PPI PEI_TEXT_OUTPUT_PPI;

// Attribute and Background are the code base's colour words (text colour, background); the screen
// of this machine keeps characters only.
typedef EFI_STATUS(EFIAPI *PEI_TEXT_OUTPUT_WRITE_AT)(IN PEI_TEXT_OUTPUT_PPI *This,
                                                     IN CONST EFI_PEI_SERVICES **PeiServices, IN UINTN Column,
                                                     IN UINTN Row, IN UINT32 Attribute, IN UINT32 Background,
                                                     IN CONST CHAR8 *Text);

struct _PEI_TEXT_OUTPUT_PPI {
    PEI_TEXT_OUTPUT_WRITE_AT WriteStringAt;
};

// {E71E6750-9C6C-4BAB-8945-55B7FCB1CA60}
extern EFI_GUID gPeiTextOutputPpiGuid;

#endif
