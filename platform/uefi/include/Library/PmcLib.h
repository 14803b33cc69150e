// PCH power management controller: the ACPI I/O base and the registers the host knows in it.
#ifndef UEFI_HOST_PMC_LIB_H
#define UEFI_HOST_PMC_LIB_H

#include <Uefi/UefiBaseType.h>

// The platform fixes the ACPI I/O base (the PMC's ABASE) before DXE.
#define PCH_ACPI_BASE_ADDRESS 0x1800u
#define R_ACPI_IO_SMI_EN 0x30u
#define B_ACPI_IO_SMI_EN_GBL_SMI BIT0

UINT16 EFIAPI PmcGetAcpiBase(VOID);

#endif
