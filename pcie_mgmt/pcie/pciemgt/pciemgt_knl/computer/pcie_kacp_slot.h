// Slot objects of managed functions (a directory in the PCI slots set with the files address,
// power, attention and physicalslot) and the slot-event queue that power and attention stores fill.
#ifndef PCIE_KACP_SLOT_H
#define PCIE_KACP_SLOT_H

#include <linux/kobject.h>
#include <linux/list.h>
#include <linux/pci.h>
#include <linux/types.h>

#include "pciemgt_dev_info.h"
#include "pciemgt_ioctl_types.h"

#define PCIE_KACP_SLOT_INT_MAX 32
#define PCIE_KACP_SLOT_INT_DATA_LEN 128
#define PCIE_KACP_SLOT_INT_POWER 1
#define PCIE_KACP_SLOT_INT_ATTENTION 2

/* Laid out like the kernel's own PCI slot object. */
typedef struct tagPCIEMGT_SLOT_OBJ {
	struct pci_bus *bus;
	struct list_head list; /* kept zero */
	struct hotplug_slot *hotplug; /* kept zero */
	unsigned char number; /* device number of the managed function */
	struct kobject kobj;
} PCIEMGT_SLOT_OBJ_S;

typedef struct tagPCIEMGT_SLOT_ATTR {
	struct attribute attr;
	ssize_t (*show)(PCIEMGT_SLOT_OBJ_S *slot, char *buf);
	ssize_t (*store)(PCIEMGT_SLOT_OBJ_S *slot, const char *buf,
			 size_t count);
} PCIEMGT_SLOT_ATTR_S;

/* One queued slot event. */
typedef struct tagPCIEMGT_NODE {
	struct list_head list;
	u32 type;
	u8 data[PCIE_KACP_SLOT_INT_DATA_LEN];
} PCIEMGT_NODE_S;

/* The BDF word the slot files address: function 0 of the slot's device in domain 0. */
#define PCIE_KACP_SLOT_BDF(slot) \
	(((u32)(slot)->bus->number << 8) | ((u32)(slot)->number << 3))

u32 PCIE_KACP_CrtSlotsObj(u32 bdf, const char *name);
void PCIE_KACP_DestroySlotFile(PCIEMGT_SLOT_OBJ_S *slot);

extern struct attribute *g_pcieSlotDefaultAttrs[];

void PCIE_KACP_InitSlotIntList(PCIEMGT_DEV_INFO_S *dev);
/* Frees every queued event; for the release at unload. */
void PCIE_KACP_FreeSlotIntList(PCIEMGT_DEV_INFO_S *dev);
u32 PCIE_KACP_AddSlotInt(u32 bdf, const PCIEMGT_SLOT_INT_S *event);
u32 PCIE_KACP_FillSlotIntData(PCIEMGT_SLOT_INT_S *record,
			      const PCIEMGT_NODE_S *event);
u32 PCIE_KACP_WaitSlotInt(PCIEMGT_SLOT_INT_S *record);
u32 PCIE_KACP_DelSlotIntData(const PCIEMGT_SLOT_INT_S *record);

#endif
