/* Class codes (base class and sub-class), with the kernel's names and values. */
#ifndef _LINUX_PCI_IDS_H
#define _LINUX_PCI_IDS_H

#define PCI_CLASS_NETWORK_ETHERNET 0x0200

#define PCI_CLASS_BRIDGE_PCI 0x0604
#define PCI_CLASS_BRIDGE_OTHER 0x0680

#define PCI_CLASS_SYSTEM_OTHER 0x0880

#endif
