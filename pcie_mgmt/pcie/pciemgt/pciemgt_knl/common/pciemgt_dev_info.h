// The record pcxagent keeps for each PCIe function under its management.
#ifndef PCIEMGT_DEV_INFO_H
#define PCIEMGT_DEV_INFO_H

#include <linux/list.h>
#include <linux/pci.h>
#include <linux/semaphore.h>
#include <linux/spinlock.h>
#include <linux/types.h>
#include <linux/uio_driver.h>

#define PCIEMGT_SLOT_NAME_LEN 16
/* A saved kernel slot name: at most 14 characters and the NUL. */
#define PCIEMGT_KNL_SLOT_NAME_LEN 15

typedef struct tagPCIEMGT_DEV_INFO {
	struct tagPCIEMGT_DEV_INFO *next; /* member of g_pciDevList */
	u32 devfn;
	u32 aerCapOffset; /* capability offsets: 0 when absent */
	u32 dpcCapOffset;
	u32 pcieCapOffset;
	u32 msiCapOffset;
	u32 msixCapOffset;
	u32 pmCapOffset;
	char knlSlotName[PCIEMGT_SLOT_NAME_LEN];
	char physicalSlot[PCIEMGT_SLOT_NAME_LEN];
	struct pci_dev *pciDev;
	u32 msiEnabled;
	u8 *busNum; /* the function's bus number, allocated apart */
	u32 pcieType; /* PCIe device/port type, bits 7:4 of the PCI Express Capabilities register */
	u32 classCode;
	u32 cfgSize;
	struct uio_info uioInfo;
	char *ioExpandAlarm; /* 1024-byte alarm texts, null until operation 0x1D of type 1 */
	char *ioExpandAlarmMd5;
	spinlock_t ioExpandAlarmLock;
	spinlock_t ioExpandAlarmMd5Lock;
	struct pci_slot *
		knlSlot; /* the kernel slot whose name was saved, with the reference taken then */
	struct tagPCIEMGT_SLOT_OBJ *slotObj; /* null until operation 0x20 */
	u32 slotIntCnt; /* queued slot events */
	struct list_head slotIntList; /* oldest first */
	spinlock_t
		slotIntLock; /* guards count and list; taken with local interrupts off */
	struct semaphore slotIntSema; /* released once per queued event */
} PCIEMGT_DEV_INFO_S;

/* Bus, device and function of a record as the log lines print them. */
#define PCIEMGT_DEV_BUS(dev) \
	((dev)->busNum != NULL ? (u32) * (dev)->busNum : 0u)
#define PCIEMGT_DEV_ARGS(dev)                              \
	PCIEMGT_DEV_BUS(dev), (u32)PCI_SLOT((dev)->devfn), \
		(u32)PCI_FUNC((dev)->devfn)

#define PCIEMGT_PORT_TYPE_ENDPOINT 0
#define PCIEMGT_PORT_TYPE_ROOT 4
#define PCIEMGT_PORT_TYPE_UPSTREAM 5
#define PCIEMGT_PORT_TYPE_DOWNSTREAM 6

#endif
