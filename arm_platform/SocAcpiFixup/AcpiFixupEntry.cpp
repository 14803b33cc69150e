// Driver entry: reads every table of the table storage file, patches it by signature, drops the
// variants that do not fit the board, fixes the checksum and installs the rest.
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/AcpiTable.h>
#include <Protocol/FirmwareVolume2.h>

#include "AcpiLayout.h"
#include "SocAcpiFixup.h"

EFI_STATUS
IsSpcrEnabled (IN EFI_ACPI_DESCRIPTION_HEADER *Table)
{
  (VOID) Table;
  UINT8 Config[OEM_CONFIG_SIZE];
  Config[OEM_CONFIG_SPCR] = 0;
  EFI_STATUS Status = ReadOemConfig (Config);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Get OemConfig variable (%r).\n", Status));
  }
  return Config[OEM_CONFIG_SPCR] != 0 ? EFI_SUCCESS : EFI_ABORTED;
}

VOID
SetAcpiChecksum (IN OUT UINT8 *Table)
{
  // The FACS has no checksum field: its byte 9 belongs to the hardware signature.
  if (AcpiRead32 (Table) == EFI_ACPI_6_3_FIRMWARE_ACPI_CONTROL_STRUCTURE_SIGNATURE) {
    return;
  }
  EFI_ACPI_DESCRIPTION_HEADER *Header = (EFI_ACPI_DESCRIPTION_HEADER *)Table;
  UINT32                       Length = Header->Length;
  Header->Checksum = 0;
  UINT8 Sum = 0;
  for (UINT32 i = 0; i < Length; i++) {
    Sum = (UINT8)(Sum + Table[i]);
  }
  Header->Checksum = (UINT8)(0 - Sum);
}

EFI_STATUS
PatchAcpiTable (IN OUT UINT8 *Table, IN UINTN Size)
{
  // A section shorter than a header, or than the Length it claims, is never patched.
  if (Table == NULL || Size < sizeof (EFI_ACPI_DESCRIPTION_HEADER)
      || ((EFI_ACPI_DESCRIPTION_HEADER *)Table)->Length > Size
      || ((EFI_ACPI_DESCRIPTION_HEADER *)Table)->Length < sizeof (EFI_ACPI_DESCRIPTION_HEADER)) {
    return EFI_ABORTED;
  }
  switch (AcpiRead32 (Table)) {
    case EFI_ACPI_6_3_MULTIPLE_APIC_DESCRIPTION_TABLE_SIGNATURE:
      return UpdateMadt (Table);
    case EFI_ACPI_6_3_SYSTEM_RESOURCE_AFFINITY_TABLE_SIGNATURE:
      return UpdateSrat (Table);
    case EFI_ACPI_6_3_SYSTEM_LOCALITY_INFORMATION_TABLE_SIGNATURE:
      return UpdateSlit (Table);
    case EFI_ACPI_6_3_IO_REMAPPING_TABLE_SIGNATURE:
      return UpdateIort (Table);
    case EFI_ACPI_6_3_DIFFERENTIATED_SYSTEM_DESCRIPTION_TABLE_SIGNATURE:
      return UpdateDsdt (Table);
    case EFI_ACPI_6_3_SERIAL_PORT_CONSOLE_REDIRECTION_TABLE_SIGNATURE:
      return IsSpcrEnabled ((EFI_ACPI_DESCRIPTION_HEADER *)Table);
    default:
      return EFI_SUCCESS;
  }
}

// The table's signature for a line: its four bytes, each one that is no printable character as '.'.
STATIC VOID
SignatureText (IN CONST UINT8 *Table, IN UINTN Size, OUT CHAR8 *Text)
{
  for (UINTN i = 0; i < 4; i++) {
    Text[i] = (i < Size && Table[i] >= ' ' && Table[i] <= '~') ? (CHAR8)Table[i] : '.';
  }
  Text[4] = '\0';
}

