// The AArch64 server's firmware side as a machine: the host firmware whose MMIO is the SoC's
// physical bus, the firmware devices, the board configuration variables, the memory-map HOB, the
// platform PCDs, the ACPI table storage volume and the ACPI table protocol. Both the arm-server
// runner and the tests of its firmware modules build on it.
#ifndef SIM_ARM_FIRMWARE_MACHINE_H
#define SIM_ARM_FIRMWARE_MACHINE_H

#include <uefi_host/acpi_tables.h>
#include <uefi_host/platform.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/arm_firmware_devices.h"

namespace sim {

struct MemoryRange {
    std::uint8_t node;
    std::uint64_t base;
    std::uint64_t size;
};

struct ArmFirmwareOptions {
    ArmFirmwareConfig devices;
    bool oem_config = true;                          // false: no OemConfig variable at all
    std::map<unsigned, std::uint8_t> oem_overrides;  // OemConfig byte -> value over the defaults
    bool oem_config1 = true;
    std::map<unsigned, std::uint8_t> oem1_overrides;  // OemConfig1 byte -> value
    std::map<unsigned, bool> pcds;                    // platform PCD token -> value (12, 24, 25, 27)
    bool memory_map_hob = true;
    std::size_t memory_map_hob_size = 0;           // 0: room for every socket block
    std::vector<std::vector<MemoryRange>> memory;  // per socket; empty: one range per die
    std::vector<std::uint32_t> interleave;         // ScclInterleaveEn per socket
    std::vector<std::uint8_t> memory_map_raw;      // when set: the HOB's data as is
};

// OemConfig as the board ships it (the bytes the ACPI driver reads at their defaults).
std::vector<std::uint8_t> default_oem_config();

class ArmFirmwareMachine {
  public:
    ArmFirmwareMachine(hwbus::Bus &soc_bus, ArmFirmwareOptions options = {});
    ~ArmFirmwareMachine();
    ArmFirmwareMachine(const ArmFirmwareMachine &) = delete;
    ArmFirmwareMachine &operator=(const ArmFirmwareMachine &) = delete;

    uefi_host::Platform &platform() { return platform_; }
    ArmFirmwareDevices &devices() { return *devices_; }
    uefi_host::AcpiTableStore &acpi() { return acpi_; }
    ArmFirmwareOptions &options() { return options_; }

    // Marks a core as failed in the CPLD's self-test results: socket, die of the socket (0 for die
    // 4s + 1, 1 for die 4s + 3), cluster, core.
    void fail_core(unsigned socket, unsigned die, unsigned cluster, unsigned core);
    // Leaves the machine in DXE with the variables, PCDs and memory-map HOB in place and, when a
    // volume image is given, its volume and the ACPI table protocol installed (for calling module
    // code directly).
    void enter_dxe(const std::vector<std::uint8_t> &volume = {});
    // A DXE image's file and its contents as elf_symbols::read_shared_object() read them: the boot
    // loads those, never opening the file.
    struct ImageFile {
        std::string path;
        std::string contents;
    };
    // Boots PEI and DXE with the given DXE images after the volume and the table protocol; returns
    // the status of the last image.
    EFI_STATUS boot(const std::vector<std::uint8_t> &volume, std::vector<ImageFile> images);

    // The memory-map HOB's data (without the GUID HOB header) as the options describe it.
    std::vector<std::uint8_t> memory_map_hob_data() const;

  private:
    void put_variables();
    void declare_pcds();
    ArmFirmwareOptions options_;
    uefi_host::Platform platform_;
    std::unique_ptr<ArmFirmwareDevices> devices_;
    BusBridge bridge_;
    uefi_host::AcpiTableStore acpi_;
};

}  // namespace sim

#endif
