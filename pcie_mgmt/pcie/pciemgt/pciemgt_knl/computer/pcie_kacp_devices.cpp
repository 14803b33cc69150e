// Operations on managed functions not built yet (alarm
// files): those answer 1; and the extern-API semaphore.
#include <linux/pci.h>
#include <linux/semaphore.h>

#include "pcie_kacp_devices.h"
#include "pciemgt_ioctl_types.h"
#include "pciemgt_log.h"

struct semaphore g_pcieExternApiIntupSema;

void PCIE_KACP_InitExternApi(void) { sema_init(&g_pcieExternApiIntupSema, 0); }

/* Operations on managed functions answer 1 until functions can be taken under management. */
#define PCIE_KACP_NOT_MANAGED(name) \
    int name(unsigned long arg)     \
    {                               \
        (void)arg;                  \
        return 1;                   \
    }

PCIE_KACP_NOT_MANAGED(PCIE_KACP_CreateSysFile)

void PCIE_KNL_CreatChiperrSysFile(void) {}
void PCIE_KNL_CreatExternHandleSysFile(void) {}
void PCIE_KNL_DestroyChiperrSysFile(void) {}
void PCIE_KNL_DestroyExternHandleSysFile(void) {}
