// The host kernel's PCI core as machines and tests set it up: the functions behind an ECAM window
// on the machine's MMIO bus are enumerated at boot, as firmware left them.
#ifndef HOSTKERNEL_PCI_H
#define HOSTKERNEL_PCI_H

#include <cstdint>

namespace hk::pci {

// MSI as pci_enable_msi programs it: the message address is the host's doorbell and the message
// data the vector, kMsiVectorBase + (bus << 8 | devfn), which becomes the function's irq.
constexpr std::uint64_t kMsiDoorbell = 0x08F00040ULL;
constexpr unsigned kMsiVectorBase = 0x1000;

// Scans buses 0 to buses - 1 through the ECAM window at ecam_base (1 MiB per bus) and builds the
// PCI core's functions and buses; a bridge's secondary bus is the one its header names. A second
// call replaces the first topology (call it before any module uses the PCI core).
void enumerate(std::uint64_t ecam_base, unsigned buses);
// Number of functions found.
unsigned count();
// References lookups hold on bus:devfn right now (-1 when there is no such function).
int refs(unsigned bus, unsigned devfn);
// How often the function was enabled and not yet disabled (-1 when absent).
int enable_count(unsigned bus, unsigned devfn);
// The bound driver's name, or null.
const char *driver_name(unsigned bus, unsigned devfn);
// References held on the slot directory /sys/bus/pci/slots/<name> (-1 when there is none).
int slot_refs(const char *name);

}  // namespace hk::pci

#endif
