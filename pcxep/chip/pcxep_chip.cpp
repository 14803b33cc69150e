// pcxep module entry: registers the DMA function's driver; a failure is logged and the module stays.
#include <linux/module.h>

#include "pcxep_log.h"
#include "pcxep_pci.h"

#define PCXEP_KNL_VERSION "PCXEP_KNL_CMP 0.000B"

static int PCXEP_KNL_Zq9xChipInit(void)
{
	return PCXEP_KNL_Zq9xPciInit();
}
static void PCXEP_KNL_Zq9xChipExit(void)
{
	PCXEP_KNL_Zq9xPciExit();
}

// Reduces any error of the driver registration to -1 after logging it.
static int PCXEP_KNL_ChipInit(void)
{
	if (PCXEP_KNL_Zq9xChipInit() != 0) {
		PCXEP_LOG(PCXEP_EVT_MODULE, PCXEP_ERR,
			  "Zq9x chip init failed.");
		return -1;
	}
	return 0;
}

static void PCXEP_KNL_ChipExit(void)
{
	PCXEP_KNL_Zq9xChipExit();
}

// Returns 0 even when the chip init failed, so PCXEP_KNL_Exit also runs in that case;
// PCXEP_KNL_Zq9xPciExit then skips a driver that was not registered.
static int __init PCXEP_KNL_Init(void)
{
	PCXEP_LOG(PCXEP_EVT_MODULE, PCXEP_INFO, "PCX EP knl version is %s.",
		  PCXEP_KNL_VERSION);
	(void)PCXEP_KNL_ChipInit();
	return 0;
}

static void __exit PCXEP_KNL_Exit(void)
{
	PCXEP_LOG(PCXEP_EVT_MODULE, PCXEP_INFO,
		  "PCX EP knl exit, version is %s.", PCXEP_KNL_VERSION);
	PCXEP_KNL_ChipExit();
}

module_init(PCXEP_KNL_Init);
module_exit(PCXEP_KNL_Exit);
// The kernel gives GPL-only symbols such as device_create just to modules with a compatible
// license.
MODULE_LICENSE("GPL");
