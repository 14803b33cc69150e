// Alarm files: the control board's pair in /sys/ctrlboard and the io-expand pair on a managed
// function's device directory, each a 1024-byte text under its own spinlock (operation 0x1D).
#ifndef PCIE_KACP_ALARM_H
#define PCIE_KACP_ALARM_H

#include <linux/kobject.h>
#include <linux/types.h>

#include "pciemgt_dev_info.h"

#define PCIE_KACP_ALARM_BUF_LEN 1024

#define PCIE_KACP_FILE_TYPE_IO_EXPAND 1
#define PCIE_KACP_FILE_TYPE_CTRL_BOARD 2

int PCIE_KACP_CreateSysFile(unsigned long arg);
u32 PCIE_KACP_CreateIoExpandAlarmFile(u32 bdf);
int PCIE_KACP_CreateBoardAlarmFile(void);
/* The record's own function's files (also outside domain 0); 0, or 1 without a function. */
u32 PCIE_KACP_RemoveIoExpandAlarmFile(PCIEMGT_DEV_INFO_S *dev);
u32 PCIE_KACP_RemoveBoardAlarmFile(void);
u32 PCIE_KACP_DeviceCreateFile(struct kobject *kobj,
			       const struct attribute *attr, bool canShow,
			       bool canStore);
/* The locks exist from load on, so a store never meets an uninitialised one. */
void PCIE_KACP_InitAlarmFiles(void);

#endif
