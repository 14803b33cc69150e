// The brdagent device: its one ioctl, the command record and the limit on failure lines.
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/module.h>
#include <linux/uaccess.h>
#include <linux/vmalloc.h>

#include "brdagent_log.h"
#include "brdagent_types.h"
#include "safemem.h"

// Counted in jiffies, so the real time depends on HZ: one hour at 1000, four hours at 250.
#define BSP_FAIL_LOG_WINDOW 3600000UL
#define BSP_FAIL_LOG_BUDGET 5

// BSP_IOCTL_Distribut looks at row 0 alone; a second row would need a search there.
static const BSP_KNL_IOCTL_S g_IoctlArray[] = {
	{ BSP_IOCTL_COMCMD, BSP_IOCTL_ComCmd },
};

static dev_t g_bspDevno;
static struct cdev g_bspCdev;
static struct device_class *g_bspClass;
// Set once every registration step has succeeded, so unregistering after a failed or missing
// registration does nothing.
static bool g_bspRegistered;

/* "Handle cmd failed." limit: shared by all callers, updated without a lock. */
static unsigned long g_failLogLast;
static atomic_t g_failLogBudget;

const char *BSP_GetTraceLevelString(u32 level)
{
	static const char *const names[] = { "USRBSP_CRIT", "USRBSP_ERR",
					     "USRBSP_WARN", "USRBSP_INFO",
					     "USRBSP_DBG" };
	// The names are indexed by level, so their order must follow the level values. A level above
	// USRBSP_DBG gets the critical name.
	return level <= USRBSP_DBG ? names[level] : names[USRBSP_CRIT];
}

static bool BSP_FailLogAllowed(void)
{
	unsigned long now = jiffies;
	// The window runs from the last line let through, and time_after copes with jiffies wrapping.
	// The line that refills the budget is not charged to it, so a burst can reach six lines: that
	// one and five more. Refused calls leave the time alone, so steady failures still get a new
	// burst later.
	if (time_after(now, READ_ONCE(g_failLogLast) + BSP_FAIL_LOG_WINDOW)) {
		atomic_set(&g_failLogBudget, BSP_FAIL_LOG_BUDGET);
	} else if (atomic_read(&g_failLogBudget) > 0) {
		atomic_dec(&g_failLogBudget);
	} else {
		return false;
	}
	WRITE_ONCE(g_failLogLast, now);
	return true;
}

// Runs one command on a kernel copy of the caller's record and copies the whole record back on
// success only. Each path out frees the copy.
int BSP_IOCTL_ComCmd(unsigned long arg)
{
	BSP_IOC_COM_CMD_S *rec = (BSP_IOC_COM_CMD_S *)vmalloc(sizeof(*rec));
	if (rec == NULL) {
		BSP_LOG(USRBSP_ERR, "Alloc mem fail for com cmd.");
		return -1;
	}
	(void)memset_s(rec, sizeof(*rec), 0, sizeof(*rec));
	// The handlers parse some words twice, so they need a copy that user space can't change in
	// between.
	if (copy_from_user(rec, (const void __user *)arg, sizeof(*rec)) != 0) {
		vfree(rec);
		return -1;
	}
	// The answer is written into the same record the words are read from, with 4095 bytes of room.
	if (BSP_DbgCmdExec(rec->argNum, rec, rec->data, BSP_DATA_LEN - 1) ==
	    0) {
		int ret = copy_to_user((void __user *)arg, rec, sizeof(*rec)) !=
					  0 ?
				  -1 :
				  0;
		vfree(rec);
		return ret;
	}
	vfree(rec);
	if (BSP_FailLogAllowed()) {
		BSP_LOG(USRBSP_ERR, "Handle cmd failed.");
	}
	return -1;
}

// Takes the command number apart and checks magic, direction and number in turn. For 0xD0CC42AA
// these are 0x42 ('B'), 3 (read and write) and 0xAA (170).
long BSP_IOCTL_Distribut(unsigned int cmd, unsigned long arg)
{
	if (_IOC_TYPE(cmd) != BSP_IOCTL_MAGIC) {
		BSP_LOG_EVT(BSP_EVT_DEFAULT, USRBSP_ERR,
			    "Invalid cmd magic 0x%x", _IOC_TYPE(cmd));
		return -1;
	}
	if (_IOC_DIR(cmd) != (_IOC_READ | _IOC_WRITE)) {
		BSP_LOG_EVT(BSP_EVT_REG_FAIL, USRBSP_ERR,
			    "Invalid cmd inout 0x%x", _IOC_DIR(cmd));
		return -1;
	}
	const BSP_KNL_IOCTL_S *row = &g_IoctlArray[0];
	if (_IOC_NR(cmd) != row->ioctlCmd) {
		BSP_LOG_EVT(BSP_EVT_NR, USRBSP_WARN, "Invalid cmd nr 0x%x",
			    _IOC_NR(cmd));
		return -1;
	}
	if (row->handler == NULL) {
		BSP_LOG_EVT(BSP_EVT_FUN, USRBSP_ERR, "Invalid cmd fun 0x%x",
			    _IOC_NR(cmd));
		return -1;
	}
	return row->handler(arg);
}

static long BSP_Ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
	(void)file;
	return BSP_IOCTL_Distribut(cmd, arg);
}

static const struct file_operations g_bspFops = {
	.owner = THIS_MODULE,
	.unlocked_ioctl = BSP_Ioctl,
};

// Sets up the device number, the cdev, the class and the device node, in that order, since each
// step uses an earlier one.
int BSP_RegisterIoctl(void)
{
	if (alloc_chrdev_region(&g_bspDevno, 0, 1, "brdagent") != 0) {
		BSP_LOG(USRBSP_ERR, "Alloc chrdev failed.");
		return -1;
	}
	(void)memset_s(&g_bspCdev, sizeof(g_bspCdev), 0, sizeof(g_bspCdev));
	cdev_init(&g_bspCdev, &g_bspFops);
	g_bspCdev.owner = THIS_MODULE;
	// The device can be opened as soon as this succeeds, so the file operations have to be in
	// place already.
	if (cdev_add(&g_bspCdev, g_bspDevno, 1) != 0) {
		goto err_region;
	}
	g_bspClass = class_create(THIS_MODULE, "brdagent");
	if (IS_ERR_OR_NULL(g_bspClass)) {
		BSP_LOG(USRBSP_ERR, "Creat class brdagent failed.");
		goto err_cdev;
	}
	if (IS_ERR_OR_NULL(device_create(g_bspClass, NULL, g_bspDevno, NULL,
					 "brdagent"))) {
		BSP_LOG(USRBSP_ERR, "Dev create failed.");
		goto err_class;
	}
	g_bspRegistered = true;
	BSP_LOG_EVT(BSP_EVT_FUN, USRBSP_INFO, "Register ioctl successed.");
	return 0;
// The labels fall through, undoing the finished steps in reverse. A device_create failure enters
// at the top, a cdev_add failure only gives back the device number.
err_class:
	class_destroy(g_bspClass);
err_cdev:
	g_bspClass = NULL;
	cdev_del(&g_bspCdev);
err_region:
	unregister_chrdev_region(g_bspDevno, 1);
	return -1;
}

void BSP_UnRegisterIoctl(void)
{
	if (!g_bspRegistered) {
		return;
	}
	// Takes things down in the reverse of the order they were set up; the node needs both the
	// class and the device number.
	device_destroy(g_bspClass, g_bspDevno);
	class_destroy(g_bspClass);
	g_bspClass = NULL;
	cdev_del(&g_bspCdev);
	unregister_chrdev_region(g_bspDevno, 1);
	g_bspRegistered = false;
}
