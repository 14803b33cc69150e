// Managed devices: the record list, taking a function under management (0x1C), the lookups, MSI
// through the rc_uio device (0x13, 0x14) and the release of every record at unload.
#include <linux/errno.h>
#include <linux/list.h>
#include <linux/string.h>
#include <linux/mutex.h>
#include <linux/pci.h>
#include <linux/slab.h>
#include <linux/uaccess.h>
#include <linux/uio_driver.h>
#include <linux/vmalloc.h>

#include "pcie_kacp_devices.h"
#include "pcie_kacp_irq.h"
#include "pcie_kacp_managed.h"
#include "pcie_kacp_slot.h"
#include "pciemgt_agent.h"
#include "pciemgt_ioctl_types.h"
#include "pciemgt_log.h"
#include "pciemgt_reg_ops.h"
#include "safemem.h"

// Takes PCI functions under management and keeps one record for each, in a singly linked list that
// is walked and changed under one mutex. Taking a function over saves its slot name and capability
// offsets, detaches its kernel driver, and publishes the record twice: as the device's driver data
// and at the list's tail. The list serves the duplicate test and the release, while the other
// lookups go from address to device to driver data. The MSI operations work on a published record
// and tie the interrupt to its UIO device. The release undoes all of this record by record, so the
// list must be initialised before any of it runs.
static PCIEMGT_DEV_INFO_S *g_pciDevList;
static struct mutex g_pciDevListLock;

void PCIE_KACP_InitDevList(void)
{
	g_pciDevList = NULL;
	mutex_init(&g_pciDevListLock);
}

/* The function of a record, compared with the word's domain, bus and devfn (bits 31:24 are not
 * part of the address). */
static bool PCIE_KACP_RecordIs(const PCIEMGT_DEV_INFO_S *dev, u32 bdf)
{
	return dev->pciDev != NULL &&
	       (u32)pci_domain_nr(dev->pciDev->bus) ==
		       PCIEMGT_BDF_DOMAIN(bdf) &&
	       PCIEMGT_DEV_BUS(dev) == PCIEMGT_BDF_BUS(bdf) &&
	       dev->devfn == PCIEMGT_BDF_DEVFN(bdf);
}

/* The function at the word's domain, bus and devfn, with a reference; null when absent. */
static struct pci_dev *PCIE_KACP_GetBdfDev(u32 bdf)
{
	// The PCI core raises the device's reference count here, so each caller pairs a non-null
	// result with pci_dev_put or hands the reference on to a record.
	return pci_get_domain_bus_and_slot((int)PCIEMGT_BDF_DOMAIN(bdf),
					   PCIEMGT_BDF_BUS(bdf),
					   PCIEMGT_BDF_DEVFN(bdf));
}

