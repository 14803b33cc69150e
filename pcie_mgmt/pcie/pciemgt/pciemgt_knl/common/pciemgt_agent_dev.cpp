// The pcxagent character device: registration, the operation table and its dispatch.
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/module.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#include "pciemgt_agent.h"
#include "pciemgt_log.h"

// Publishes one character device and routes its ioctl calls through a table of command and handler
// pairs supplied by the caller. PCIEMGT_RegIoctlFun stores the table and then creates the device;
// PCIEMGT_UnRegIoctlFun removes the device and then clears the table. PCIEMGT_AgentIoctl searches
// the stored rows on each call.
static dev_t g_iAgentDevno;
static struct cdev g_stAgentcdev;
static struct device_class *g_stAgentclass;
static PCIEMGT_KNL_IOCTL_ARRAY_S g_knlAgentIoctlArray;

static const struct file_operations g_agentFops = {
	.owner = THIS_MODULE,
	.read = PCIEMGT_KNL_ConfigRead,
	.write = PCIEMGT_KNL_ConfigWrite,
	.unlocked_ioctl = PCIEMGT_AgentIoctl,
	.mmap = PCIE_KACP_Mmap,
};

static int PCIEMGT_KAGENT_RegIoctl(void)
{
	if (alloc_chrdev_region(&g_iAgentDevno, 0, 1, "pcxagent") != 0) {
		PCIEMGT_ERR("[Alloc chrdev failed.]");
		return 1;
	}
	memset(&g_stAgentcdev, 0, sizeof(g_stAgentcdev));
	cdev_init(&g_stAgentcdev, &g_agentFops);
	g_stAgentcdev.owner = THIS_MODULE;
	if (cdev_add(&g_stAgentcdev, g_iAgentDevno, 1) != 0) {
		goto err_region;
	}
	g_stAgentclass = class_create(THIS_MODULE, "pcxagent");
	if (IS_ERR_OR_NULL(g_stAgentclass)) {
		goto err_cdev;
	}
	if (IS_ERR_OR_NULL(device_create(g_stAgentclass, NULL, g_iAgentDevno,
					 NULL, "pcxagent"))) {
		PCIEMGT_ERR("[Dev create failed.]");
		goto err_class;
	}
	return 0;
err_class:
	class_destroy(g_stAgentclass);
err_cdev:
	// class_create may have left an error value here, which the plain null test in
	// PCIEMGT_KAGENT_UnregIoctl would take for a live class.
	g_stAgentclass = NULL;
	cdev_del(&g_stAgentcdev);
err_region:
	unregister_chrdev_region(g_iAgentDevno, 1);
	return 1;
}

static void PCIEMGT_KAGENT_UnregIoctl(void)
{
	// A null class means that nothing is registered, so a repeated call or one after a failed
	// registration does nothing.
	if (g_stAgentclass == NULL) {
		return;
	}
	device_destroy(g_stAgentclass, g_iAgentDevno);
	class_destroy(g_stAgentclass);
	g_stAgentclass = NULL;
	cdev_del(&g_stAgentcdev);
	unregister_chrdev_region(g_iAgentDevno, 1);
}

int PCIEMGT_RegIoctlFun(const PCIEMGT_KNL_IOCTL_S *fun, u32 count)
{
	if (!PCIEMGT_ASSERT(fun != NULL)) {
		return 1;
	}
	/* The table is in place before the node appears: a user who opens it at once is served. */
	g_knlAgentIoctlArray.rows = fun;
	g_knlAgentIoctlArray.count = count;
	int ret = PCIEMGT_KAGENT_RegIoctl();
	if (ret != 0) {
		g_knlAgentIoctlArray.count = 0;
		g_knlAgentIoctlArray.rows = NULL;
		PCIEMGT_WARN("[Ioctl reg fail.]");
		return ret;
	}
	return 0;
}

void PCIEMGT_UnRegIoctlFun(void)
{
	PCIEMGT_KAGENT_UnregIoctl();
	g_knlAgentIoctlArray.count = 0;
	g_knlAgentIoctlArray.rows = NULL;
}

long PCIEMGT_AgentIoctl(struct file *file, unsigned int cmd, unsigned long arg)
{
	(void)file;
	if (g_knlAgentIoctlArray.count == 0) {
		return 1;
	}
	// The first row with a matching command decides, so a later duplicate is never reached, even
	// if the first has a null handler. An unknown command returns 1, and otherwise the handler's
	// own result goes back to the caller.
	for (u32 i = 0; i < g_knlAgentIoctlArray.count; ++i) {
		const PCIEMGT_KNL_IOCTL_S *row = &g_knlAgentIoctlArray.rows[i];
		if (row->ioctlCmd != cmd) {
			continue;
		}
		if (row->handler == NULL) {
			PCIEMGT_DBG("[This operation(%u) function is NULL.]",
				    cmd);
			return 1;
		}
		return row->handler(arg);
	}
	return 1;
}
