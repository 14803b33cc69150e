// PCI functions placed on the configuration bus by data.
#include "x86_board/pci_slots.h"

#include <Guid/UpiHostData.h>
#include <IndustryStandard/Pci22.h>

#include <string>

namespace x86_board {

namespace {

constexpr std::uint32_t kPciToPciBridge =
    (PCI_CLASS_BRIDGE << 16) | (PCI_CLASS_BRIDGE_P2P << 8) | PCI_IF_BRIDGE_P2P;

}  // namespace

// The bus was given pointers into functions_, so they are unmapped before the container goes away.
PciSlots::~PciSlots() {
    for (sim::PciFunction &f : functions_) {
        pci_.unmap(&f);
    }
}

// The bus gets the address of the stored element and the caller a reference to it, so functions_
// must not move its elements as it grows.
sim::PciFunction &PciSlots::add(unsigned bus, unsigned device, unsigned function, std::uint16_t vendor,
                                std::uint16_t device_id, std::uint32_t class_code) {
    std::string name =
        "pci-" + std::to_string(bus) + ":" + std::to_string(device) + "." + std::to_string(function);
    sim::PciFunction &f = functions_.emplace_back(name, vendor, device_id, class_code);
    pci_.map(sim::PciFunction::address(bus, device, function), sim::PciFunction::kConfigSize, &f, f.name());
    return f;
}

// Gives every present stack of the first two sockets four bridges, at devices 2 to 5, function 0.
void PopulateIioRootPorts(PciSlots &slots, const BoardConfig &config) {
    for (unsigned s = 0; s < config.sockets && s < MAX_SOCKET; ++s) {
        for (unsigned j = 0; j < MAX_IIO_STACK; ++j) {
            if ((config.stacks_present & (1u << j)) == 0) {
                continue;
            }
            const unsigned bus = X86Board::StackBus(s, j);
            if (s >= 2) {
                continue;  // the same buses as sockets 0 and 1: their ports are already there
            }
            for (unsigned device = 2; device <= 5; ++device) {
                sim::PciFunction &port = slots.add(bus, device, 0, 0x8086, 0x347A, kPciToPciBridge);
                sim::PciFunction::BridgeWindows w;
                // One bus lies behind each port: on stack bus 0x10, device 3 gets bus 0x13.
                w.secondary = static_cast<std::uint8_t>(bus + device);
                w.subordinate = w.secondary;
                // Every port has its own 1 MiB window: socket 1, stack 2, device 3 gives 24 + 8 +
                // 1 = 33, so 0x92100000. The factor 24 leaves room for six stacks of four ports
                // per socket.
                w.memory_base = 0x90000000u + ((s * 24 + j * 4 + (device - 2)) << 20);
                w.memory_limit = w.memory_base;
                w.prefetch_base = 0x1;  // closed: base above limit
                port.make_bridge(w);
            }
        }
    }
}

}  // namespace x86_board
