// PCI configuration access by segment, bus, device, function and register. The machine has one
// segment (0); an address in another segment reads as all ones and ignores writes, as a segment
// without a host bridge does.
#ifndef UEFI_HOST_PCI_SEGMENT_LIB_H
#define UEFI_HOST_PCI_SEGMENT_LIB_H

#include <Library/PciLib.h>

#define PCI_SEGMENT_LIB_ADDRESS(Segment, Bus, Device, Function, Register) \
    ((((UINT64)(Segment)) << 32) | (UINT64)PCI_LIB_ADDRESS((Bus), (Device), (Function), (Register)))

UINT8 EFIAPI PciSegmentRead8(IN UINT64 Address);
UINT16 EFIAPI PciSegmentRead16(IN UINT64 Address);
UINT32 EFIAPI PciSegmentRead32(IN UINT64 Address);
UINT8 EFIAPI PciSegmentWrite8(IN UINT64 Address, IN UINT8 Value);
UINT16 EFIAPI PciSegmentWrite16(IN UINT64 Address, IN UINT16 Value);
UINT32 EFIAPI PciSegmentWrite32(IN UINT64 Address, IN UINT32 Value);
UINT16 EFIAPI PciSegmentOr16(IN UINT64 Address, IN UINT16 OrData);
UINT16 EFIAPI PciSegmentAnd16(IN UINT64 Address, IN UINT16 AndData);

#endif
