// Managed devices, slot objects and the module's event files as the device operations reach them.
#ifndef PCIE_KACP_DEVICES_H
#define PCIE_KACP_DEVICES_H

#include <linux/semaphore.h>
#include <linux/types.h>

/* Released once per extern-API event; operation 0x31 waits on it. */
extern struct semaphore g_pcieExternApiIntupSema;

void PCIE_KACP_InitDevList(void);
void PCIE_KACP_FreeDevSrc(void);
void PCIE_KACP_InitExternApi(void);
/* The kernel slot name kept for the managed function at the BDF word, or null (logged) when the
 * function is absent or not managed. */
const char *PCIE_KACP_KnlSlotName(u32 bdf);

int PCIE_KACP_IoctlEnableMsi(unsigned long arg);
int PCIE_KACP_IoctlDisableMsi(unsigned long arg);
int PCIE_KACP_IniDev(unsigned long arg);
int PCIE_KACP_ScanDev(unsigned long arg);
int PCIE_KACP_RemoveDev(unsigned long arg);
int PCIE_KACP_CreateSysFile(unsigned long arg);
int PCIE_KACP_CrtSlotsFile(unsigned long arg);
int PCIE_KACP_GetSlotInt(unsigned long arg);
int PCIE_KACP_DelSlotInt(unsigned long arg);

void PCIE_KNL_CreatChiperrSysFile(void);
void PCIE_KNL_CreatExternHandleSysFile(void);
void PCIE_KNL_DestroyChiperrSysFile(void);
void PCIE_KNL_DestroyExternHandleSysFile(void);

#endif
