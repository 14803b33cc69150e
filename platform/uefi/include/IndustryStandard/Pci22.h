// PCI Local Bus 2.2 class codes: base class, sub-class and programming interface, as the three
// bytes of the class code register read.
#ifndef UEFI_HOST_INDUSTRY_STANDARD_PCI22_H
#define UEFI_HOST_INDUSTRY_STANDARD_PCI22_H

#define PCI_CLASS_BRIDGE 0x06
#define PCI_CLASS_BRIDGE_P2P 0x04
#define PCI_IF_BRIDGE_P2P 0x00
#define PCI_IF_BRIDGE_P2P_SUBTRACTIVE 0x01

#endif
