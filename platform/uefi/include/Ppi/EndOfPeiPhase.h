// Installed by the PEI foundation when every PEIM has run, before DXE starts.
#ifndef UEFI_HOST_END_OF_PEI_PHASE_PPI_H
#define UEFI_HOST_END_OF_PEI_PHASE_PPI_H

#include <Uefi/UefiBaseType.h>

// {605EA650-C65C-42E1-BA80-91A52AB618C6}
extern EFI_GUID gEfiEndOfPeiSignalPpiGuid;

#endif
