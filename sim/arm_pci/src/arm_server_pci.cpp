// The AArch64 server's PCI functions as data.
#include "sim/pci_topology.h"

namespace sim {

const std::vector<PciFunctionDesc> &arm_server_pci() {
    static const std::vector<PciFunctionDesc> table = [] {
        // Root port: PCI Express capability version 2, port type 4 (root port), slot implemented.
        std::vector<std::uint8_t> exp(0x3A, 0);
        exp[0] = 0x42;
        exp[1] = 0x01;
        std::vector<PciFunction::Capability> caps = {
            {0x01, kRootPortPm, {0x03, 0x00, 0x00, 0x00, 0x00, 0x00}, {0, 0x3}},
            {0x05,
             kRootPortMsi,
             std::vector<std::uint8_t>(12, 0),
             {0x00010000, 0xFFFFFFFC, 0xFFFFFFFF, 0xFFFF}},
            {0x10, kRootPortExp, exp, {0, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0xFFFF}},
        };
        std::vector<PciFunction::ExtCapability> ext = {
            {0x0001,
             2,
             kRootPortAer,
             std::vector<std::uint8_t>(0x44, 0),
             {0, 0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0x7}},
            {0x001D, 1, kRootPortDpc, std::vector<std::uint8_t>(0x14, 0), {0xFFFF0000}},
        };
        // Bus 0 to bus 1; its windows are left for the OS (all zero, no 64-bit prefetchable decode).
        PciFunction::BridgeWindows buses{
            .primary = 0, .secondary = 1, .subordinate = 1, .prefetch_64bit = false};
        return std::vector<PciFunctionDesc>{
            {"root-port-0000:00:00.0", 0, 0, 0, kSocVendor, kRootPortDevice, 0x060400, buses, caps, ext},
            {"dma-0000:00:01.0", 0, 1, 0, kSocVendor, kDmaDevice, 0x088000, std::nullopt, {}, {}},
        };
    }();
    return table;
}

}  // namespace sim
