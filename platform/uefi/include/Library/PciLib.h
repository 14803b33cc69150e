// PCI configuration access by bus, device, function and register (the ECAM offset encoding).
#ifndef UEFI_HOST_PCI_LIB_H
#define UEFI_HOST_PCI_LIB_H

#include <Base.h>

// Packs bus, device, function and register into the one number the accessors take: 1, 2, 3 and
// 0x10 give 0x100000 + 0x10000 + 0x3000 + 0x10 = 0x113010. Fields aren't masked, so device 32 on
// bus 0 would address bus 1.
#define PCI_LIB_ADDRESS(Bus, Device, Function, Register) \
    ((((UINTN)(Bus)) << 20) | (((UINTN)(Device)) << 15) | (((UINTN)(Function)) << 12) | ((UINTN)(Register)))

UINT8 EFIAPI PciRead8(IN UINTN Address);
UINT16 EFIAPI PciRead16(IN UINTN Address);
UINT32 EFIAPI PciRead32(IN UINTN Address);
UINT8 EFIAPI PciWrite8(IN UINTN Address, IN UINT8 Value);
UINT16 EFIAPI PciWrite16(IN UINTN Address, IN UINT16 Value);
UINT32 EFIAPI PciWrite32(IN UINTN Address, IN UINT32 Value);
UINT8 EFIAPI PciOr8(IN UINTN Address, IN UINT8 OrData);
UINT16 EFIAPI PciOr16(IN UINTN Address, IN UINT16 OrData);
UINT32 EFIAPI PciOr32(IN UINTN Address, IN UINT32 OrData);
UINT32 EFIAPI PciAnd32(IN UINTN Address, IN UINT32 AndData);

#endif
