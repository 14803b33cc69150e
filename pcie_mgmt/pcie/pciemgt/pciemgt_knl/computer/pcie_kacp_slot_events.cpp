// The slot-event queue of a managed function: power and attention stores append (at most 32),
// operation 0x21 reports the oldest (waiting while none is queued) and 0x22 drops it.
#include <linux/list.h>
#include <linux/semaphore.h>
#include <linux/spinlock.h>
#include <linux/uaccess.h>
#include <linux/vmalloc.h>

#include "pcie_kacp_devices.h"
#include "pcie_kacp_managed.h"
#include "pcie_kacp_slot.h"
#include "pciemgt_log.h"
#include "safemem.h"

// Queues slot events in each managed record, first in, first out. An append copies the event into
// a node, links it under the record's spinlock and raises the semaphore. Reading copies out the
// oldest event and leaves it queued, so repeated reads return the same event until the delete
// operation drops it. The list and its counter change together under the spinlock, and node memory
// is allocated and freed outside it. This set-up must run before the record can be looked up.
void PCIE_KACP_InitSlotIntList(PCIEMGT_DEV_INFO_S *dev)
{
	INIT_LIST_HEAD(&dev->slotIntList);
	dev->slotIntCnt = 0;
	spin_lock_init(&dev->slotIntLock);
	sema_init(&dev->slotIntSema, 0);
}

// Takes no lock, so nothing else may be using the queue by then.
void PCIE_KACP_FreeSlotIntList(PCIEMGT_DEV_INFO_S *dev)
{
	while (!list_empty(&dev->slotIntList)) {
		PCIEMGT_NODE_S *node = list_first_entry(&dev->slotIntList,
							PCIEMGT_NODE_S, list);
		list_del(&node->list);
		vfree(node);
	}
	dev->slotIntCnt = 0;
}

/* The managed record at the word, or null after "can't find dev". */
static PCIEMGT_DEV_INFO_S *PCIE_KACP_SlotIntDev(u32 bdf)
{
	PCIEMGT_DEV_INFO_S *dev = PCIE_KACP_BdfToPciedev(bdf);
	if (dev == NULL) {
		PCIEMGT_ERR("[Dev(%x:%x.%x) can't find dev.]",
			    PCIEMGT_BDF_ARGS(bdf));
	}
	return dev;
}

