// The SMM ATA pass-through of the platform: one EFI_ATA_PASS_THRU_PROTOCOL instance per AHCI
// controller, on a handle with the controller's device path (PciRoot(0x0)/Pci(dev,fn)). It is
// installed in the SMM handle database once the SMM drivers' entry points ran, at every boot; it
// then reads the controller's PCI class and BAR5 and lists the implemented ports whose link shows a
// device (PxSSTS.DET = 3). A controller that is not in AHCI mode gets no instance.
//
// Only the enumeration is served: GetNextPort and GetNextDevice with the UEFI semantics (a device
// attached directly to its port has port-multiplier port 0); the command functions answer
// EFI_UNSUPPORTED, since SMM users drive the ports themselves.
#ifndef UEFI_HOST_ATA_PASS_THRU_H
#define UEFI_HOST_ATA_PASS_THRU_H

#include <uefi_host/platform.h>

#include <cstdint>

namespace uefi_host {

void add_smm_ata_pass_thru(Platform &platform, std::uint8_t bus, std::uint8_t device, std::uint8_t function);

}  // namespace uefi_host

#endif
