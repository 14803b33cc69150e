/*
 * Supplies the basic helpers that kernel code expects: integer limits, comparison, rounding and
 * bit macros, container_of, bounded printing and run-time checks. BUG and BUG_ON end in hk_bug,
 * which does not return, while WARN_ON logs through printk and lets the caller continue.
 */
#ifndef _LINUX_KERNEL_H
#define _LINUX_KERNEL_H

#include <limits.h>
#include <stdio.h>
#include <stdarg.h>
#include <linux/array_size.h>
#include <linux/compiler.h>
#include <linux/err.h>
#include <linux/errno.h>
#include <linux/kstrtox.h>
#include <linux/printk.h>
#include <linux/types.h>

#define U8_MAX ((u8)~0U)
#define U16_MAX ((u16)~0U)
#define U32_MAX ((u32)~0U)
#define U64_MAX ((u64)~0ULL)
#define S32_MAX ((s32)(U32_MAX >> 1))

/* The chosen argument is evaluated twice, so pass nothing with side effects. Mixed signedness
   follows C's conversions: min(-1, 1U) gives 1; min_t casts both sides first. */
#define min(x, y) ((x) < (y) ? (x) : (y))
#define max(x, y) ((x) > (y) ? (x) : (y))
#define min_t(type, x, y) ((type)(x) < (type)(y) ? (type)(x) : (type)(y))
#define max_t(type, x, y) ((type)(x) > (type)(y) ? (type)(x) : (type)(y))
/* DIV_ROUND_UP(10, 4) is 13 / 4 = 3; the sum must not overflow n's type. */
#define DIV_ROUND_UP(n, d) (((n) + (d)-1) / (d))
/* Needs a power of two for a: ALIGN(13, 8) is 20 & ~7 = 16. The cast keeps a narrower a from
   clearing x's high bits. */
#define ALIGN(x, a) (((x) + ((a)-1)) & ~((__typeof__(x))(a)-1))
#define BIT(nr) (1UL << (nr))
/* Both ends are inclusive, with l <= h < the width of long: GENMASK(7, 4) is 0xf0. */
#define GENMASK(h, l) (((~0UL) << (l)) & (~0UL >> (sizeof(long) * 8 - 1 - (h))))
/* Through void *, as the kernel does: the member's address already carries the type's alignment. */
#define container_of(ptr, type, member) ((type *)(void *)((char *)(ptr)-offsetof(type, member)))

#ifdef __cplusplus
extern "C" {
#endif
/* Prints at most size - 1 characters and returns how many were actually written. */
int scnprintf(char *buf, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int vscnprintf(char *buf, size_t size, const char *fmt, va_list args) __attribute__((format(printf, 3, 0)));
/* Stops the machine: a kernel BUG. */
void hk_bug(const char *file, int line, const char *what) __attribute__((noreturn));
/* Sleeping functions call might_sleep(); sleeping in atomic or interrupt context is a bug. */
void __might_sleep(const char *file, int line);
#ifdef __cplusplus
}
#endif

#define might_sleep() __might_sleep(__FILE__, __LINE__)
#define might_fault() might_sleep()

#define BUG() hk_bug(__FILE__, __LINE__, "BUG()")
#define BUG_ON(cond)                                         \
    do {                                                     \
        if (unlikely(cond))                                  \
            hk_bug(__FILE__, __LINE__, "BUG_ON(" #cond ")"); \
    } while (0)
/* Evaluates cond once and yields its truth value, so it can stand inside an if. */
#define WARN_ON(cond)                                                                 \
    ({                                                                                \
        int __ret_warn_on = !!(cond);                                                 \
        if (unlikely(__ret_warn_on))                                                  \
            printk(KERN_WARNING "WARNING: at %s:%d " #cond "\n", __FILE__, __LINE__); \
        unlikely(__ret_warn_on);                                                      \
    })

#endif