// Whether the section holds a whole table: a header, and a Length from the header's size to the
// section's. Anything else is a damaged table storage file, named rather than left out, so a board
// never boots on fewer tables than its firmware carries.
STATIC BOOLEAN
IsWholeTable (IN CONST UINT8 *Table, IN UINTN Size, IN UINTN Instance)
{
  CHAR8 Signature[5];
  SignatureText (Table, Size, Signature);
  if (Size < sizeof (EFI_ACPI_DESCRIPTION_HEADER)) {
    DEBUG ((DEBUG_ERROR, "ACPI table %u (%a): its section holds %u bytes, less than a table header\n", (UINT32)Instance,
            Signature, (UINT32)Size));
    return FALSE;
  }
  UINT32 Length = ((CONST EFI_ACPI_DESCRIPTION_HEADER *)Table)->Length;
  if (Length < sizeof (EFI_ACPI_DESCRIPTION_HEADER) || Length > Size) {
    DEBUG ((DEBUG_ERROR, "ACPI table %u (%a): length %u is not from %u to its section's %u bytes\n", (UINT32)Instance,
            Signature, Length, (UINT32)sizeof (EFI_ACPI_DESCRIPTION_HEADER), (UINT32)Size));
    return FALSE;
  }
  return TRUE;
}

// The first volume that holds the table storage file.
STATIC EFI_FIRMWARE_VOLUME2_PROTOCOL *
LocateTableVolume (VOID)
{
  UINTN       Count = 0;
  EFI_HANDLE *Handles = NULL;
  EFI_STATUS  Status = gBS->LocateHandleBuffer (ByProtocol, &gEfiFirmwareVolume2ProtocolGuid, NULL, &Count, &Handles);
  if (EFI_ERROR (Status) || Handles == NULL) {
    return NULL;
  }
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Found = NULL;
  for (UINTN i = 0; i < Count && Found == NULL; i++) {
    EFI_FIRMWARE_VOLUME2_PROTOCOL *Volume = NULL;
    Status = gBS->HandleProtocol (Handles[i], &gEfiFirmwareVolume2ProtocolGuid, (VOID **)&Volume);
    if (EFI_ERROR (Status) || Volume == NULL) {
      continue;
    }
    UINTN                  Size = 0;
    EFI_FV_FILETYPE        Type = 0;
    EFI_FV_FILE_ATTRIBUTES Attributes = 0;
    UINT32                 Authentication = 0;
    Status = Volume->ReadFile (Volume, &gEfiAcpiTableStorageGuid, NULL, &Size, &Type, &Attributes, &Authentication);
    if (!EFI_ERROR (Status)) {
      Found = Volume;
    }
  }
  gBS->FreePool (Handles);
  return Found;
}

EFI_STATUS EFIAPI
AcpiFixupEntryPoint (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  // Library set-up in the order of the constructors: debug port, timer, tables, HOB list. A
  // constructor's failure is only asserted.
  DebugUartInit ();
  TimerConstructor ();
  mIsolationRecordsCleared = FALSE;
  mSmmuWorkaroundBypass = 0xFF;

  InitGlobalNvsArea ();

  EFI_ACPI_TABLE_PROTOCOL *AcpiTable = NULL;
  EFI_STATUS               Status = gBS->LocateProtocol (&gEfiAcpiTableProtocolGuid, NULL, (VOID **)&AcpiTable);
  if (EFI_ERROR (Status) || AcpiTable == NULL) {
    return EFI_ABORTED;
  }
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Volume = LocateTableVolume ();
  if (Volume == NULL) {
    return EFI_ABORTED;
  }
  for (UINTN Instance = 0;; Instance++) {
    VOID  *Buffer = NULL;
    UINTN  Size = 0;
    UINT32 Authentication = 0;
    Status = Volume->ReadSection (Volume, &gEfiAcpiTableStorageGuid, EFI_SECTION_RAW, Instance, &Buffer, &Size,
                                  &Authentication);
    if (EFI_ERROR (Status)) {
      return EFI_SUCCESS;
    }
    UINT8 *Table = (UINT8 *)Buffer;
    if (!IsWholeTable (Table, Size, Instance)) {
      FreePool (Buffer);
      return EFI_VOLUME_CORRUPTED;
    }
    Status = PatchAcpiTable (Table, Size);
    if (EFI_ERROR (Status)) {
      FreePool (Buffer);
      continue;
    }
    UINT32 Length = ((EFI_ACPI_DESCRIPTION_HEADER *)Table)->Length;
    if (Length > Size) {
      FreePool (Buffer);
      continue;
    }
    SetAcpiChecksum (Table);
    UINTN Key = 0;
    Status = AcpiTable->InstallAcpiTable (AcpiTable, Table, Length, &Key);
    if (EFI_ERROR (Status)) {
      CHAR8 Signature[5];
      SignatureText (Table, Size, Signature);
      DEBUG ((DEBUG_ERROR, "ACPI table %u (%a): install failed (%r)\n", (UINT32)Instance, Signature, Status));
      FreePool (Buffer);
      return EFI_ABORTED;
    }
    FreePool (Buffer);
  }
}
