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
	return pci_get_domain_bus_and_slot(0, (devCfg->bdf >> 8) & 0xFF,
					   devCfg->bdf & 0xFF);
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

ssize_t PCIEMGT_KNL_ConfigRead(struct file *file, char __user *buf,
			       size_t count, loff_t *pos)
{
	PCIEMGT_CFG_RW_S devCfg;
	(void)file;
	(void)count;
	(void)pos;
	struct pci_dev *pdev = PCIEMGT_KNL_GetCfgDev(&devCfg, buf);
	if (pdev == NULL) {
		return -EINVAL;
	}
	u32 bus = (devCfg.bdf >> 8) & 0xFF;
	u32 devfn = devCfg.bdf & 0xFF;
	int ret = PCIEMGT_KNL_CfgRead(pdev, &devCfg);
	pci_dev_put(pdev);
	if (ret != 0) {
		PCIEMGT_ERR("[Device (%x:%x.%x) read config failed.]", bus,
			    PCI_SLOT(devfn), PCI_FUNC(devfn));
		return -EINVAL;
	}
	if (copy_to_user(buf, &devCfg, sizeof(devCfg)) != 0) {
		PCIEMGT_ERR("[Device (%x:%x.%x) copy data to user failed.]",
			    bus, PCI_SLOT(devfn), PCI_FUNC(devfn));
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
	struct pci_dev *pdev = PCIEMGT_KNL_GetCfgDev(&devCfg, buf);
	if (pdev == NULL) {
		return -EINVAL;
	}
	u32 bus = (devCfg.bdf >> 8) & 0xFF;
	u32 devfn = devCfg.bdf & 0xFF;
	int ret = PCIEMGT_KNL_CfgWrite(pdev, &devCfg);
	pci_dev_put(pdev);
	if (ret != 0) {
		PCIEMGT_ERR("[Device (%x:%x.%x) write config failed.]", bus,
			    PCI_SLOT(devfn), PCI_FUNC(devfn));
		return -EINVAL;
	}
	return 0;
}
