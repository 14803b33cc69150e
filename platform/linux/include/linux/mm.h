#ifndef _LINUX_MM_H
#define _LINUX_MM_H

#include <linux/gfp.h>
#include <linux/types.h>

struct file;
struct vm_area_struct;

/* A page of kernel memory; in the host kernel a page's handle is its kernel address. */
struct page;

typedef unsigned int vm_fault_t;
#define VM_FAULT_OOM 0x000001
#define VM_FAULT_SIGBUS 0x000002

struct vm_fault {
    struct vm_area_struct *vma;
    unsigned long pgoff;   /* offset in the file, in pages, of the faulting page */
    unsigned long address; /* user address of the faulting page */
    struct page *page;     /* set by the handler, with a reference the mapping keeps */
};

struct vm_operations_struct {
    void (*open)(struct vm_area_struct *vma);
    void (*close)(struct vm_area_struct *vma);
    vm_fault_t (*fault)(struct vm_fault *vmf);
};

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
    const struct vm_operations_struct *vm_ops;
    /* Host kernel: set by remap_pfn_range or hk_vma_map_pages. */
    enum hk_vma_backing hk_backing;
    u64 hk_phys;            /* HK_VMA_PHYS: physical address of vm_start */
    unsigned long hk_kaddr; /* HK_VMA_PAGES: kernel address of vm_start, inside a page block */
};

static inline pgprot_t pgprot_noncached(pgprot_t p) {
    return p;
}

#ifdef __cplusplus
extern "C" {
#endif
/* Maps physical pages from pfn at addr (which must be vm_start: the whole mapping is one range). */
int remap_pfn_range(struct vm_area_struct *vma, unsigned long addr, unsigned long pfn, unsigned long size,
                    pgprot_t prot);
/* Vmalloc memory mapped page by page: the handler of a fault takes a reference with get_page. */
struct page *vmalloc_to_page(const void *addr);
void get_page(struct page *page);
void put_page(struct page *page);
/* Maps vmalloc_user memory from page pgoff of addr into the whole vma; -EINVAL for memory not from
 * vmalloc_user or a vma longer than what is left of the area. */
int remap_vmalloc_range(struct vm_area_struct *vma, void *addr, unsigned long pgoff);
/* The protection for physical pages: device memory wherever no RAM is. */
pgprot_t phys_mem_access_prot(struct file *file, unsigned long pfn, unsigned long size, pgprot_t vma_prot);
/* Maps kernel pages from __get_free_pages into the whole vma and takes a reference on their block,
 * as the page-fault path does with get_page. -EFAULT when kaddr is not in a live page block. */
int hk_vma_map_pages(struct vm_area_struct *vma, unsigned long kaddr);
#ifdef __cplusplus
}
#endif

#endif
