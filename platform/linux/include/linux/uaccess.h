#ifndef _LINUX_UACCESS_H
#define _LINUX_UACCESS_H

#include <linux/errno.h>
#include <linux/types.h>

#ifdef __cplusplus
extern "C" {
#endif
/* Both return the number of bytes NOT copied. A short copy_from_user zeroes the rest of the
 * kernel buffer. User addresses are those of the calling process's address space. */
unsigned long copy_from_user(void *to, const void __user *from, unsigned long n);
unsigned long copy_to_user(void __user *to, const void *from, unsigned long n);
unsigned long clear_user(void __user *to, unsigned long n);
long strncpy_from_user(char *dst, const char __user *src, long count);
int access_ok(const void __user *addr, unsigned long size);
#ifdef __cplusplus
}
#endif

#define get_user(x, ptr)                                                                 \
    ({                                                                                   \
        __typeof__(*(ptr)) __gu_val;                                                     \
        int __gu_err = copy_from_user(&__gu_val, (ptr), sizeof(__gu_val)) ? -EFAULT : 0; \
        (x) = __gu_err ? (__typeof__(*(ptr)))0 : __gu_val;                               \
        __gu_err;                                                                        \
    })
#define put_user(x, ptr)                                                \
    ({                                                                  \
        __typeof__(*(ptr)) __pu_val = (x);                              \
        copy_to_user((ptr), &__pu_val, sizeof(__pu_val)) ? -EFAULT : 0; \
    })

#endif
