/*
 * Provides 32-bit and 64-bit atomic counters, compare-and-swap and exchange on plain variables,
 * and memory fences, all built on the compiler's __atomic builtins. One macro generates the same
 * set of helpers for both counter types. Helpers that change a counter by reading and writing it
 * in one step are sequentially consistent, while plain reads and sets are relaxed and order
 * nothing around them. Code that publishes data through a plain set therefore needs a fence,
 * smp_wmb before the set and smp_rmb after the matching read. The mb, rmb and wmb names are the
 * same fences as their smp_ forms.
 */
#ifndef _LINUX_ATOMIC_H
#define _LINUX_ATOMIC_H

#include <linux/types.h>

/* Being a struct, it rejects plain arithmetic such as v++, which steers callers to the generated
   helpers; using counter directly would bypass their atomicity. */
typedef struct {
    int counter;
} atomic_t;
typedef struct {
    s64 counter;
} atomic64_t;

/* Only an initializer, as in atomic_t v = ATOMIC_INIT(1); a counter that other threads can already
   see has to be changed with atomic_set or another helper. */
#define ATOMIC_INIT(i) \
    { (i) }
#define ATOMIC64_INIT(i) \
    { (i) }

/* Amounts come before the counter in add and sub, but after it in set, xchg and cmpxchg. The
   _return forms give the value after the change, so of several threads dropping a count, exactly
   the one that takes it from 1 to 0 gets true from dec_and_test; inc_and_test is true on the step
   from -1 to 0. cmpxchg returns the value it found whether or not it stored: with counter 5,
   cmpxchg(v, 5, 9) stores 9 and returns 5, while cmpxchg(v, 4, 9) stores nothing and also returns
   5. Callers detect success by comparing the result with o. */
#define HK_ATOMIC_OPS(prefix, type, vtype)                                                          \
    static inline vtype prefix##_read(const type *v) {                                              \
        return __atomic_load_n(&v->counter, __ATOMIC_RELAXED);                                      \
    }                                                                                               \
    static inline void prefix##_set(type *v, vtype i) {                                             \
        __atomic_store_n(&v->counter, i, __ATOMIC_RELAXED);                                         \
    }                                                                                               \
    static inline void prefix##_add(vtype i, type *v) {                                             \
        __atomic_fetch_add(&v->counter, i, __ATOMIC_SEQ_CST);                                       \
    }                                                                                               \
    static inline void prefix##_sub(vtype i, type *v) {                                             \
        __atomic_fetch_sub(&v->counter, i, __ATOMIC_SEQ_CST);                                       \
    }                                                                                               \
    static inline void prefix##_inc(type *v) {                                                      \
        prefix##_add(1, v);                                                                         \
    }                                                                                               \
    static inline void prefix##_dec(type *v) {                                                      \
        prefix##_sub(1, v);                                                                         \
    }                                                                                               \
    static inline vtype prefix##_add_return(vtype i, type *v) {                                     \
        return __atomic_add_fetch(&v->counter, i, __ATOMIC_SEQ_CST);                                \
    }                                                                                               \
    static inline vtype prefix##_sub_return(vtype i, type *v) {                                     \
        return __atomic_sub_fetch(&v->counter, i, __ATOMIC_SEQ_CST);                                \
    }                                                                                               \
    static inline vtype prefix##_inc_return(type *v) {                                              \
        return prefix##_add_return(1, v);                                                           \
    }                                                                                               \
    static inline vtype prefix##_dec_return(type *v) {                                              \
        return prefix##_sub_return(1, v);                                                           \
    }                                                                                               \
    static inline bool prefix##_dec_and_test(type *v) {                                             \
        return prefix##_sub_return(1, v) == 0;                                                      \
    }                                                                                               \
    static inline bool prefix##_inc_and_test(type *v) {                                             \
        return prefix##_add_return(1, v) == 0;                                                      \
    }                                                                                               \
    static inline vtype prefix##_xchg(type *v, vtype n) {                                           \
        return __atomic_exchange_n(&v->counter, n, __ATOMIC_SEQ_CST);                               \
    }                                                                                               \
    static inline vtype prefix##_cmpxchg(type *v, vtype o, vtype n) {                               \
        __atomic_compare_exchange_n(&v->counter, &o, n, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST); \
        return o;                                                                                   \
    }

/* Each vtype has to match its struct's counter type, because cmpxchg hands the builtin the address
   of its own o, which must point to the same type as the counter. */
HK_ATOMIC_OPS(atomic, atomic_t, int)
HK_ATOMIC_OPS(atomic64, atomic64_t, s64)
#undef HK_ATOMIC_OPS

#define cmpxchg(ptr, o, n)                                                                          \
    ({                                                                                              \
        __typeof__(*(ptr)) __old = (o);                                                             \
        __atomic_compare_exchange_n((ptr), &__old, (n), false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST); \
        __old;                                                                                      \
    })
#define xchg(ptr, n) __atomic_exchange_n((ptr), (n), __ATOMIC_SEQ_CST)
#define smp_mb() __atomic_thread_fence(__ATOMIC_SEQ_CST)
#define smp_rmb() __atomic_thread_fence(__ATOMIC_ACQUIRE)
#define smp_wmb() __atomic_thread_fence(__ATOMIC_RELEASE)
#define mb() smp_mb()
#define wmb() smp_wmb()
#define rmb() smp_rmb()

#endif
