// Shared-memory pools of the management services: 100 pools of 1024 blocks, each block a zeroed,
// user-mappable area allocated once and kept until unload.
#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/mm.h>
#include <linux/mutex.h>
#include <linux/string.h>
#include <linux/uaccess.h>
#include <linux/vmalloc.h>

#include "pcie_kacp_shm.h"
#include "pciemgt_agent.h"
#include "pciemgt_ioctl_types.h"
#include "pciemgt_log.h"

// Hands out zeroed kernel memory that user processes can map, addressed by a pool and a block
// number. An allocation request fills one entry of a fixed table; mmap then decodes the same two
// numbers from the page offset and maps that entry's memory, and the fault handler uses the same
// decoding to supply single pages. Table entries are read and changed under one mutex, which must
// be initialised before the first request. Memory stays allocated after a process unmaps it, until
// the final release frees the whole table.
#define PCIEMGT_SHM_LOG_WINDOW 15000

struct mutex g_shmLock;
/* The allocation lines ("have alloced", "alloc shm") share one limiter; the map line has its own. */
static PCIEMGT_LIMIT_S g_shmAllocLimit = { ATOMIC_INIT(1), 0 };
static PCIEMGT_LIMIT_S g_shmMapLimit = { ATOMIC_INIT(1), 0 };
// Static storage starts out zeroed, so each entry begins as not allocated.
static PCIEMGT_SHM_INFO_S g_pcieShmMan[PCIEMGT_SHM_POOLS * PCIEMGT_SHM_BLOCKS];

static const struct vm_operations_struct g_pcieShmLogicalVmOps = {
	.fault = PCIE_KACP_VmaFault,
};

void PCIE_KACP_IniShm(void)
{
	mutex_init(&g_shmLock);
}

int PCIE_KACP_AllocShm(unsigned long arg)
{
	PCIEMGT_SHM_ALLOC_S info = {};
	unsigned long left =
		copy_from_user(&info, (const void __user *)arg, sizeof(info));
	if (left != 0) {
		(void)memset(&info, 0, sizeof(info));
		PCIEMGT_ERR("[Copy data from user fail.]");
		return 1;
	}
	return PCIE_KACP_GetShmInfo(&info);
}

int PCIE_KACP_GetShmInfo(const void *shmAllocInfo)
{
	if (!PCIEMGT_ASSERT(shmAllocInfo != NULL)) {
		return 1;
	}
	const PCIEMGT_SHM_ALLOC_S *req =
		(const PCIEMGT_SHM_ALLOC_S *)shmAllocInfo;
	if (req->poolId >= PCIEMGT_SHM_POOLS ||
	    req->blockId >= PCIEMGT_SHM_BLOCKS) {
		PCIEMGT_ERR("[shm(p %u, b %u) is invalid.]", req->poolId,
			    req->blockId);
		return 1;
	}
	if (req->size > PCIEMGT_SHM_MAX_SIZE) {
		PCIEMGT_ERR("[shm(p %u, b %u) malloc size(%u) not in range.]",
			    req->poolId, req->blockId, req->size);
		return 1;
	}
	int ret = 0;
	mutex_lock(&g_shmLock);
	// Pools lie one after another: pool 3, block 5 is entry 3 * 1024 + 5 = 3077.
	PCIEMGT_SHM_INFO_S *ent =
		&g_pcieShmMan[req->poolId * PCIEMGT_SHM_BLOCKS + req->blockId];
	if (ent->allocated != 0) {
		// Compares the sizes as requested, not rounded to pages. After a request for 5000 bytes,
		// another for 5000 succeeds and shares the block, while one for 8192 fails although both
		// fill two 4096-byte pages.
		if (ent->size == req->size) {
			PCIEMGT_LOG_LIMITED(&g_shmAllocLimit,
					    PCIEMGT_SHM_LOG_WINDOW, 1,
					    PCIEMGT_LOG_INFO, 1,
					    "[shm(p %u, b %u) have alloced.]",
					    req->poolId, req->blockId);
		} else {
			PCIEMGT_INFO(
				"[shm(p %u, b %u, s %u, need %u) size unmatch.]",
				req->poolId, req->blockId, ent->size,
				req->size);
			ret = 1;
		}
		goto out;
	}
	{
		// vmalloc_user zeroes the memory and marks it as mappable, which remap_vmalloc_range
		// insists on. A size of 0 gets no memory and ends in the failure branch, leaving the entry
		// unallocated.
		void *vaddr =
			vmalloc_user(PAGE_ALIGN((unsigned long)req->size));
		if (vaddr == NULL) {
			PCIEMGT_ERR("[Vmalloc fail.]");
			ret = 1;
			goto out;
		}
		ent->allocated = 1;
		ent->vaddr = vaddr;
		ent->size = req->size;
		PCIEMGT_LOG_LIMITED(&g_shmAllocLimit, PCIEMGT_SHM_LOG_WINDOW, 1,
				    PCIEMGT_LOG_INFO, 1,
				    "[alloc shm(p %u, b %u, s %u, addr %p).]",
				    req->poolId, req->blockId, req->size,
				    vaddr);
	}
out:
	mutex_unlock(&g_shmLock);
	return ret;
}

