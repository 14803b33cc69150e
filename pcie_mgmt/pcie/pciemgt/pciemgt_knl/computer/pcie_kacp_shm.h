// Shared-memory pools: blocks allocated by operation, mapped by user processes, freed at unload.
#ifndef PCIE_KACP_SHM_H
#define PCIE_KACP_SHM_H

#include <linux/mm.h>
#include <linux/mutex.h>
#include <linux/types.h>

typedef struct tagPCIEMGT_SHM_INFO {
	u32 allocated;
	u32 size; /* as requested, unrounded */
	void *vaddr;
} PCIEMGT_SHM_INFO_S;

extern struct mutex g_shmLock;

void PCIE_KACP_IniShm(void);
int PCIE_KACP_AllocShm(unsigned long arg);
int PCIE_KACP_GetShmInfo(const void *shmAllocInfo);
void PCIE_KACP_UnIniShm(void);
vm_fault_t PCIE_KACP_VmaFault(struct vm_fault *vmf);

#endif