u32 PCIE_KACP_AddSlotInt(u32 bdf, const PCIEMGT_SLOT_INT_S *event)
{
	PCIEMGT_DEV_INFO_S *dev = PCIE_KACP_SlotIntDev(bdf);
	if (dev == NULL) {
		return 1;
	}
	// Allocated before the lock is taken, because vzalloc may sleep and a spinlock holder must
	// not.
	PCIEMGT_NODE_S *node = (PCIEMGT_NODE_S *)vzalloc(sizeof(*node));
	if (node == NULL) {
		PCIEMGT_ERR("[Dev(%x:%x.%x) mallc mem failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
		return 1;
	}
	node->type = event->intType;
	int ret = memcpy_s(node->data, sizeof(node->data), event->data,
			   sizeof(event->data));
	if (ret != 0) {
		PCIEMGT_ERR("[Dev(%x:%x.%x) mem copy failed, ret:%d.]",
			    PCIEMGT_BDF_ARGS(bdf), ret);
		vfree(node);
		return 1;
	}
	unsigned long flags;
	spin_lock_irqsave(&dev->slotIntLock, flags);
	// With 32 events waiting, the 33rd is refused and its node freed; the queued ones stay
	// untouched.
	if (dev->slotIntCnt >= PCIE_KACP_SLOT_INT_MAX) {
		PCIEMGT_ERR(
			"[Dev(%x:%x.%x) node num is:0x%x, reached the max:0x%x, don't sup continue add.]",
			PCIEMGT_BDF_ARGS(bdf), dev->slotIntCnt,
			(u32)PCIE_KACP_SLOT_INT_MAX);
		spin_unlock_irqrestore(&dev->slotIntLock, flags);
		vfree(node);
		return 1;
	}
	list_add_tail(&node->list, &dev->slotIntList);
	dev->slotIntCnt++;
	spin_unlock_irqrestore(&dev->slotIntLock, flags);
	// Raised only after the node is linked, so a reader woken by it finds the event unless another
	// caller has dropped it first.
	up(&dev->slotIntSema);
	return 0;
}

u32 PCIE_KACP_FillSlotIntData(PCIEMGT_SLOT_INT_S *record,
			      const PCIEMGT_NODE_S *event)
{
	record->intType = event->type;
	int ret = memcpy_s(record->data, sizeof(record->data), event->data,
			   sizeof(event->data));
	if (ret != 0) {
		PCIEMGT_ERR("[copy mem failed,ret:%d.]", ret);
		return 1;
	}
	return 0;
}

u32 PCIE_KACP_WaitSlotInt(PCIEMGT_SLOT_INT_S *record)
{
	u32 bdf = record->bdf;
	PCIEMGT_DEV_INFO_S *dev = PCIE_KACP_SlotIntDev(bdf);
	if (dev == NULL) {
		return 1;
	}
	unsigned long flags;
	spin_lock_irqsave(&dev->slotIntLock, flags);
	bool empty = list_empty(&dev->slotIntList);
	spin_unlock_irqrestore(&dev->slotIntLock, flags);
	// Sleeps only if the queue was empty a moment ago; a signal ends the wait with 1. A reader
	// that found an event leaves the semaphore alone, so its count can exceed the number of queued
	// events.
	if (empty && down_interruptible(&dev->slotIntSema) != 0) {
		PCIEMGT_INFO("[Can not get down interruptible semaphore.]");
		return 1;
	}
	// Filled into a copy under the lock: a racing 0x22 may free the event right after.
	PCIEMGT_SLOT_INT_S out = *record;
	spin_lock_irqsave(&dev->slotIntLock, flags);
	// Looks again because waking up does not prove that an event is there. If the queue is empty,
	// the call returns 0 and the caller's record stays as it came in.
	PCIEMGT_NODE_S *node = list_first_entry_or_null(&dev->slotIntList,
							PCIEMGT_NODE_S, list);
	u32 ret = node != NULL ? PCIE_KACP_FillSlotIntData(&out, node) : 0;
	spin_unlock_irqrestore(&dev->slotIntLock, flags);
	if (node == NULL) {
		PCIEMGT_INFO("[Dev(%x:%x.%x) slot int list is already empty.]",
			     PCIEMGT_BDF_ARGS(bdf));
		return 0;
	}
	if (ret != 0) {
		PCIEMGT_ERR("[Dev(%x:%x.%x) get slot int data failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
		return 1;
	}
	*record = out;
	return 0;
}

// Uses only the address in the record. The oldest event goes whatever type or data the caller
// passed in, and an empty queue still gives 0.
u32 PCIE_KACP_DelSlotIntData(const PCIEMGT_SLOT_INT_S *record)
{
	PCIEMGT_DEV_INFO_S *dev = PCIE_KACP_SlotIntDev(record->bdf);
	if (dev == NULL) {
		return 1;
	}
	unsigned long flags;
	spin_lock_irqsave(&dev->slotIntLock, flags);
	PCIEMGT_NODE_S *node = list_first_entry_or_null(&dev->slotIntList,
							PCIEMGT_NODE_S, list);
	if (node != NULL) {
		list_del(&node->list);
		dev->slotIntCnt--;
	}
	spin_unlock_irqrestore(&dev->slotIntLock, flags);
	// Freed after the unlock, since the node is already off the list; for an empty queue node is
	// null, which vfree ignores.
	vfree(node);
	return 0;
}

/* Copies the 136-byte record in: 0, or 1 after the line. */
static int PCIE_KACP_CopySlotIntRecord(unsigned long arg,
				       PCIEMGT_SLOT_INT_S *record)
{
	return PCIE_KACP_CopyRecord(__func__, record, sizeof(*record), arg);
}

// The record travels both ways: its address selects the function, and the same user buffer
// receives the event. A failed copy back loses nothing, because the event is still queued.
int PCIE_KACP_GetSlotInt(unsigned long arg)
{
	PCIEMGT_SLOT_INT_S record = {};
	if (PCIE_KACP_CopySlotIntRecord(arg, &record) != 0 ||
	    PCIE_KACP_WaitSlotInt(&record) != 0) {
		return 1;
	}
	unsigned long left =
		copy_to_user((void __user *)arg, &record, sizeof(record));
	if (left != 0) {
		PCIEMGT_ERR("[Copy data to user fail, return %d.]", (int)left);
		return 1;
	}
	return 0;
}

int PCIE_KACP_DelSlotInt(unsigned long arg)
{
	PCIEMGT_SLOT_INT_S record = {};
	if (PCIE_KACP_CopySlotIntRecord(arg, &record) != 0) {
		return 1;
	}
	return (int)PCIE_KACP_DelSlotIntData(&record);
}
