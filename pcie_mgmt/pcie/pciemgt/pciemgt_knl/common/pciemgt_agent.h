// The pcxagent character device, its operation table and the functions the module's parts share.
#ifndef PCIEMGT_AGENT_H
#define PCIEMGT_AGENT_H

#include <linux/fs.h>
#include <linux/mm.h>
#include <linux/types.h>

typedef int (*PCIEMGT_IOCTL_FUN)(unsigned long arg);

typedef struct tagPCIEMGT_KNL_IOCTL {
	u32 ioctlCmd;
	PCIEMGT_IOCTL_FUN handler;
} PCIEMGT_KNL_IOCTL_S;

typedef struct tagPCIEMGT_KNL_IOCTL_ARRAY {
	u32 count;
	const PCIEMGT_KNL_IOCTL_S *rows;
} PCIEMGT_KNL_IOCTL_ARRAY_S;

int PCIEMGT_RegIoctlFun(const PCIEMGT_KNL_IOCTL_S *fun, u32 count);
void PCIEMGT_UnRegIoctlFun(void);
long PCIEMGT_AgentIoctl(struct file *file, unsigned int cmd, unsigned long arg);
ssize_t PCIEMGT_KNL_ConfigRead(struct file *file, char __user *buf,
			       size_t count, loff_t *pos);
ssize_t PCIEMGT_KNL_ConfigWrite(struct file *file, const char __user *buf,
				size_t count, loff_t *pos);
int PCIE_KACP_Mmap(struct file *file, struct vm_area_struct *vma);

/* Fetches a BDF word from user space with one 4-byte read: 0, or 1 after logging failText (the
 * caller's line). */
#define PCIEMGT_GET_USR_BDF(arg, bdf, failText)      \
	(get_user((bdf), (u32 __user *)(arg)) != 0 ? \
		 (PCIEMGT_ERR(failText), 1) :        \
		 0)

#endif
