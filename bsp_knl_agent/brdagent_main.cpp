// brdagent module entry: the device is registered at load; a failure is logged and the module stays.
#include <linux/module.h>

#include "brdagent_log.h"
#include "brdagent_types.h"

#define BRDAGENT_VERSION "001F"

static int __init BRDAGENT_Init(void)
{
	BSP_LOG(USRBSP_INFO, "Brd agent version is : %s.", BRDAGENT_VERSION);
	if (BSP_RegisterIoctl() != 0) {
		BSP_LOG_EVT(BSP_EVT_REG_FAIL, USRBSP_ERR,
			    "Register ioctl failed.");
	}
	return 0;
}

static void __exit BRDAGENT_Exit(void)
{
	BSP_UnRegisterIoctl();
	BSP_LOG(USRBSP_INFO, "Unregister ukapi interface finished.");
}

module_init(BRDAGENT_Init);
module_exit(BRDAGENT_Exit);
MODULE_LICENSE("GPL");
