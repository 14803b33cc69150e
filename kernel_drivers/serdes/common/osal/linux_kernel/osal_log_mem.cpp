/* OS layer: kernel log, allocation and block-wise user copies. */
#include <linux/kernel.h>
#include <linux/slab.h>
#include <linux/uaccess.h>
#include <safemem.h>

#include "osal.h"

void osal_printf(const char *fmt, ...)
{
	va_list args;

	va_start(args, fmt);
	(void)vprintk(fmt, args);
	va_end(args);
}

/* Never sleeps, so callers may allocate in any context. */
void *osal_malloc(u32 len)
{
	if (len == 0) {
		return NULL;
	}
	return kmalloc(len, GFP_ATOMIC);
}

void *osal_malloc_zero(u32 len)
{
	void *p = osal_malloc(len);

	if (p == NULL) {
		return NULL;
	}
	if (memset_s(p, len, 0, len) != EOK) {
		kfree(p);
		return NULL;
	}
	return p;
}

void osal_free(void *p)
{
	if (p != NULL) {
		kfree(p);
	}
}

/* Copies total bytes in blocks of bsize; returns 0, or the bytes of the first block that could not
 * be copied whole. A request larger than the destination is refused before anything is copied. */
u32 osal_cp_from_usr(void *to, u32 dst_size, const void __user *from, u32 total,
		     u32 bsize)
{
	u32 pos = 0;

	if (bsize == 0) {
		return 1;
	}
	if (total == 0) {
		return 0;
	}
	if (total > dst_size) {
		return total;
	}
	while (pos < total) {
		u32 block = min(bsize, total - pos);
		unsigned long left = copy_from_user(
			(u8 *)to + pos, (const u8 __user *)from + pos, block);

		if (left != 0) {
			return (u32)left;
		}
		pos += block;
	}
	return 0;
}
