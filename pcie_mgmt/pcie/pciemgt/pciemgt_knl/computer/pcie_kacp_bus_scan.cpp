// Rescan (0x10) and removal (0x11) of the functions below a bridge, under the PCI core's
// rescan-and-remove lock. The bridge need not be managed.
#include <linux/pci.h>
#include <linux/uaccess.h>

#include "pcie_kacp_devices.h"
#include "pciemgt_agent.h"
#include "pciemgt_ioctl_types.h"
#include "pciemgt_log.h"

/* The bridge at the word with a reference, or null (logged): absent, or without a secondary bus. */
static struct pci_dev *PCIE_KACP_GetBridge(unsigned long arg, u32 *bdf)
{
	if (PCIEMGT_GET_USR_BDF(arg, *bdf,
				"[get data from usr cache failed.]") != 0) {
		return NULL;
	}
	struct pci_dev *pdev = pci_get_domain_bus_and_slot(
		(int)PCIEMGT_BDF_DOMAIN(*bdf), PCIEMGT_BDF_BUS(*bdf),
		PCIEMGT_BDF_DEVFN(*bdf));
	if (pdev == NULL) {
		PCIEMGT_ERR("[Get device (%x) failed.]", *bdf);
		return NULL;
	}
	if (pdev->subordinate == NULL) {
		// Nothing below a function without a secondary bus to scan or remove.
		PCIEMGT_ERR("[Dev (%x:%x.%x) has no sub bus.]",
			    PCIEMGT_BDF_ARGS(*bdf));
		pci_dev_put(pdev);
		return NULL;
	}
	return pdev;
}

int PCIE_KACP_ScanDev(unsigned long arg)
{
	u32 bdf = 0;
	struct pci_dev *pdev = PCIE_KACP_GetBridge(arg, &bdf);
	if (pdev == NULL) {
		return 1;
	}
	pci_lock_rescan_remove();
	PCIEMGT_INFO("[Probe dev (%x:%x.%x) sub bus kernel driver begin.]",
		     PCIEMGT_BDF_ARGS(bdf));
	(void)pci_rescan_bus(pdev->subordinate);
	PCIEMGT_INFO("[Probe dev (%x:%x.%x) sub bus kernel driver end.]",
		     PCIEMGT_BDF_ARGS(bdf));
	pci_unlock_rescan_remove();
	pci_dev_put(pdev);
	return 0;
}

int PCIE_KACP_RemoveDev(unsigned long arg)
{
	u32 bdf = 0;
	struct pci_dev *pdev = PCIE_KACP_GetBridge(arg, &bdf);
	if (pdev == NULL) {
		return 1;
	}
	struct pci_bus *sub = pdev->subordinate;
	pci_lock_rescan_remove();
	for (u32 devfn = 0; devfn < 256; ++devfn) {
		struct pci_dev *child = pci_get_slot(sub, devfn);
		if (child == NULL) {
			continue;
		}
		PCIEMGT_INFO(
			"[Remove dev (%x:%x.%x) sub dev(%x:%x.%x)out of the system begin.]",
			PCIEMGT_BDF_ARGS(bdf), (u32)sub->number,
			(u32)PCI_SLOT(devfn), (u32)PCI_FUNC(devfn));
		pci_stop_and_remove_bus_device(child);
		pci_dev_put(child);
		PCIEMGT_INFO(
			"[Remove dev (%x:%x.%x) sub dev (%x:%x.%x)out of the system end.]",
			PCIEMGT_BDF_ARGS(bdf), (u32)sub->number,
			(u32)PCI_SLOT(devfn), (u32)PCI_FUNC(devfn));
	}
	pci_unlock_rescan_remove();
	pci_dev_put(pdev);
	return 0;
}
