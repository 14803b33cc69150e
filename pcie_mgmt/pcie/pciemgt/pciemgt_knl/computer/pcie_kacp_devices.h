// Managed devices, slot objects and the module's event files as the device operations reach them.
#ifndef PCIE_KACP_DEVICES_H
#define PCIE_KACP_DEVICES_H

#include <linux/types.h>

#include "pcie_kacp_alarm.h"
#include "pciemgt_module_files.h"

void PCIE_KACP_InitDevList(void);
void PCIE_KACP_FreeDevSrc(void);
/* The kernel slot name kept for the managed function at the BDF word, or null (logged) when the
 * function is absent or not managed. */
const char *PCIE_KACP_KnlSlotName(u32 bdf);
/* Copies an ioctl's record in from the caller. 0, or 1 with the record zeroed and the failure
 * logged under func (the caller's name). */
int PCIE_KACP_CopyRecord(const char *func, void *rec, size_t size,
			 unsigned long arg);

int PCIE_KACP_IoctlEnableMsi(unsigned long arg);
int PCIE_KACP_IoctlDisableMsi(unsigned long arg);
int PCIE_KACP_IniDev(unsigned long arg);
int PCIE_KACP_ScanDev(unsigned long arg);
int PCIE_KACP_RemoveDev(unsigned long arg);
int PCIE_KACP_CrtSlotsFile(unsigned long arg);
int PCIE_KACP_GetSlotInt(unsigned long arg);
int PCIE_KACP_DelSlotInt(unsigned long arg);

#endif
