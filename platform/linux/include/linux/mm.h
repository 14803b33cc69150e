#ifndef _LINUX_MM_H
#define _LINUX_MM_H

#include <linux/gfp.h>
#include <linux/types.h>

struct file;

typedef struct {
    unsigned long pgprot;
} pgprot_t;

#define VM_IO 0x00004000UL
#define VM_DONTEXPAND 0x00040000UL
#define VM_DONTDUMP 0x04000000UL

/* What backs a user mapping in the host kernel. */
enum hk_vma_backing { HK_VMA_NONE, HK_VMA_PHYS, HK_VMA_PAGES };

struct vm_area_struct {
    unsigned long vm_start;
    unsigned long vm_end;
    unsigned long vm_pgoff; /* offset in the file, in pages */
    unsigned long vm_flags;
    pgprot_t vm_page_prot;
    struct file *vm_file;
    void *vm_private_data;
    /* Host kernel: set by remap_pfn_range or hk_vma_map_pages. */
    enum hk_vma_backing hk_backing;
    u64 hk_phys;      /* HK_VMA_PHYS: physical address of vm_start */
    unsigned long hk_kaddr; /* HK_VMA_PAGES: kernel address of vm_start, inside a page block */
};

static inline pgprot_t pgprot_noncached(pgprot_t p) { return p; }

#ifdef __cplusplus
extern "C" {
#endif
/* Maps physical pages from pfn at addr (which must be vm_start: the whole mapping is one range). */
int remap_pfn_range(struct vm_area_struct *vma, unsigned long addr, unsigned long pfn, unsigned long size,
                    pgprot_t prot);
/* Maps kernel pages from __get_free_pages into the whole vma and takes a reference on their block,
 * as the page-fault path does with get_page. -EFAULT when kaddr is not in a live page block. */
int hk_vma_map_pages(struct vm_area_struct *vma, unsigned long kaddr);
#ifdef __cplusplus
}
#endif

#endif