/* Pool from bits 47:32 of the page offset, block from bits 15:0. */
static inline u32 PCIE_KACP_ShmPool(unsigned long pgoff)
{
	// A page offset of 0x300000005 means pool 3 and block 5. As mmap takes a byte offset, user
	// space passes that value times the page size, 0x300000005000 with 4096-byte pages.
	return (u32)((pgoff >> 32) & 0xFFFF);
}
static inline u32 PCIE_KACP_ShmBlock(unsigned long pgoff)
{
	return (u32)(pgoff & 0xFFFF);
}
static inline bool PCIE_KACP_ShmValid(u32 pool, u32 block)
{
	// The mask leaves bits 9:0 free, which limits the block to 0 through 1023.
	return pool < PCIEMGT_SHM_POOLS && (block & 0xFC00) == 0;
}

int PCIE_KACP_Mmap(struct file *file, struct vm_area_struct *vma)
{
	(void)file;
	u32 pool = PCIE_KACP_ShmPool(vma->vm_pgoff);
	u32 block = PCIE_KACP_ShmBlock(vma->vm_pgoff);
	if (!PCIE_KACP_ShmValid(pool, block)) {
		PCIEMGT_ERR("[shm(p %d, b %d) invalid]", pool, block);
		return -EINVAL;
	}
	int ret = 0;
	mutex_lock(&g_shmLock);
	PCIEMGT_SHM_INFO_S *ent =
		&g_pcieShmMan[pool * PCIEMGT_SHM_BLOCKS + block];
	if (ent->allocated == 0 || ent->vaddr == NULL) {
		PCIEMGT_ERR("[shm(p %d, b %d) is not alloc.]", pool, block);
		ret = -EINVAL;
		goto out;
	}
	{
		// Rounds the requested size up to whole pages: 5000 bytes give (5000 + 4095) >> 12 = 2, so
		// a mapping of three pages is refused. The offset within the page adds nothing for vmalloc
		// memory, which starts on a page boundary.
		unsigned long actPages =
			((unsigned long)ent->size + 4095 +
			 ((unsigned long)ent->vaddr & 0xFFF)) >>
			12;
		unsigned long reqPages = (vma->vm_end - vma->vm_start) >> 12;
		if (reqPages > actPages) {
			PCIEMGT_ERR(
				"[shm(p %d, b %d) reqPages(%lu) over actPages(%lu)]",
				pool, block, reqPages, actPages);
			ret = -EINVAL;
			goto out;
		}
		// The start page is 0 and not vm_pgoff, because the page offset carries the pool and block
		// numbers here and not a position in the area.
		if (remap_vmalloc_range(vma, ent->vaddr, 0) != 0) {
			PCIEMGT_INFO("[shm(p %d, b %d, addr %p) map failed]",
				     pool, block, ent->vaddr);
			ret = -EINVAL;
			goto out;
		}
		vma->vm_flags |= VM_DONTEXPAND | VM_DONTDUMP;
		vma->vm_ops = &g_pcieShmLogicalVmOps;
		mutex_unlock(&g_shmLock);
		PCIEMGT_LOG_LIMITED(&g_shmMapLimit, PCIEMGT_SHM_LOG_WINDOW, 1,
				    PCIEMGT_LOG_INFO, 2,
				    "[shm(p %d, b %d, addr %p) map success]",
				    pool, block, ent->vaddr);
		return 0;
	}
out:
	mutex_unlock(&g_shmLock);
	return ret;
}

vm_fault_t PCIE_KACP_VmaFault(struct vm_fault *vmf)
{
	if (!PCIEMGT_ASSERT(vmf != NULL)) {
		return VM_FAULT_SIGBUS;
	}
	struct vm_area_struct *vma = vmf->vma;
	u32 pool = PCIE_KACP_ShmPool(vma->vm_pgoff);
	u32 block = PCIE_KACP_ShmBlock(vma->vm_pgoff);
	if (!PCIE_KACP_ShmValid(pool, block)) {
		PCIEMGT_INFO("[shm(p %u, b %u) invalid.]", pool, block);
		return VM_FAULT_SIGBUS;
	}
	mutex_lock(&g_shmLock);
	PCIEMGT_SHM_INFO_S *ent =
		&g_pcieShmMan[pool * PCIEMGT_SHM_BLOCKS + block];
	if (ent->allocated == 0 || ent->vaddr == NULL) {
		PCIEMGT_INFO("[shm(p %u, b %u) is not alloc.]", pool, block);
		mutex_unlock(&g_shmLock);
		return VM_FAULT_SIGBUS;
	}
	// Subtracting the mapping's own offset removes the pool and block part: a fault at 0x300000006
	// in a mapping that starts at 0x300000005 is page 1 of the block.
	unsigned long page = vmf->pgoff - vma->vm_pgoff;
	struct page *pg =
		vmalloc_to_page((const char *)ent->vaddr + page * PAGE_SIZE);
	if (pg == NULL) {
		mutex_unlock(&g_shmLock);
		return VM_FAULT_SIGBUS;
	}
	// The fault path takes over this reference and drops it when the page is unmapped.
	get_page(pg);
	vmf->page = pg;
	PCIEMGT_INFO("[shm(p %u, b %u) page %lu fault.]", pool, block, page);
	mutex_unlock(&g_shmLock);
	return 0;
}

void PCIE_KACP_UnIniShm(void)
{
	mutex_lock(&g_shmLock);
	// The size is left behind in the entry, which does no harm since it is read only while
	// allocated is set.
	for (u32 i = 0; i < PCIEMGT_SHM_POOLS * PCIEMGT_SHM_BLOCKS; ++i) {
		if (g_pcieShmMan[i].allocated != 0) {
			vfree(g_pcieShmMan[i].vaddr);
			g_pcieShmMan[i].vaddr = NULL;
			g_pcieShmMan[i].allocated = 0;
		}
	}
	mutex_unlock(&g_shmLock);
}
