// Feeds arbitrary table sections through SocAcpiFixup's patch steps, as the entry's table loop
// hands them over (the section buffer exactly as long as the section), then sets the checksum of
// the tables it would install.
// Input: byte 0 picks the signature written over the section's first four bytes (APIC, SRAT,
// SLIT, IORT, DSDT, SPCR, or the section's own), byte 1 bit 0 a two-socket chip type, bit 1 the
// ID-mapping switch; the rest is the section.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "AcpiLayout.h"
#include "SocAcpiFixup.h"
#include "sim/arm_firmware_machine.h"

namespace {

struct Machine {
    hwbus::Bus bus{"soc"};
    sim::ArmFirmwareMachine firmware{bus};
    Machine() {
        firmware.enter_dxe();
        InitGlobalNvsArea();
    }
};

Machine *g_machine;
const char *const kSignatures[] = {"APIC", "SRAT", "SLIT", "IORT", "DSDT", "SPCR"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_machine = new Machine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    std::uint8_t pick = data[0] % 7;
    std::uint8_t flags = data[1];
    g_machine->firmware.devices().sysctrl().poke(0x2EC, (flags & 1) != 0 ? 0x28 : 0x20);
    g_machine->firmware.devices().sysctrl().poke(0x1684, (flags & 2) != 0 ? 0x5A5A5A5A : 0);
    std::size_t n = size - 2;
    // Exactly the section's bytes on the heap, so a read or write past them is caught.
    std::unique_ptr<std::uint8_t[]> section(new std::uint8_t[n == 0 ? 1 : n]);
    std::memcpy(section.get(), data + 2, n);
    if (pick < 6 && n >= 4) {
        std::memcpy(section.get(), kSignatures[pick], 4);
    }
    mIsolationRecordsCleared = FALSE;
    EFI_STATUS status = PatchAcpiTable(n == 0 ? nullptr : section.get(), n);
    if (!EFI_ERROR(status)) {
        if (AcpiRead32(section.get() + offsetof(EFI_ACPI_DESCRIPTION_HEADER, Length)) > n) {
            __builtin_trap();  // a patch grew the table past its section
        }
        SetAcpiChecksum(section.get());
    }
    // One machine for the whole run: what the patch steps print must not pile up across inputs.
    g_machine->firmware.devices().clear_logs();
    g_machine->firmware.platform().debug().clear();
    return 0;
}
