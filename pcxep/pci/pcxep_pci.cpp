// The DMA function's PCI driver. Probe enables the function and creates the devices, logging any
// step that fails and going on; remove undoes what probe did.
#include <linux/errno.h>
#include <linux/module.h>
#include <linux/pci.h>

#include "pcxep_cdev.h"
#include "pcxep_log.h"
#include "pcxep_pci.h"

// Expands to three arguments for a "%x:%x.%x" format and evaluates pdev three times, so pass a
// plain variable.
#define PCXEP_BDF_ARGS(pdev) \
	(pdev)->bus->number, PCI_SLOT((pdev)->devfn), PCI_FUNC((pdev)->devfn)

/* The SoC's DMA function. */
#define PCXEP_VENDOR_ID 0x7a1c
#define PCXEP_DMA_DEVICE_ID 0x5e0d

// The empty entry ends the list for the PCI core.
static const struct pci_device_id g_zq9xDmaDevId[] = {
	{ PCI_DEVICE(PCXEP_VENDOR_ID, PCXEP_DMA_DEVICE_ID) },
	{},
};

/* The devices are module-wide: the first function probed creates them, and only its removal
 * removes them. Remove disables the function only when probe was the one that enabled it. */
static struct pci_dev *g_devOwner;
static bool g_enabledByProbe;
// Set only after a successful registration, so that the exit path does not unregister an unknown
// driver.
static bool g_driverRegistered;

int PCXEP_KNL_PciEnable(struct pci_dev *pdev)
{
	if (pci_is_enabled(pdev)) {
		PCXEP_LOG(PCXEP_EVT_PCI, PCXEP_INFO,
			  "Dma device (%x:%x.%x) has been enabled already.",
			  PCXEP_BDF_ARGS(pdev));
		return 0;
	}
	int ret = pci_enable_device(pdev);
	if (ret != 0) {
		PCXEP_LOG(PCXEP_EVT_PCI, PCXEP_ERR,
			  "Dma device (%x:%x.%x) enable failed, ret is %d.",
			  PCXEP_BDF_ARGS(pdev), ret);
		return -1;
	}
	// The function can start DMA transfers of its own only with bus mastering on.
	pci_set_master(pdev);
	g_enabledByProbe = true;
	return 0;
}

// Clearing the flag makes a second call harmless.
void PCXEP_KNL_PciDisable(struct pci_dev *pdev)
{
	if (g_enabledByProbe) {
		pci_disable_device(pdev);
		g_enabledByProbe = false;
	}
}

static int PCXEP_KNL_Zq9xDmaProbe(struct pci_dev *pdev,
				  const struct pci_device_id *id)
{
	(void)id;
	PCXEP_LOG(PCXEP_EVT_PCI, PCXEP_INFO,
		  "Dma device (%x:%x.%x) probe begin.", PCXEP_BDF_ARGS(pdev));
	// A further matching function is still bound, since 0 is returned, but it gets no devices and
	// is not enabled here.
	if (g_devOwner != NULL) {
		PCXEP_LOG(PCXEP_EVT_PCI, PCXEP_INFO,
			  "Dma device (%x:%x.%x) probe end.",
			  PCXEP_BDF_ARGS(pdev));
		return 0;
	}
	// Claimed before the steps below, so that the removal cleans up even when some of them failed.
	g_devOwner = pdev;
	if (PCXEP_KNL_PciEnable(pdev) != 0) {
		PCXEP_LOG(PCXEP_EVT_PCI, PCXEP_ERR,
			  "Dma device (%x:%x.%x) enable pci failed.",
			  PCXEP_BDF_ARGS(pdev));
	}
	if (PCXEP_KNL_Zq9xCdevInit() != 0) {
		PCXEP_LOG(PCXEP_EVT_PCI, PCXEP_ERR,
			  "Dma device (%x:%x.%x) init cdev failed.",
			  PCXEP_BDF_ARGS(pdev));
	}
	if (PCXEP_KNL_MutexCdevInit() != 0) {
		PCXEP_LOG(PCXEP_EVT_PCI, PCXEP_ERR,
			  "Dma device (%x:%x.%x) init mutex cdev failed.",
			  PCXEP_BDF_ARGS(pdev));
	}
	PCXEP_LOG(PCXEP_EVT_PCI, PCXEP_INFO, "Dma device (%x:%x.%x) probe end.",
		  PCXEP_BDF_ARGS(pdev));
	// Success is reported whatever failed above: an error would leave the function unbound, and
	// remove would never be called to undo the steps that worked.
	return 0;
}

static void PCXEP_KNL_Zq9xDmaRemove(struct pci_dev *pdev)
{
	PCXEP_LOG(PCXEP_EVT_PCI, PCXEP_INFO,
		  "Dma device (%x:%x.%x) remove begin.", PCXEP_BDF_ARGS(pdev));
	// The removal of a function that does not own the devices leaves them alone.
	if (pdev == g_devOwner) {
		// The nodes go before the function is disabled, in the reverse of probe's order. Both
		// exits rely on their own records of what was created, so a partly failed probe needs no
		// special case.
		PCXEP_KNL_MutexCdevExit();
		PCXEP_KNL_Zq9xCdevExit();
		PCXEP_KNL_PciDisable(pdev);
		// Lets a function probed later become the owner and create the devices again.
		g_devOwner = NULL;
	}
	PCXEP_LOG(PCXEP_EVT_PCI, PCXEP_INFO,
		  "Dma device (%x:%x.%x) remove end.", PCXEP_BDF_ARGS(pdev));
}

static struct pci_driver g_zq9xDmaDriver = {
	.name = "pcxep",
	.id_table = g_zq9xDmaDevId,
	.probe = PCXEP_KNL_Zq9xDmaProbe,
	.remove = PCXEP_KNL_Zq9xDmaRemove,
};

int PCXEP_KNL_Zq9xPciInit(void)
{
	int ret = pci_register_driver(&g_zq9xDmaDriver);
	if (ret != 0) {
		return ret;
	}
	g_driverRegistered = true;
	return 0;
}

void PCXEP_KNL_Zq9xPciExit(void)
{
	if (g_driverRegistered) {
		// Unregistering calls remove for each function still bound, so the devices are gone before
		// the module's code is.
		pci_unregister_driver(&g_zq9xDmaDriver);
		g_driverRegistered = false;
	}
}
