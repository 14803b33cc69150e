#ifndef _LINUX_COMPILER_H
#define _LINUX_COMPILER_H

#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)
/* One untorn access that the compiler neither merges nor repeats. On the host a relaxed atomic
 * access gives that, and tells the thread sanitizer the access is a marked one. */
#define READ_ONCE(x) __atomic_load_n(&(x), __ATOMIC_RELAXED)
#define WRITE_ONCE(x, val)                                  \
    do {                                                    \
        __typeof__(x) __wo_val = (val);                     \
        __atomic_store_n(&(x), __wo_val, __ATOMIC_RELAXED); \
    } while (0)
#define barrier() __asm__ __volatile__("" ::: "memory")

#endif
