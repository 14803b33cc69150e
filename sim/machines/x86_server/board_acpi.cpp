/*
 * Builds header-only tables and installs them from a DXE entry through the ACPI table protocol.
 * Attaching only registers that entry; the tables are made when it runs, and the first install
 * that fails ends it with that status.
 */
#include "board_acpi.h"

#include <Library/UefiBootServicesTableLib.h>

#include <cstring>
#include <vector>

namespace x86_server {
namespace {

// A bare table: header with signature and length, checksum right.
std::vector<std::uint8_t> table(const char *signature) {
    std::vector<std::uint8_t> t(36, 0);
    std::memcpy(t.data(), signature, 4);
    t[4] = static_cast<std::uint8_t>(t.size());
    t[8] = 1;  // revision
    // Taken last, with the checksum byte still zero, so that all bytes then add up to 0 modulo
    // 256: a sum of 0x3C gives 0xC4.
    t[9] = static_cast<std::uint8_t>(0x100 - uefi_host::acpi_sum(t));
    return t;
}

EFI_STATUS EFIAPI install_board_tables(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
    EFI_ACPI_TABLE_PROTOCOL *acpi = nullptr;
    if (EFI_ERROR(
            gBS->LocateProtocol(&gEfiAcpiTableProtocolGuid, nullptr, reinterpret_cast<void **>(&acpi)))) {
        return EFI_NOT_FOUND;
    }
    for (const char *signature : {"APIC", "WDAT", "SSDT"}) {
        std::vector<std::uint8_t> t = table(signature);
        UINTN key = 0;
        EFI_STATUS status = acpi->InstallAcpiTable(acpi, t.data(), t.size(), &key);
        if (EFI_ERROR(status)) {
            return status;
        }
    }
    return EFI_SUCCESS;
}

}  // namespace

void attach_board_acpi_tables(uefi_host::Platform &platform, uefi_host::AcpiTableStore &store) {
    store.attach(platform);
    platform.images().add_dxe_entry(install_board_tables, "BoardAcpiTables");
}

}  // namespace x86_server
