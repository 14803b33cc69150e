// Managed devices: the list, its lookups and the operations that act on managed functions. Taking
// functions under management, their interrupts, slots and alarm files are not built yet: those
// operations answer 1 and the list stays empty.
#include <linux/mutex.h>
#include <linux/pci.h>
#include <linux/semaphore.h>

#include "pcie_kacp_devices.h"
#include "pciemgt_ioctl_types.h"
#include "pciemgt_log.h"

struct semaphore g_pcieExternApiIntupSema;
static struct mutex g_pciDevListLock;

void PCIE_KACP_InitDevList(void) { mutex_init(&g_pciDevListLock); }

void PCIE_KACP_FreeDevSrc(void)
{
    mutex_lock(&g_pciDevListLock);
    mutex_unlock(&g_pciDevListLock);
}

void PCIE_KACP_InitExternApi(void) { sema_init(&g_pcieExternApiIntupSema, 0); }

const char *PCIE_KACP_KnlSlotName(u32 bdf)
{
    struct pci_dev *pdev =
        pci_get_domain_bus_and_slot((int)PCIEMGT_BDF_DOMAIN(bdf), PCIEMGT_BDF_BUS(bdf), PCIEMGT_BDF_DEVFN(bdf));
    if (pdev == NULL) {
        PCIEMGT_ERR("[Get  dev(%x:%x.%x) fail.]", PCIEMGT_BDF_ARGS(bdf));
        return NULL;
    }
    pci_dev_put(pdev);
    // No function is under management yet, so none has a record.
    PCIEMGT_ERR("[Get device(%x:%x.%x) fail.]", PCIEMGT_BDF_ARGS(bdf));
    return NULL;
}

/* Operations on managed functions answer 1 until functions can be taken under management. */
#define PCIE_KACP_NOT_MANAGED(name) \
    int name(unsigned long arg)     \
    {                               \
        (void)arg;                  \
        return 1;                   \
    }

PCIE_KACP_NOT_MANAGED(PCIE_KACP_IoctlEnableMsi)
PCIE_KACP_NOT_MANAGED(PCIE_KACP_IoctlDisableMsi)
PCIE_KACP_NOT_MANAGED(PCIE_KACP_IniDev)
PCIE_KACP_NOT_MANAGED(PCIE_KACP_ScanDev)
PCIE_KACP_NOT_MANAGED(PCIE_KACP_RemoveDev)
PCIE_KACP_NOT_MANAGED(PCIE_KACP_CreateSysFile)
PCIE_KACP_NOT_MANAGED(PCIE_KACP_CrtSlotsFile)
PCIE_KACP_NOT_MANAGED(PCIE_KACP_GetSlotInt)
PCIE_KACP_NOT_MANAGED(PCIE_KACP_DelSlotInt)

void PCIE_KNL_CreatChiperrSysFile(void) {}
void PCIE_KNL_CreatExternHandleSysFile(void) {}
void PCIE_KNL_DestroyChiperrSysFile(void) {}
void PCIE_KNL_DestroyExternHandleSysFile(void) {}
