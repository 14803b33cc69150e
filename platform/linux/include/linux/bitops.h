/*
 * Atomic single-bit operations on bitmaps made of 64-bit words, plus plain bit counting and
 * searching on single values. A bit number may exceed 63, since it selects both the word and the
 * bit in it.
 */
#ifndef _LINUX_BITOPS_H
#define _LINUX_BITOPS_H

#include <linux/types.h>

#define BITS_PER_LONG 64
#define BIT_WORD(nr) ((nr) / BITS_PER_LONG)
/* Bit 70, for example, is bit 6 of word 1: 70 / 64 = 1 and 70 % 64 = 6. */
#define BIT_MASK(nr) (1UL << ((nr) % BITS_PER_LONG))

static inline void set_bit(long nr, volatile unsigned long *addr) {
    __atomic_fetch_or((unsigned long *)addr + BIT_WORD(nr), BIT_MASK(nr), __ATOMIC_SEQ_CST);
}
static inline void clear_bit(long nr, volatile unsigned long *addr) {
    __atomic_fetch_and((unsigned long *)addr + BIT_WORD(nr), ~BIT_MASK(nr), __ATOMIC_SEQ_CST);
}
static inline int test_bit(long nr, const volatile unsigned long *addr) {
    return (__atomic_load_n((const unsigned long *)addr + BIT_WORD(nr), __ATOMIC_SEQ_CST) & BIT_MASK(nr)) !=
           0;
}
/* Returns the bit's old value, so 0 tells exactly one of several racing callers that it set the
   bit. */
static inline int test_and_set_bit(long nr, volatile unsigned long *addr) {
    return (__atomic_fetch_or((unsigned long *)addr + BIT_WORD(nr), BIT_MASK(nr), __ATOMIC_SEQ_CST) &
            BIT_MASK(nr)) != 0;
}
static inline int test_and_clear_bit(long nr, volatile unsigned long *addr) {
    return (__atomic_fetch_and((unsigned long *)addr + BIT_WORD(nr), ~BIT_MASK(nr), __ATOMIC_SEQ_CST) &
            BIT_MASK(nr)) != 0;
}
static inline int hweight32(u32 w) {
    return __builtin_popcount(w);
}
/* Counts from 0; word must not be 0, for which the builtin's result is undefined. */
static inline unsigned long __ffs(unsigned long word) {
    return (unsigned long)__builtin_ctzl(word);
}
/* Counts from 1, so that 0 can mean no bit set: fls(1) is 1 and fls(0x80000000) is 32. The test is
   needed because __builtin_clz(0) is undefined. */
static inline int fls(unsigned int x) {
    return x ? 32 - __builtin_clz(x) : 0;
}

#endif
