#ifndef _LINUX_GFP_H
#define _LINUX_GFP_H

#include <linux/slab.h>
#include <linux/types.h>

#define PAGE_SHIFT 12
#define PAGE_SIZE (1UL << PAGE_SHIFT)
#define PAGE_MASK (~(PAGE_SIZE - 1))
#define PAGE_ALIGN(x) (((x) + PAGE_SIZE - 1) & PAGE_MASK)

#ifdef __cplusplus
extern "C" {
#endif
/* 2^order physically contiguous, page-aligned pages; their kernel address, or 0. A user mapping of
 * the pages holds its own reference: free_pages drops the kernel's, and the memory goes back only
 * when the last mapping is gone. */
unsigned long __get_free_pages(gfp_t gfp_mask, unsigned int order);
unsigned long get_zeroed_page(gfp_t gfp_mask);
void free_pages(unsigned long addr, unsigned int order);
void free_page(unsigned long addr);
#ifdef __cplusplus
}
#endif

#endif
