#ifndef _LINUX_VMALLOC_H
#define _LINUX_VMALLOC_H

#include <linux/types.h>

#ifdef __cplusplus
extern "C" {
#endif
void *vmalloc(unsigned long size);
void *vzalloc(unsigned long size);
void vfree(const void *addr);
/* Zeroed, page-aligned memory that may be mapped into user space (remap_vmalloc_range). */
void *vmalloc_user(unsigned long size);
#ifdef __cplusplus
}
#endif

#endif