/* As PCIE_KACP_GetBdfDev, logging an absent function. */
static struct pci_dev *PCIE_KACP_GetBdfDevLogged(u32 bdf)
{
	struct pci_dev *pdev = PCIE_KACP_GetBdfDev(bdf);
	if (pdev == NULL) {
		PCIEMGT_ERR("[Get device(%x:%x.%x) pci dev failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
	}
	return pdev;
}

/* The alarm and slot operations' text, where the managed list's own lookups log "pci dev". */
struct pci_dev *PCIE_KACP_GetBdfDevAt(u32 bdf, const char *func)
{
	struct pci_dev *pdev = PCIE_KACP_GetBdfDev(bdf);
	if (pdev == NULL) {
		PCIEMGT_ERR_AT(func, "[Get device(%x:%x.%x) pci_dev failed.]",
			       PCIEMGT_BDF_ARGS(bdf));
	}
	return pdev;
}

/* Caller holds g_pciDevListLock. */
static u32 PCIE_KACP_DevIsInListLocked(u32 bdf)
{
	for (PCIEMGT_DEV_INFO_S *dev = g_pciDevList; dev != NULL;
	     dev = dev->next) {
		if (PCIE_KACP_RecordIs(dev, bdf)) {
			return 1;
		}
	}
	return 0;
}

u32 PCIE_KACP_DevIsInList(u32 bdf)
{
	mutex_lock(&g_pciDevListLock);
	u32 found = PCIE_KACP_DevIsInListLocked(bdf);
	mutex_unlock(&g_pciDevListLock);
	return found;
}

// Looks on the bus below the port, since that is where the kernel hangs the slot a port leads to.
// A function without a subordinate bus, or one whose bus has no slots, keeps an empty name and a
// null slot; with several slots the first one counts.
void PCIE_KACP_StorePcieSlotsInfo(PCIEMGT_DEV_INFO_S *dev, struct pci_dev *pdev)
{
	dev->knlSlotName[0] = '\0';
	dev->knlSlot = NULL;
	struct pci_bus *sec = pdev->subordinate;
	if (sec == NULL || list_empty(&sec->slots)) {
		return;
	}
	struct pci_slot *slot =
		list_first_entry(&sec->slots, struct pci_slot, list);
	const char *name = pci_slot_name(slot);
	// The copy fails when the name and its terminator do not fit, and the record then gets an
	// empty name instead of a truncated one, and no slot reference.
	if (strncpy_s(dev->knlSlotName, PCIEMGT_KNL_SLOT_NAME_LEN, name,
		      strlen(name)) != 0) {
		dev->knlSlotName[0] = '\0';
		return;
	}
	// The reference that the detach step gives back; the slot's owner keeps its own.
	dev->knlSlot = slot;
	(void)kobject_get(&slot->kobj);
	PCIEMGT_INFO("[dev(%x:%x.%x) pcislot %s, pciemgtslot %s.]",
		     PCIEMGT_DEV_ARGS(dev), name, dev->knlSlotName);
}

/* Gives back the kernel slot reference taken when its name was saved. */
static void PCIE_KACP_PutKnlSlot(PCIEMGT_DEV_INFO_S *dev)
{
	if (dev->knlSlot != NULL) {
		kobject_put(&dev->knlSlot->kobj);
		dev->knlSlot = NULL;
	}
}

// Caches where each capability sits in configuration space, so that later register accesses can
// add a fixed offset to it. The kernel's find functions return 0 for a capability the device
// lacks, so 0 means absent in each of these fields.
void PCIE_KACP_InitPcieMgtDevCapOffset(PCIEMGT_DEV_INFO_S *dev)
{
	struct pci_dev *pdev = dev->pciDev;
	if (pdev == NULL) {
		PCIEMGT_ERR("[Dev (%x:%x.%x) pci dev is null.]",
			    PCIEMGT_DEV_ARGS(dev));
		return;
	}
	u16 flags = 0;
	dev->pcieCapOffset = pci_find_capability(pdev, PCI_CAP_ID_EXP);
	if (dev->pcieCapOffset != 0) {
		(void)pci_read_config_word(pdev, (int)dev->pcieCapOffset + 2,
					   &flags);
	}
	// Bits 7:4 of the PCI Express capabilities register hold the port type: flags of 0x0142 give
	// (0x0142 >> 4) & 0xF = 4, a root port. Without the capability flags stays 0 and so does the
	// type, which is also the code of an endpoint; pcieCapOffset tells the two apart.
	dev->pcieType = (u32)(flags >> 4) & 0xF;
	dev->classCode = pdev->class_;
	dev->cfgSize = PCI_CFG_SPACE_EXP_SIZE;
	dev->msiCapOffset = pci_find_capability(pdev, PCI_CAP_ID_MSI);
	dev->msixCapOffset = pci_find_capability(pdev, PCI_CAP_ID_MSIX);
	dev->pmCapOffset = pci_find_capability(pdev, PCI_CAP_ID_PM);
	dev->aerCapOffset = pci_find_ext_capability(pdev, PCI_EXT_CAP_ID_ERR);
	dev->dpcCapOffset = pci_find_ext_capability(pdev, PCI_EXT_CAP_ID_DPC);
	PCIEMGT_INFO(
		"[dev(%x:%x.%x) cap list:pcie:0x%x, msi:0x%x, msix:0x%x, aer:0x%x, dpc:0x%x, pm:0x%x]",
		PCIEMGT_DEV_ARGS(dev), dev->pcieCapOffset, dev->msiCapOffset,
		dev->msixCapOffset, dev->aerCapOffset, dev->dpcCapOffset,
		dev->pmCapOffset);
}

// Brings the kernel's idea of the power state back in line with the hardware. Unbinding a driver
// leaves current_state unknown for a device that was in D0, and PCIE_KACP_MsiSupported turns down
// anything but D0. Needs pmCapOffset, so the capability scan has to come first. A failed read
// leaves the state as it was.
void PCIE_KACP_ResumePmStatus(struct pci_dev *pdev, PCIEMGT_DEV_INFO_S *dev)
{
	u16 pmcsr = 0;
	u32 reg = dev->pmCapOffset + PCI_PM_CTRL;
	if (PCIEMGT_KNL_ReadCSRWord(dev, reg, &pmcsr) != 0) {
		PCIEMGT_ERR("[Dev(%x:%x.%x) read pm reg failed.]",
			    PCIEMGT_DEV_ARGS(dev));
		return;
	}
	int old = pdev->current_state;
	// The low two bits of the control register are the state number, so a register value of 0x0008
	// gives 0, which is D0.
	pdev->current_state = pmcsr & PCI_PM_CTRL_STATE_MASK;
	PCIEMGT_INFO(
		"[Dev(%x:%x.%x) set pcidev pm status from %d to %d,reg:0x%x.]",
		PCIEMGT_DEV_ARGS(dev), old, pdev->current_state, reg);
}

u32 PCIE_KACP_DetachPciePortDrv(struct pci_dev *pdev, PCIEMGT_DEV_INFO_S *dev)
{
	// Enabling is counted. This extra count, taken before the unbind, keeps the device enabled
	// when the departing driver drops its own; with the order reversed the count could reach 0 and
	// the device be switched off.
	int ret = pci_enable_device(pdev);
	if (ret != 0) {
		PCIEMGT_ERR("[Dev(%x:%x.%x) enable dev failed, ret:%d]",
			    PCIEMGT_DEV_ARGS(dev), ret);
		return 1;
	}
	device_release_driver(&pdev->dev);
	PCIE_KACP_ResumePmStatus(pdev, dev);
	PCIEMGT_INFO(
		"[Dev (%x:%x.%x) detach pcieport drv sucess, enable cnt=%d.]",
		PCIEMGT_DEV_ARGS(dev), atomic_read(&pdev->enable_cnt));
	// Only the pointer and its reference go; the copied name stays in the record. When enabling
	// failed this line is not reached, and the caller gives the reference back.
	PCIE_KACP_PutKnlSlot(dev);
	return 0;
}

/* Caller holds g_pciDevListLock, so the duplicate test and the insertion are one step. */
u32 PCIE_KACP_InitSelfDefinePcieDev(struct pci_dev *pdev, u32 bdf)
{
	// The bus number lives in its own one-byte allocation that the record owns, so every path that
	// frees the record frees this byte too.
	u8 *busNum = (u8 *)kzalloc(1, GFP_KERNEL);
	if (busNum == NULL) {
		PCIEMGT_ERR("[Malloc mem for dev(%x:%x.%x) bus failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
		return 1;
	}
	*busNum = (u8)PCIEMGT_BDF_BUS(bdf);
	PCIEMGT_DEV_INFO_S *dev = (PCIEMGT_DEV_INFO_S *)vzalloc(sizeof(*dev));
	if (dev == NULL) {
		PCIEMGT_ERR("[Malloc mem for dev(%x:%x.%x) failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
		kfree(busNum);
		return 1;
	}
	dev->busNum = busNum;
	dev->devfn = PCIEMGT_BDF_DEVFN(bdf);
	// The record takes over the caller's device reference only if this function returns 0. On
	// failure the caller still owns it and must drop it.
	dev->pciDev = pdev;
	dev->msiEnabled = 0;
	PCIE_KACP_StorePcieSlotsInfo(dev, pdev);
	PCIE_KACP_InitPcieMgtDevCapOffset(dev);
	if (PCIE_KACP_DetachPciePortDrv(pdev, dev) != 0) {
		PCIEMGT_ERR("[Dev(%x:%x.%x) release driver failed.]",
			    PCIEMGT_DEV_ARGS(dev));
		PCIE_KACP_PutKnlSlot(dev);
		kfree(busNum);
		vfree(dev);
		return 1;
	}
	// The event queue is set up before the driver data is, because a lookup through the driver
	// data can reach the queue as soon as the record is published.
	PCIE_KACP_InitSlotIntList(dev);
	// Has to follow the detach, since the driver core clears the driver data when it unbinds a
	// driver.
	pci_set_drvdata(pdev, dev);
	// An MSI is a memory write issued by the device, which it may send only as a bus master.
	pci_set_master(pdev);
	// Walks the links themselves and not the records, so an empty list needs no special case: tail
	// then still points at the list head.
	PCIEMGT_DEV_INFO_S **tail = &g_pciDevList;
	while (*tail != NULL) {
		tail = &(*tail)->next;
	}
	*tail = dev;
	return 0;
}

// Returns 0 both for a new record and for a function that is already managed, so repeating the
// operation does no harm. One device reference stays behind for each record.
u32 PCIE_KACP_MallocPcieDataSt(u32 bdf)
{
	struct pci_dev *pdev = PCIE_KACP_GetBdfDevLogged(bdf);
	if (pdev == NULL) {
		return 1;
	}
	mutex_lock(&g_pciDevListLock);
	if (PCIE_KACP_DevIsInListLocked(bdf) != 0) {
		mutex_unlock(&g_pciDevListLock);
		// The existing record holds a reference of its own, so the one from this lookup is
		// surplus.
		pci_dev_put(pdev);
		return 0;
	}
	u32 ret = PCIE_KACP_InitSelfDefinePcieDev(pdev, bdf);
	mutex_unlock(&g_pciDevListLock);
	if (ret != 0) {
		pci_dev_put(pdev);
	}
	return ret;
}

int PCIE_KACP_IniDev(unsigned long arg)
{
	u32 bdf = 0;
	if (PCIEMGT_GET_USR_BDF(arg, bdf,
				"[get data from usr cache failed.]") != 0) {
		return 1;
	}
	u32 ret = PCIE_KACP_MallocPcieDataSt(bdf);
	if (ret == 0) {
		PCIEMGT_INFO("[Device %x:%x.%x init data struct sucess.]",
			     PCIEMGT_BDF_ARGS(bdf));
	} else {
		PCIEMGT_ERR("[Device %x:%x.%x init data struct failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
	}
	return (int)ret;
}

PCIEMGT_DEV_INFO_S *PCIE_KACP_GetPciDevPrivate(struct pci_dev *pdev)
{
	if (!PCIEMGT_ASSERT(pdev != NULL)) {
		return NULL;
	}
	PCIEMGT_DEV_INFO_S *dev = (PCIEMGT_DEV_INFO_S *)pci_get_drvdata(pdev);
	if (dev == NULL) {
		PCIEMGT_ERR("[Dev(%x:%x.%x) private struct is NULL.]",
			    (u32)pdev->bus->number, (u32)PCI_SLOT(pdev->devfn),
			    (u32)PCI_FUNC(pdev->devfn));
	}
	return dev;
}

// The lookup's reference is dropped before returning, so the caller gets no reference to give
// back. What keeps the device alive is the one the record took when it was created.
PCIEMGT_DEV_INFO_S *PCIE_KACP_BdfToPciedev(u32 bdf)
{
	struct pci_dev *pdev = PCIE_KACP_GetBdfDev(bdf);
	if (pdev == NULL) {
		PCIEMGT_ERR("[Get  dev(%x:%x.%x) fail.]",
			    PCIEMGT_BDF_ARGS(bdf));
		return NULL;
	}
	PCIEMGT_DEV_INFO_S *dev = (PCIEMGT_DEV_INFO_S *)pci_get_drvdata(pdev);
	pci_dev_put(pdev);
	if (dev == NULL) {
		PCIEMGT_ERR("[Get device(%x:%x.%x) fail.]",
			    PCIEMGT_BDF_ARGS(bdf));
	}
	return dev;
}

// The result points into the record and is valid only as long as the record is. Null means there
// is no record, an empty string that no slot name was saved.
const char *PCIE_KACP_KnlSlotName(u32 bdf)
{
	PCIEMGT_DEV_INFO_S *dev = PCIE_KACP_BdfToPciedev(bdf);
	return dev != NULL ? dev->knlSlotName : NULL;
}

u32 PCIE_KACP_MsiSupported(struct pci_dev *pdev)
{
	u32 bus = pdev->bus->number;
	if (pdev->no_msi || pdev->current_state != PCI_D0) {
		PCIEMGT_ERR(
			"[Dev(%x:%x.%x) msi not support,msi:%d,cur state:%d,pci_d0:%d.]",
			bus, (u32)PCI_SLOT(pdev->devfn),
			(u32)PCI_FUNC(pdev->devfn), (int)pdev->no_msi,
			pdev->current_state, PCI_D0);
		return 0;
	}
	// A bridge that cannot pass MSI on blocks everything beneath it, so the flag is tested on each
	// bus from the device's own up to the root.
	for (struct pci_bus *b = pdev->bus; b != NULL; b = b->parent) {
		if ((b->bus_flags & PCI_BUS_FLAGS_NO_MSI) != 0) {
			PCIEMGT_ERR("[Dev(%x:%x.%x) flag:%d.]", bus,
				    (u32)PCI_SLOT(pdev->devfn),
				    (u32)PCI_FUNC(pdev->devfn),
				    (int)b->bus_flags);
			return 0;
		}
	}
	return 1;
}

// Call it after pci_enable_msi, which replaces pdev->irq with the MSI vector; registering earlier
// would hook the handler to the old interrupt line. The UIO structure is part of the record, so
// the record must outlive the registration.
int PCIE_KACP_RegisterUio(struct pci_dev *pdev)
{
	PCIEMGT_DEV_INFO_S *dev = (PCIEMGT_DEV_INFO_S *)pci_get_drvdata(pdev);
	dev->uioInfo.name = "rc_uio";
	dev->uioInfo.version = "0.0.1";
	dev->uioInfo.irq = (long)pdev->irq;
	dev->uioInfo.irq_flags = 0;
	dev->uioInfo.priv = dev;
	dev->uioInfo.handler = PCIE_CP_UioIrqhandler;
	return uio_register_device(&pdev->dev, &dev->uioInfo);
}

int PCIE_KACP_UnregisterUio(struct pci_dev *pdev)
{
	PCIEMGT_DEV_INFO_S *dev = (PCIEMGT_DEV_INFO_S *)pci_get_drvdata(pdev);
	uio_unregister_device(&dev->uioInfo);
	return 0;
}

u32 PCIE_KACP_EnableMsi(u32 bdf)
{
	struct pci_dev *pdev = PCIE_KACP_GetBdfDevLogged(bdf);
	if (pdev == NULL) {
		return 1;
	}
	u32 ret = 1;
	PCIEMGT_DEV_INFO_S *dev = (PCIEMGT_DEV_INFO_S *)pci_get_drvdata(pdev);
	if (dev == NULL) {
		ret = 1;
	} else if (dev->msiEnabled == 1) {
		// Already on counts as success, and the UIO device is not registered a second time.
		ret = 0;
	} else if (PCIE_KACP_MsiSupported(pdev) == 0) {
		PCIEMGT_WARN("[Dev(%x:%x.%x) don't support msi.]",
			     PCIEMGT_BDF_ARGS(bdf));
		ret = 1;
	} else {
		int err = pci_enable_msi(pdev);
		if (err != 0) {
			PCIEMGT_INFO(
				"[Failed to allocate MSI interrupt for dev(%x:%x.%x),Error:%d.]",
				PCIEMGT_BDF_ARGS(bdf), err);
			ret = 1;
		} else {
			err = PCIE_KACP_RegisterUio(pdev);
			PCIEMGT_INFO("[Dev (%x:%x.%x) register uio ret:0x%x.]",
				     PCIEMGT_BDF_ARGS(bdf), (u32)err);
			if (err != 0) {
				// Nothing delivers the interrupt without the UIO device: MSI goes off again.
				pci_disable_msi(pdev);
				// A negative kernel error survives the unsigned type: -16 is stored as 0xFFFFFFF0
				// and turns back into -16 when the operation casts it to int. The other failures
				// return a plain 1.
				ret = (u32)err;
			} else {
				dev->msiEnabled = 1;
				ret = 0;
			}
		}
	}
	pci_dev_put(pdev);
	return ret;
}

u32 PCIE_KACP_DisableMsi(u32 bdf)
{
	struct pci_dev *pdev = PCIE_KACP_GetBdfDevLogged(bdf);
	if (pdev == NULL) {
		return 1;
	}
	u32 ret;
	PCIEMGT_DEV_INFO_S *dev = (PCIEMGT_DEV_INFO_S *)pci_get_drvdata(pdev);
	if (dev == NULL) {
		ret = 1;
	} else if (dev->msiEnabled == 1) {
		(void)PCIE_KACP_UnregisterUio(pdev);
		// Unregistering the UIO device comes first because it frees the interrupt, and the kernel
		// requires a vector to be free before MSI is disabled.
		pci_disable_msi(pdev);
		dev->msiEnabled = 0;
		ret = 0;
	} else {
		PCIEMGT_WARN("[Dev (%x:%x.%x) MSI interupt is not enabled.]",
			     PCIEMGT_BDF_ARGS(bdf));
		ret = 0;
	}
	pci_dev_put(pdev);
	return ret;
}

/* 0x13 and 0x14: fetch the BDF word, switch MSI, log a failure. */
static int PCIE_KACP_MsiIoctl(unsigned long arg, bool enable)
{
	u32 bdf = 0;
	if (PCIEMGT_GET_USR_BDF(arg, bdf,
				"[get data from usr cache failed.]") != 0) {
		return 1;
	}
	u32 ret = enable ? PCIE_KACP_EnableMsi(bdf) : PCIE_KACP_DisableMsi(bdf);
	if (ret != 0 && enable) {
		PCIEMGT_ERR("[Device %x:%x.%x register msi failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
	} else if (ret != 0) {
		PCIEMGT_ERR("[Device %x:%x.%x free msi failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
	}
	return (int)ret;
}

int PCIE_KACP_IoctlEnableMsi(unsigned long arg)
{
	return PCIE_KACP_MsiIoctl(arg, true);
}

int PCIE_KACP_IoctlDisableMsi(unsigned long arg)
{
	return PCIE_KACP_MsiIoctl(arg, false);
}

// Pops the head until the list is empty. Within a record the order matters: the interrupt goes
// first, then the files, then the driver data and the device reference, and the memory last.
void PCIE_KACP_FreeDevSrc(void)
{
	mutex_lock(&g_pciDevListLock);
	while (g_pciDevList != NULL) {
		PCIEMGT_DEV_INFO_S *dev = g_pciDevList;
		PCIEMGT_INFO("[Free dev(%x:%x.%x) pci data struct.]",
			     PCIEMGT_DEV_ARGS(dev));
		g_pciDevList = dev->next;
		struct pci_dev *pdev = dev->pciDev;
		if (pdev == NULL) {
			PCIEMGT_WARN("[Dev(%x:%x.%x) can't find pci dev.]",
				     PCIEMGT_DEV_ARGS(dev));
		} else {
			// Addressed by the record's own function, whatever its domain.
			if (dev->msiEnabled == 1) {
				(void)PCIE_KACP_UnregisterUio(pdev);
				pci_disable_msi(pdev);
				dev->msiEnabled = 0;
			}
			PCIE_KACP_DestroySlotFile(dev->slotObj);
			dev->slotObj = NULL;
			if (PCIE_KACP_RemoveIoExpandAlarmFile(dev) != 0) {
				PCIEMGT_ERR(
					"[Dev(%x:%x.%x) remove pcie card alarm file failed.]",
					PCIEMGT_DEV_ARGS(dev));
			}
			// Cleared while the device reference is still held, so that no lookup finds the record
			// once it is freed.
			pci_set_drvdata(pdev, NULL);
			pci_dev_put(pdev);
		}
		// The queue head and its lock sit inside the record, so the events have to go before vfree
		// takes the record away.
		PCIE_KACP_FreeSlotIntList(dev);
		kfree(dev->busNum);
		vfree(dev);
	}
	(void)PCIE_KACP_RemoveBoardAlarmFile();
	mutex_unlock(&g_pciDevListLock);
}
