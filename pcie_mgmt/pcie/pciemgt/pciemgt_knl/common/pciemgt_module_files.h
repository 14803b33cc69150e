// The module's event files under /sys/module/pcxagent: "errhandle/chiperrinfo" queues chip-error
// records, "externhandle/commonapi" queues extern-API records and wakes operation 0x31.
#ifndef PCIEMGT_MODULE_FILES_H
#define PCIEMGT_MODULE_FILES_H

#include <linux/kobject.h>
#include <linux/semaphore.h>
#include <linux/types.h>

#define PCIE_KNL_INFO_LEN 0x80 /* text bytes of one record */
#define PCIE_KNL_INFO_REC_LEN \
	129 /* a record in a read: the text and a zero byte */
#define PCIE_KNL_INFO_MAX_NODES 256
#define PCIE_KNL_INFO_READ_NODES 10

/* Released once per commonapi record; operation 0x31 waits on it. */
extern struct semaphore g_pcieExternApiIntupSema;

/* The semaphore exists from load on, before the device that waits on it. */
void PCIE_KACP_InitExternApi(void);

u32 PCIE_KNL_CreatModuleSysFile(struct kobject **where, struct kobj_type *type,
				const char *name);
void PCIE_KNL_CreatChiperrSysFile(void);
void PCIE_KNL_CreatExternHandleSysFile(void);
void PCIE_KNL_DestroyChiperrSysFile(void);
void PCIE_KNL_DestroyExternHandleSysFile(void);

ssize_t PCIE_KNL_ChiperrAttrShow(struct kobject *kobj, struct attribute *attr,
				 char *page);
ssize_t PCIE_KNL_ChiperrAttrStore(struct kobject *kobj, struct attribute *attr,
				  const char *buf, size_t count);
u32 PCIE_KACP_AddCommonApiNode(const char *buf, size_t count);
ssize_t PCIE_KACP_GetAndDelCommonApiNode(char *page);

#endif
