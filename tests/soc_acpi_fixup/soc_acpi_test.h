// Fixture of the SocAcpiFixup tests: the AArch64 firmware machine, the built table templates and
// helpers to read table bytes.
#ifndef SOC_ACPI_TEST_H
#define SOC_ACPI_TEST_H

#include <gtest/gtest.h>
#include <sim/arm_firmware_machine.h>
#include <uefi_host/firmware_volume.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <IndustryStandard/IoRemappingTable.h>

#include "AcpiLayout.h"
#include "SocAcpiFixup.h"

namespace soc_acpi_test {

using Bytes = std::vector<std::uint8_t>;

inline std::string TemplatePath(const std::string &stem) {
    return std::string(PLATFORM_BINARY_DIR) + "/arm_platform/SocAcpiFixup/Tables/" + stem + ".aml";
}

// A compiled template (Madt, Srat, Dsdt, IortTwoSocketSmmu, ...).
inline Bytes Template(const std::string &stem) {
    Bytes b = uefi_host::read_firmware_volume(TemplatePath(stem));
    EXPECT_FALSE(b.empty()) << stem;
    return b;
}

inline Bytes TableVolume() {
    return uefi_host::read_firmware_volume(std::string(PLATFORM_BINARY_DIR) + "/lib/firmware/AcpiTables.fv");
}

// The name of the DSDT's operation region, after the OperationRegion opcode's second byte.
inline const Bytes kRegionName = {0x80, 'G', 'N', 'V', 'S'};

inline std::uint32_t U32(const Bytes &b, std::size_t off) {
    return AcpiRead32(b.data() + off);
}
inline std::uint64_t U64(const Bytes &b, std::size_t off) {
    return AcpiRead64(b.data() + off);
}
inline std::uint32_t Len(const Bytes &b) {
    return U32(b, offsetof(EFI_ACPI_DESCRIPTION_HEADER, Length));
}
inline std::string Sig(const Bytes &b) {
    return std::string(b.begin(), b.begin() + 4);
}

class SocAcpiTest : public ::testing::Test {
  protected:
    // Builds the machine; call once per test, before anything else.
    void Make(sim::ArmFirmwareOptions options = {}) {
        machine = std::make_unique<sim::ArmFirmwareMachine>(bus, std::move(options));
    }
    // Machine in DXE, protocols and the table volume installed, the driver's globals as at entry.
    void EnterDxe(const Bytes &volume = TableVolume()) {
        if (!machine) {
            Make();
        }
        machine->enter_dxe(volume);
        mIsolationRecordsCleared = FALSE;
        mSmmuWorkaroundBypass = 0xFF;
        g_mGlobalDataArea.Area = nullptr;
    }
    sim::ArmFirmwareDevices &dev() { return machine->devices(); }
    std::string Uart() { return dev().uart().output(); }

    // GICC structures of a patched MADT, in table order: (uid, mpidr).
    static std::vector<std::pair<std::uint32_t, std::uint64_t>> Giccs(const Bytes &madt) {
        std::vector<std::pair<std::uint32_t, std::uint64_t>> out;
        for (std::size_t off = MADT_GICC_OFFSET; off + MADT_GICC_SIZE <= Len(madt) && madt[off] == 0x0B;
             off += MADT_GICC_SIZE) {
            out.emplace_back(U32(madt, off + offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, AcpiProcessorUid)),
                             U64(madt, off + offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, MPIDR)));
        }
        return out;
    }

    hwbus::Bus bus{"soc"};
    std::unique_ptr<sim::ArmFirmwareMachine> machine;
};

inline sim::ArmFirmwareOptions SingleSocket() {
    sim::ArmFirmwareOptions o;
    o.devices.chip_type = 0x20;
    o.devices.sockets = 1;
    return o;
}

}  // namespace soc_acpi_test

#endif
