// Harness API: the ACPI table protocol of the DXE core and the tables installed through it.
//
// The protocol keeps its own copy of each table under a key, keeps the FADT pointing at the
// DSDT, and rebuilds the XSDT and RSDP (published as the ACPI 2.0 configuration table) after
// every change, as the platform's ACPI support driver does. Shared by the x86 and AArch64
// machines.
#ifndef UEFI_HOST_ACPI_TABLES_H
#define UEFI_HOST_ACPI_TABLES_H

#include <Protocol/AcpiTable.h>
#include <uefi_host/platform.h>

#include <cstdint>
#include <string>
#include <vector>

namespace uefi_host {

struct InstalledAcpiTable {
    UINTN key;
    std::string signature;
    std::vector<std::uint8_t> bytes;  // as the protocol holds it now
};

class AcpiTableStore {
  public:
    AcpiTableStore();
    ~AcpiTableStore();
    AcpiTableStore(const AcpiTableStore &) = delete;
    AcpiTableStore &operator=(const AcpiTableStore &) = delete;

    // Installs the protocol at every boot's DXE start (a DXE entry added now).
    void attach(Platform &platform);
    // Installs the protocol now (a test already in DXE).
    EFI_STATUS install_protocol();

    // InstallAcpiTable fails where a FaultSite::AcpiTableInstall fault says (uefi_host/fault.h).

    std::vector<InstalledAcpiTable> tables() const;
    // The RSDP and XSDT as last built (empty before the first table).
    std::vector<std::uint8_t> rsdp() const;
    std::vector<std::uint8_t> xsdt() const;
    unsigned install_calls() const;

    struct State;

  private:
    State *state_;
};

// 8-bit sum of bytes (0 for a table whose checksum is right).
std::uint8_t acpi_sum(const std::vector<std::uint8_t> &bytes);

}  // namespace uefi_host

#endif
