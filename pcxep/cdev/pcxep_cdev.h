// The window devices of pcxep (mmap of fixed physical windows of chip 0) and its lock device.
#ifndef PCXEP_CDEV_H
#define PCXEP_CDEV_H

#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/fs.h>
#include <linux/types.h>

#define PCXEP_NAME_LEN 64
#define PCXEP_WINDOWS 8

typedef struct tagPCXEP_CDEV {
	unsigned int cdevCnt;
	char cdevName[PCXEP_NAME_LEN];
	char cdevClassName[PCXEP_NAME_LEN];
	dev_t *dev;
	struct cdev *cdev;
	struct device_class **cls;
	const struct file_operations *fops;
} PCXEP_CDEV;

/* One window: its device, named like it, and the physical range mmap reaches. */
typedef struct tagPCXEP_CDEV_PHY {
	PCXEP_CDEV cdev;
	unsigned long phyAddr;
	size_t len;
} PCXEP_CDEV_PHY;

int PCXEP_KNL_CreateCdev(const PCXEP_CDEV *cdev);
void PCXEP_KNL_RemoveCdev(const PCXEP_CDEV *cdev);
int PCXEP_KNL_Zq9xCdevInit(void);
void PCXEP_KNL_Zq9xCdevExit(void);
int PCXEP_KNL_MutexCdevInit(void);
void PCXEP_KNL_MutexCdevExit(void);
int PCXEP_KNL_Mmap(struct file *file, struct vm_area_struct *vma);

#endif
