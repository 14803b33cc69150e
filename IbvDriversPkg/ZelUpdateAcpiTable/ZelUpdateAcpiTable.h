// Removal of the WDAT table when the power-management setup asks for it.
#ifndef ZEL_UPDATE_ACPI_TABLE_H
#define ZEL_UPDATE_ACPI_TABLE_H

#include <Protocol/AcpiTable.h>

#define WDAT_SIGNATURE          0x54414457u // "WDAT"
#define PM_CONFIG_WDAT_OFFSET_A 469
#define PM_CONFIG_WDAT_OFFSET_B 470

EFI_STATUS ZelDeleteAcpiTable (IN EFI_ACPI_TABLE_PROTOCOL *AcpiTable);
EFI_STATUS UninstallAcpiTableBySignature (IN EFI_ACPI_TABLE_PROTOCOL *AcpiTable, IN UINT32 Signature);

#endif
