// PCI functions from their descriptions, each mapped at its ECAM offset.
#include "sim/pci_topology.h"

#include <stdexcept>

namespace sim {

// Each function gets its bridge setup and capabilities before it is mapped, so the bus does not
// see it half built. Device 1, function 0 on bus 0 lands at ecam + 0x8000.
PciTopology::PciTopology(hwbus::Bus &bus, std::uint64_t ecam, const std::vector<PciFunctionDesc> &functions)
    : bus_(bus), ecam_(ecam) {
    for (const PciFunctionDesc &d : functions) {
        auto fn = std::make_unique<PciFunction>(d.name, d.vendor, d.device_id, d.class_code);
        if (d.bridge) {
            fn->make_bridge(*d.bridge);
        }
        for (const auto &c : d.caps) {
            fn->add_capability(c);
        }
        for (const auto &c : d.ext_caps) {
            fn->add_ext_capability(c);
        }
        bus_.map(ecam + PciFunction::address(d.bus, d.device, d.function), PciFunction::kConfigSize, fn.get(),
                 d.name);
        // Moving the unique_ptr, or growing the vector, leaves the PciFunction where it is, so the
        // pointer given to the bus stays valid.
        entries_.push_back(Entry{d.bus, (d.device << 3) | d.function, std::move(fn)});
    }
}

// Unmapping comes first because the entries own the functions the bus points to.
PciTopology::~PciTopology() {
    for (Entry &e : entries_) {
        bus_.unmap(e.fn.get());
    }
}

PciFunction &PciTopology::function(unsigned bus, unsigned device, unsigned function) {
    for (Entry &e : entries_) {
        if (e.bus == bus && e.devfn == ((device << 3) | function)) {
            return *e.fn;
        }
    }
    throw std::out_of_range("no PCI function there");
}

}  // namespace sim
