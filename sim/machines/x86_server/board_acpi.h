// The board's ACPI tables (APIC, WDAT, SSDT), installed through the ACPI table protocol in DXE
// before the OEM drivers run, as the platform's ACPI driver does.
#ifndef X86_SERVER_BOARD_ACPI_H
#define X86_SERVER_BOARD_ACPI_H

#include <uefi_host/acpi_tables.h>

namespace x86_server {

// Attaches store (the protocol) and the board's table installer; call before adding the images.
void attach_board_acpi_tables(uefi_host::Platform &platform, uefi_host::AcpiTableStore &store);

}  // namespace x86_server

#endif
