// The PCI bus driver's stand-in and the reference code's IIO data (Bus/Pci/pci_bus.cpp). Private to
// platform/uefi.
#ifndef UEFI_HOST_BUS_PCI_PCI_BUS_H
#define UEFI_HOST_BUS_PCI_PCI_BUS_H

namespace hwbus {
class Bus;
}

namespace uefi_host {

struct DxeCore;

// A handle with PCI I/O and a device path per function present on the configuration bus.
void EnumeratePciBus(DxeCore &dxe, hwbus::Bus &pci);
// The reference code's IIO universal data, from the CPU bus information its PEI part left.
void InstallIioUds(DxeCore &dxe);

}  // namespace uefi_host

#endif
