// ACPI table protocol (UEFI 2.8 section 20.2): installs and removes ACPI tables.
#ifndef UEFI_HOST_PROTOCOL_ACPI_TABLE_H
#define UEFI_HOST_PROTOCOL_ACPI_TABLE_H

#include <Uefi/UefiBaseType.h>

// Lets a driver add a table to the ACPI set and later withdraw it. InstallAcpiTable hands back a
// key and UninstallAcpiTable identifies the table by that key alone, so a caller that may remove
// or replace its table has to keep it.
#define EFI_ACPI_TABLE_PROTOCOL_GUID                       \
    {                                                      \
        0xFFE06BDD, 0x6107, 0x46A6, {                      \
            0x7B, 0xB2, 0x5A, 0x9C, 0x7E, 0xC5, 0x27, 0x5C \
        }                                                  \
    }

typedef struct _EFI_ACPI_TABLE_PROTOCOL EFI_ACPI_TABLE_PROTOCOL;

// AcpiTableBufferSize must agree with the Length field in the table's own header.
typedef EFI_STATUS(EFIAPI *EFI_ACPI_TABLE_INSTALL_ACPI_TABLE)(IN EFI_ACPI_TABLE_PROTOCOL *This,
                                                              IN VOID *AcpiTableBuffer,
                                                              IN UINTN AcpiTableBufferSize,
                                                              OUT UINTN *TableKey);
typedef EFI_STATUS(EFIAPI *EFI_ACPI_TABLE_UNINSTALL_ACPI_TABLE)(IN EFI_ACPI_TABLE_PROTOCOL *This,
                                                                IN UINTN TableKey);

struct _EFI_ACPI_TABLE_PROTOCOL {
    EFI_ACPI_TABLE_INSTALL_ACPI_TABLE InstallAcpiTable;
    EFI_ACPI_TABLE_UNINSTALL_ACPI_TABLE UninstallAcpiTable;
};

extern EFI_GUID gEfiAcpiTableProtocolGuid;
// The configuration table that carries the RSDP.
extern EFI_GUID gEfiAcpi20TableGuid;

#endif
