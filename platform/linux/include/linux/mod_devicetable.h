#ifndef _LINUX_MOD_DEVICETABLE_H
#define _LINUX_MOD_DEVICETABLE_H

#include <linux/types.h>

struct pci_device_id {
    u32 vendor, device;       /* vendor and device ID or PCI_ANY_ID */
    u32 subvendor, subdevice; /* subsystem IDs or PCI_ANY_ID */
    u32 class_, class_mask;
    unsigned long driver_data;
};

#endif
