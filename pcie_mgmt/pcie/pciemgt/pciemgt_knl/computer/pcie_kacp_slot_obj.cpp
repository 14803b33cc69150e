// The slot object of a managed function (operation 0x20): a directory of its own in the PCI slots
// set, named by the management service, freed by its kobject's release.
#include <linux/errno.h>
#include <linux/kobject.h>
#include <linux/mutex.h>
#include <linux/pci.h>
#include <linux/slab.h>

#include "pcie_kacp_devices.h"
#include "pcie_kacp_managed.h"
#include "pcie_kacp_slot.h"
#include "pciemgt_ioctl_types.h"
#include "pciemgt_log.h"
#include "safemem.h"

/* Makes the test for an existing slot object and the creation one step. */
static DEFINE_MUTEX(g_slotObjLock);

static void PCIE_KCAP_SlotRelease(struct kobject *kobj)
{
	kfree(container_of(kobj, PCIEMGT_SLOT_OBJ_S, kobj));
}

static ssize_t PCIE_KACP_SlotAttrShow(struct kobject *kobj,
				      struct attribute *attr, char *buf)
{
	PCIEMGT_SLOT_ATTR_S *slotAttr =
		container_of(attr, PCIEMGT_SLOT_ATTR_S, attr);
	if (slotAttr->show == NULL) {
		return -EIO;
	}
	return slotAttr->show(container_of(kobj, PCIEMGT_SLOT_OBJ_S, kobj),
			      buf);
}

static ssize_t PCIE_KACP_SlotAttrStore(struct kobject *kobj,
				       struct attribute *attr, const char *buf,
				       size_t count)
{
	PCIEMGT_SLOT_ATTR_S *slotAttr =
		container_of(attr, PCIEMGT_SLOT_ATTR_S, attr);
	if (slotAttr->store == NULL) {
		return -EIO;
	}
	return slotAttr->store(container_of(kobj, PCIEMGT_SLOT_OBJ_S, kobj),
			       buf, count);
}

static const struct sysfs_ops g_pcieSlotSysfsOps = { PCIE_KACP_SlotAttrShow,
						     PCIE_KACP_SlotAttrStore };

static struct kobj_type g_pcieSlotType = { PCIE_KCAP_SlotRelease,
					   &g_pcieSlotSysfsOps,
					   g_pcieSlotDefaultAttrs };

/* Caller holds g_slotObjLock. */
static u32 PCIE_KACP_AddSlotObj(struct pci_dev *pdev, PCIEMGT_DEV_INFO_S *dev,
				u32 bdf, const char *name)
{
	if (dev->slotObj != NULL) {
		// One object per record: the first stays, so its directory is never orphaned.
		PCIEMGT_ERR("[Dev(%x:%x.%x) slot file is already created.]",
			    PCIEMGT_BDF_ARGS(bdf));
		return 1;
	}
	PCIEMGT_SLOT_OBJ_S *slot =
		(PCIEMGT_SLOT_OBJ_S *)kzalloc(sizeof(*slot), GFP_KERNEL);
	if (slot == NULL) {
		PCIEMGT_ERR("[Malloc mem for dev (%x:%x.%x) failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
		return 1;
	}
	slot->bus = pdev->bus;
	slot->number = (unsigned char)PCI_SLOT(pdev->devfn);
	slot->kobj.kset = pci_slots_kset;
	// The service's name: its text up to the first NUL, at most the field's 16 bytes.
	char slotName[PCIEMGT_SLOT_NAME_LEN + 1] = { 0 };
	(void)memcpy_s(slotName, sizeof(slotName), name, PCIEMGT_SLOT_NAME_LEN);
	if (kobject_init_and_add(&slot->kobj, &g_pcieSlotType, NULL, "%s",
				 slotName) != 0) {
		kobject_put(&slot->kobj);
		PCIEMGT_ERR("[Dev(%x:%x.%x) creat slot file failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
		return 1;
	}
	dev->slotObj = slot;
	return 0;
}

u32 PCIE_KACP_CrtSlotsObj(u32 bdf, const char *name)
{
	struct pci_dev *pdev = PCIE_KACP_GetBdfDevAt(bdf, __func__);
	if (pdev == NULL) {
		return 1;
	}
	u32 ret = 1;
	PCIEMGT_DEV_INFO_S *dev = (PCIEMGT_DEV_INFO_S *)pci_get_drvdata(pdev);
	if (dev == NULL) {
		PCIEMGT_ERR("[Get dev(%x:%x.%x) fail.]", PCIEMGT_BDF_ARGS(bdf));
	} else {
		mutex_lock(&g_slotObjLock);
		ret = PCIE_KACP_AddSlotObj(pdev, dev, bdf, name);
		mutex_unlock(&g_slotObjLock);
	}
	pci_dev_put(pdev);
	return ret;
}

void PCIE_KACP_DestroySlotFile(PCIEMGT_SLOT_OBJ_S *slot)
{
	if (slot != NULL) {
		kobject_put(&slot->kobj);
	}
}

int PCIE_KACP_CrtSlotsFile(unsigned long arg)
{
	PCIEMGT_SLOT_NAME_S rec = {};
	if (PCIE_KACP_CopyRecord(__func__, &rec, sizeof(rec), arg) != 0) {
		return 1;
	}
	return (int)PCIE_KACP_CrtSlotsObj(rec.bdf, rec.slotName);
}
