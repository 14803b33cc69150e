// ACPI SDT protocol (PI volume 5): the installed tables by index. The host serves AcpiVersion and
// GetAcpiTable; the AML members answer EFI_UNSUPPORTED.
#ifndef UEFI_HOST_PROTOCOL_ACPI_SDT_H
#define UEFI_HOST_PROTOCOL_ACPI_SDT_H

#include <Uefi/UefiBaseType.h>

typedef struct {
    UINT32 Signature;
    UINT32 Length;
    UINT8 Revision;
    UINT8 Checksum;
    CHAR8 OemId[6];
    CHAR8 OemTableId[8];
    UINT32 OemRevision;
    UINT32 CreatorId;
    UINT32 CreatorRevision;
} EFI_ACPI_SDT_HEADER;
static_assert(sizeof(EFI_ACPI_SDT_HEADER) == 36, "an SDT header is 36 bytes");

typedef UINT32 EFI_ACPI_TABLE_VERSION;
#define EFI_ACPI_TABLE_VERSION_2_0 (1 << 2)

typedef struct _EFI_ACPI_SDT_PROTOCOL EFI_ACPI_SDT_PROTOCOL;

// Table Index (from 0) of the installed ones; EFI_NOT_FOUND past the last.
typedef EFI_STATUS(EFIAPI *EFI_ACPI_GET_ACPI_TABLE2)(IN UINTN Index, OUT EFI_ACPI_SDT_HEADER **Table,
                                                     OUT EFI_ACPI_TABLE_VERSION *Version,
                                                     OUT UINTN *TableKey);
typedef EFI_STATUS(EFIAPI *EFI_ACPI_SDT_UNSUPPORTED)(VOID);

struct _EFI_ACPI_SDT_PROTOCOL {
    EFI_ACPI_TABLE_VERSION AcpiVersion;
    EFI_ACPI_GET_ACPI_TABLE2 GetAcpiTable;
    EFI_ACPI_SDT_UNSUPPORTED RegisterNotify;
    EFI_ACPI_SDT_UNSUPPORTED Open;
    EFI_ACPI_SDT_UNSUPPORTED OpenSdt;
    EFI_ACPI_SDT_UNSUPPORTED Close;
    EFI_ACPI_SDT_UNSUPPORTED GetChild;
    EFI_ACPI_SDT_UNSUPPORTED GetOption;
    EFI_ACPI_SDT_UNSUPPORTED SetOption;
    EFI_ACPI_SDT_UNSUPPORTED FindPath;
};

extern EFI_GUID gEfiAcpiSdtProtocolGuid;

#endif
