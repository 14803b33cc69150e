// Operations on managed functions not built yet (slots): those answer 1.
#include <linux/pci.h>

#include "pcie_kacp_devices.h"
#include "pciemgt_ioctl_types.h"
#include "pciemgt_log.h"

/* Operations on managed functions answer 1 until functions can be taken under management. */
#define PCIE_KACP_NOT_MANAGED(name) \
    int name(unsigned long arg)     \
    {                               \
        (void)arg;                  \
        return 1;                   \
    }

PCIE_KACP_NOT_MANAGED(PCIE_KACP_CrtSlotsFile)
PCIE_KACP_NOT_MANAGED(PCIE_KACP_GetSlotInt)
PCIE_KACP_NOT_MANAGED(PCIE_KACP_DelSlotInt)
