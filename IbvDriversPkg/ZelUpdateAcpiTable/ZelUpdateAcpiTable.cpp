// Removes the watchdog action table unless both power-management bytes that govern it are 0.
#include "ZelUpdateAcpiTable.h"

#include <Library/DebugLib.h>
#include <Library/SetupLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/AcpiSdt.h>

// Drops the watchdog action table from the ACPI tables when setup calls for it. The entry point
// locates the ACPI table protocol, ZelDeleteAcpiTable reads two option bytes, and if either is
// nonzero this function walks the installed tables to the first one with the wanted signature. The
// read-only walk uses the SDT protocol, which supplies the key that the table protocol needs for
// the removal.
EFI_STATUS
UninstallAcpiTableBySignature (IN EFI_ACPI_TABLE_PROTOCOL *AcpiTable, IN UINT32 Signature)
{
  EFI_ACPI_SDT_PROTOCOL *AcpiSdt = NULL;
  EFI_STATUS             Status = gBS->LocateProtocol (&gEfiAcpiSdtProtocolGuid, NULL, (VOID **)&AcpiSdt);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "LocateProtocol gEfiAcpiSdtProtocolGuid Failed!!\n"));
    return Status;
  }
  // The loop has no bound of its own: GetAcpiTable fails once the index passes the last table, and
  // that is reported as EFI_NOT_FOUND.
  for (UINTN Index = 0;; Index++) {
    EFI_ACPI_SDT_HEADER   *Table = NULL;
    EFI_ACPI_TABLE_VERSION Version = 0;
    UINTN                  TableKey = 0;
    Status = AcpiSdt->GetAcpiTable (Index, &Table, &Version, &TableKey);
    if (EFI_ERROR (Status)) {
      return EFI_NOT_FOUND;
    }
    if (Table->Signature != Signature) {
      continue;
    }
    Status = AcpiTable->UninstallAcpiTable (AcpiTable, TableKey);
    // The first character is in the lowest byte: 0x54414457 prints as 57 44 41 54, "WDAT".
    DEBUG ((DEBUG_INFO, "UninstallAcpiTable %c%c%c%c Status = %r!!\n", (CHAR8)Signature, (CHAR8)(Signature >> 8),
            (CHAR8)(Signature >> 16), (CHAR8)(Signature >> 24), Status));
    // Ends after the first match, whether or not the removal worked; a second table with this
    // signature would stay.
    return Status;
  }
}

EFI_STATUS
ZelDeleteAcpiTable (IN EFI_ACPI_TABLE_PROTOCOL *AcpiTable)
{
  UINT8      OptionB = 0;
  UINT8      OptionA = 0;
  EFI_STATUS Status = GetOptionData (&gEfiSocketPowermanagementVarGuid, PM_CONFIG_WDAT_OFFSET_B, &OptionB, 1);
  // The second read is skipped when the first failed, so one check below covers both. On an error
  // the table is left in place.
  if (!EFI_ERROR (Status)) {
    Status = GetOptionData (&gEfiSocketPowermanagementVarGuid, PM_CONFIG_WDAT_OFFSET_A, &OptionA, 1);
  }
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "\nGetOptionData SOCKET_POWERMANAGEMENT_CONFIGURATION_NAME Failed!!\n"));
    return Status;
  }
  // One nonzero byte is enough for removal: A = 0 with B = 1 goes on to the uninstall.
  if (OptionA == 0 && OptionB == 0) {
    DEBUG ((DEBUG_INFO, "\nDEMT not supported!\n"));
    return EFI_SUCCESS;
  }
  Status = UninstallAcpiTableBySignature (AcpiTable, WDAT_SIGNATURE);
  if (Status == EFI_NOT_FOUND) {
    DEBUG ((DEBUG_INFO, "ZelDeleteAcpiTable: WDAT not found.\n"));
  } else if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "ZelDeleteAcpiTable WDAT: %r!!\n", Status));
  }
  // This status becomes the driver's own result, so a missing table also ends the entry point with
  // EFI_NOT_FOUND.
  return Status;
}

EFI_STATUS EFIAPI
ZelUpdateAcpiTableEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  EFI_ACPI_TABLE_PROTOCOL *AcpiTable = NULL;
  if (EFI_ERROR (gBS->LocateProtocol (&gEfiAcpiTableProtocolGuid, NULL, (VOID **)&AcpiTable))) {
    DEBUG ((DEBUG_ERROR, "LocateProtocol gEfiAcpiTableProtocolGuid Failed!!\n"));
    return EFI_ABORTED;
  }
  return ZelDeleteAcpiTable (AcpiTable);
}
