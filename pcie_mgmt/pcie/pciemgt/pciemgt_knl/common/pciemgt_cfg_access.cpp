// Configuration-space access through read and write calls on the device: one 24-byte record each.
#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/pci.h>
#include <linux/uaccess.h>

#include "pciemgt_agent.h"
#include "pciemgt_ioctl_types.h"
#include "pciemgt_log.h"
#include "safemem.h"

/* Copies the caller's record and looks its function up in domain 0 (with a reference): the
 * function, or null (the copy failure logged; a missing function is not). */
static struct pci_dev *PCIEMGT_KNL_GetCfgDev(PCIEMGT_CFG_RW_S *devCfg,
					     const char __user *buf)
{
	if (copy_from_user(devCfg, buf, sizeof(*devCfg)) != 0) {
		(void)memset_s(devCfg, sizeof(*devCfg), 0, sizeof(*devCfg));
		PCIEMGT_ERR("[Copy data from user failed.]");
		return NULL;
	}
	return pci_get_domain_bus_and_slot(0, PCIEMGT_BDF_BUS(devCfg->bdf),
					   PCIEMGT_BDF_DEVFN(devCfg->bdf));
}

static int PCIEMGT_KNL_CfgRead(struct pci_dev *pdev, PCIEMGT_CFG_RW_S *devCfg)
{
	int ret;
	switch (devCfg->width) {
	case 1: {
		u8 v = 0;
		ret = pci_user_read_config_byte(pdev, (int)devCfg->offset, &v);
		devCfg->value = v;
		break;
	}
	case 2: {
		u16 v = 0;
		ret = pci_user_read_config_word(pdev, (int)devCfg->offset, &v);
		devCfg->value = v;
		break;
	}
	case 4: {
		u32 v = 0;
		ret = pci_user_read_config_dword(pdev, (int)devCfg->offset, &v);
		devCfg->value = v;
		break;
	}
	default:
		ret = -EINVAL;
		break;
	}
	return ret;
}

static int PCIEMGT_KNL_CfgWrite(struct pci_dev *pdev,
				const PCIEMGT_CFG_RW_S *devCfg)
{
	switch (devCfg->width) {
	case 1:
		return pci_user_write_config_byte(pdev, (int)devCfg->offset,
						  (u8)devCfg->value);
	case 2:
		return pci_user_write_config_word(pdev, (int)devCfg->offset,
						  (u16)devCfg->value);
	case 4:
		return pci_user_write_config_dword(pdev, (int)devCfg->offset,
						   (u32)devCfg->value);
	default:
		return -EINVAL;
	}
}

/* One access of the caller's record, a read or a write at its width; a failure is logged with the
 * verb, as func's. 0, or -EINVAL. */
static int PCIEMGT_KNL_CfgAccess(PCIEMGT_CFG_RW_S *devCfg,
				 const char __user *buf, bool write,
				 const char *func)
{
	struct pci_dev *pdev = PCIEMGT_KNL_GetCfgDev(devCfg, buf);
	int ret;

	if (pdev == NULL) {
		return -EINVAL;
	}
	ret = write ? PCIEMGT_KNL_CfgWrite(pdev, devCfg) :
		      PCIEMGT_KNL_CfgRead(pdev, devCfg);
	pci_dev_put(pdev);
	if (ret != 0) {
		PCIEMGT_ERR_AT(func, "[Device (%x:%x.%x) %s config failed.]",
			       PCIEMGT_BDF_ARGS(devCfg->bdf),
			       write ? "write" : "read");
		return -EINVAL;
	}
	return 0;
}

ssize_t PCIEMGT_KNL_ConfigRead(struct file *file, char __user *buf,
			       size_t count, loff_t *pos)
{
	PCIEMGT_CFG_RW_S devCfg;

	(void)file;
	(void)count;
	(void)pos;
	if (PCIEMGT_KNL_CfgAccess(&devCfg, buf, false, __func__) != 0) {
		return -EINVAL;
	}
	if (copy_to_user(buf, &devCfg, sizeof(devCfg)) != 0) {
		PCIEMGT_ERR("[Device (%x:%x.%x) copy data to user failed.]",
			    PCIEMGT_BDF_ARGS(devCfg.bdf));
		return -EINVAL;
	}
	return 0;
}

ssize_t PCIEMGT_KNL_ConfigWrite(struct file *file, const char __user *buf,
				size_t count, loff_t *pos)
{
	PCIEMGT_CFG_RW_S devCfg;

	(void)file;
	(void)count;
	(void)pos;
	return PCIEMGT_KNL_CfgAccess(&devCfg, buf, true, __func__);
}
