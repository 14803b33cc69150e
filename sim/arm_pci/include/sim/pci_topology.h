// PCI functions behind an ECAM window, described as data: which function sits at which
// bus:device.function with which IDs, bridge buses and capabilities.
//
// Bus face: each function's 4 KiB configuration space at ecam + (bus << 20 | devfn << 12).
// Test face: function(bus, dev, fn) gives the model (peek, poke, masks, log, hooks).
#ifndef SIM_PCI_TOPOLOGY_H
#define SIM_PCI_TOPOLOGY_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hwbus/bus.h"
#include "sim/pci_function.h"

namespace sim {

struct PciFunctionDesc {
    std::string name;
    unsigned bus, device, function;
    std::uint16_t vendor, device_id;
    std::uint32_t class_code;
    std::optional<PciFunction::BridgeWindows>
        bridge;  // bus numbers and windows of a bridge; none for an endpoint
    std::vector<PciFunction::Capability> caps;
    std::vector<PciFunction::ExtCapability> ext_caps;
};

class PciTopology {
  public:
    PciTopology(hwbus::Bus &bus, std::uint64_t ecam, const std::vector<PciFunctionDesc> &functions);
    ~PciTopology();
    PciTopology(const PciTopology &) = delete;
    PciTopology &operator=(const PciTopology &) = delete;

    // The function at bus:device.function; throws std::out_of_range when there is none.
    PciFunction &function(unsigned bus, unsigned device, unsigned function);
    std::uint64_t ecam() const { return ecam_; }

  private:
    struct Entry {
        unsigned bus, devfn;
        std::unique_ptr<PciFunction> fn;
    };
    hwbus::Bus &bus_;
    std::uint64_t ecam_;
    std::vector<Entry> entries_;
};

// The AArch64 server's PCI functions of chip 0: the root port 0000:00:00.0 (PCI Express root
// port with power management, MSI, AER and DPC) over bus 1, and the DMA function 0000:00:01.0
// (0x7a1c:0x5e0d). Its ECAM window starts at kArmEcamBase and spans kArmEcamBuses buses.
constexpr std::uint64_t kArmEcamBase = 0xD7B00000ULL;
constexpr unsigned kArmEcamBuses = 2;
constexpr std::uint16_t kSocVendor = 0x7a1c;
constexpr std::uint16_t kDmaDevice = 0x5e0d;
constexpr std::uint16_t kRootPortDevice = 0x5e01;
// Capability offsets of the root port.
constexpr std::uint8_t kRootPortPm = 0x40;
constexpr std::uint8_t kRootPortMsi = 0x50;
constexpr std::uint8_t kRootPortExp = 0x70;
constexpr std::uint16_t kRootPortAer = 0x100;
constexpr std::uint16_t kRootPortDpc = 0x148;
const std::vector<PciFunctionDesc> &arm_server_pci();

}  // namespace sim

#endif
