// PciLib over the machine's PCI configuration space: every access goes to the bus with the width
// of the call.
#include "Library/IoLib/bus_access.h"

#include <Library/PciLib.h>
#include <uefi_host/platform.h>

using uefi_host::BusRead;
using uefi_host::BusWrite;

namespace {

// Sends configuration accesses to the current platform's PCI bus, passing the address through
// unchanged. The read and write functions pick the width, and the Or/And functions combine one
// read and one write of that width, returning the value written.
hwbus::Bus &Pci() {
    return uefi_host::Platform::current().pci();
}

}  // namespace

UINT8 EFIAPI PciRead8(IN UINTN Address) {
    return BusRead<UINT8>(Pci(), Address);
}
UINT16 EFIAPI PciRead16(IN UINTN Address) {
    return BusRead<UINT16>(Pci(), Address);
}
UINT32 EFIAPI PciRead32(IN UINTN Address) {
    return BusRead<UINT32>(Pci(), Address);
}
UINT8 EFIAPI PciWrite8(IN UINTN Address, IN UINT8 Value) {
    return BusWrite<UINT8>(Pci(), Address, Value);
}
UINT16 EFIAPI PciWrite16(IN UINTN Address, IN UINT16 Value) {
    return BusWrite<UINT16>(Pci(), Address, Value);
}
UINT32 EFIAPI PciWrite32(IN UINTN Address, IN UINT32 Value) {
    return BusWrite<UINT32>(Pci(), Address, Value);
}
// The neighbouring registers are left alone because both accesses are one byte wide. The two
// accesses are not atomic, and bits that clear when written with 1 are cleared if they read as 1,
// even when OrData does not name them.
UINT8 EFIAPI PciOr8(IN UINTN Address, IN UINT8 OrData) {
    return PciWrite8(Address, static_cast<UINT8>(PciRead8(Address) | OrData));
}
UINT16 EFIAPI PciOr16(IN UINTN Address, IN UINT16 OrData) {
    return PciWrite16(Address, static_cast<UINT16>(PciRead16(Address) | OrData));
}
UINT32 EFIAPI PciOr32(IN UINTN Address, IN UINT32 OrData) {
    return PciWrite32(Address, PciRead32(Address) | OrData);
}
UINT32 EFIAPI PciAnd32(IN UINTN Address, IN UINT32 AndData) {
    return PciWrite32(Address, PciRead32(Address) & AndData);
}
