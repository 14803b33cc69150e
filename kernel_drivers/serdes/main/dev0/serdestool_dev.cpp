/* Registration, removal and the plain file operations of the tool character device. */
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/module.h>

#include "serdestool_dev.h"

// Creates and removes the tool's character device and supplies its file operations; commands
// travel through serdes_ioctl, while read and write here only log the request. The class pointer
// doubles as the record of ownership: it stays set only after a full registration, and
// unregister_tool_dev returns at once without it.
static dev_t g_dev_id;
static struct device_class *g_serdestool_class;
static struct cdev g_serdestool_cdev;

static const struct file_operations fifo_operations = {
	.owner = THIS_MODULE,
	.read = serdestool_kread,
	.write = serdestool_kwrite,
	.unlocked_ioctl = serdes_ioctl,
	.open = serdestool_kopen,
};

int if_serdestool_exist(void)
{
	// Opening the path is the whole test, so a node that exists but cannot be opened counts as
	// absent.
	struct file *filp = filp_open(SERDESTOOL_DEV_PATH, O_RDONLY, 0);

	if (IS_ERR_OR_NULL(filp)) {
		return 0;
	}
	(void)filp_close(filp, NULL);
	return 1;
}

int register_tool_dev(void)
{
	struct device *dev;
	int ret;

	if (if_serdestool_exist() != 0) {
		osal_printf("%s: %d serdestool exists! \n", __func__, __LINE__);
		// The class pointer is still null on this path, so a later unregister_tool_dev leaves the
		// existing node alone.
		return 0;
	}
	ret = alloc_chrdev_region(&g_dev_id, 0, 1, SERDESTOOL_DEV_NAME);
	if (ret != 0) {
		osal_printf("%s: %d alloc_chrdev_region fail(0x%x)! \n",
			    __func__, __LINE__, ret);
		return ret;
	}
	/* No devnode callback: the node keeps the owner root and mode 0600, since it reaches registers
     * and firmware. */
	g_serdestool_class = class_create(THIS_MODULE, SERDESTOOL_CLASS_NAME);
	if (IS_ERR_OR_NULL(g_serdestool_class)) {
		osal_printf("%s: %d class create fail! \n", __func__, __LINE__);
		ret = -EFAULT;
		goto err_region;
	}
	cdev_init(&g_serdestool_cdev, &fifo_operations);
	g_serdestool_cdev.owner = THIS_MODULE;
	ret = cdev_add(&g_serdestool_cdev, g_dev_id, 1);
	if (ret != 0) {
		osal_printf("%s: %d cdev_add fail(0x%x)! \n", __func__,
			    __LINE__, ret);
		goto err_class;
	}
	dev = device_create(g_serdestool_class, NULL, g_dev_id, NULL,
			    SERDESTOOL_DEV_NAME);
	if (IS_ERR_OR_NULL(dev)) {
		osal_printf("%s: %d device_create fail!\n", __func__, __LINE__);
		ret = 0; /* the module loads without a tool device */
		goto err_cdev;
	}
	osal_printf("%s: %d Register serdestool_dev to system, ok!\n", __func__,
		    __LINE__);
	return 0;

err_cdev:
	cdev_del(&g_serdestool_cdev);
err_class:
	class_destroy(g_serdestool_class);
err_region:
	// Clearing the pointer also drops an error value left by class_create, and it lets the caller
	// run unregister_tool_dev after a failed registration without releasing anything twice.
	g_serdestool_class = NULL;
	unregister_chrdev_region(g_dev_id, 1);
	return ret;
}

void unregister_tool_dev(const char *func, int line)
{
	if (IS_ERR_OR_NULL(g_serdestool_class)) {
		return;
	}
	// The cdev goes first so that no new open can reach it. The device must go before the class it
	// belongs to, and the number is released last because both were using it.
	cdev_del(&g_serdestool_cdev);
	device_destroy(g_serdestool_class, g_dev_id);
	class_destroy(g_serdestool_class);
	g_serdestool_class = NULL;
	unregister_chrdev_region(g_dev_id, 1);
	osal_printf("%s: %d unregister g_serdestool_cdev ok!\n", func, line);
}

int serdestool_kopen(struct inode *inode, struct file *file)
{
	(void)inode;
	(void)file;
	return 0;
}

ssize_t serdestool_kread(struct file *file, char __user *buf, size_t size,
			 loff_t *ppos)
{
	(void)file;
	(void)buf;
	osal_printf("morvat_k_read read *ppos:%lld size=%d\n", (long long)*ppos,
		    (int)size);
	// Zero means end of file to the reader; buf is left untouched.
	return 0;
}

ssize_t serdestool_kwrite(struct file *file, const char __user *buf,
			  size_t size, loff_t *ppos)
{
	(void)file;
	(void)buf;
	osal_printf("morvat_k_write read *ppos:%lld size=%d \n",
		    (long long)*ppos, (int)size);
	return 0;
}
