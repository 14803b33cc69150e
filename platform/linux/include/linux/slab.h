#ifndef _LINUX_SLAB_H
#define _LINUX_SLAB_H

#include <linux/types.h>

#define GFP_KERNEL 0x0cc0u
#define GFP_ATOMIC 0x0a20u
#define GFP_DMA 0x0001u
#define __GFP_ZERO 0x0100u
#define __GFP_DIRECT_RECLAIM 0x0400u /* the allocation may sleep: part of GFP_KERNEL */

/* What kmalloc(0) returns: not NULL, yet any access through it faults; kfree accepts it. */
#define ZERO_SIZE_PTR ((void *)16)
#define ZERO_OR_NULL_PTR(x) ((unsigned long)(x) <= (unsigned long)ZERO_SIZE_PTR)

#ifdef __cplusplus
extern "C" {
#endif
void *kmalloc(size_t size, gfp_t flags);
void *kzalloc(size_t size, gfp_t flags);
void *kcalloc(size_t n, size_t size, gfp_t flags);
void *krealloc(const void *p, size_t new_size, gfp_t flags);
void kfree(const void *p);
char *kstrdup(const char *s, gfp_t gfp);
size_t ksize(const void *p);
#ifdef __cplusplus
}
#endif

#endif
