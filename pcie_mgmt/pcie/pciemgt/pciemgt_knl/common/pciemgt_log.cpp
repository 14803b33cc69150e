// The per-site line limiter.
#include "pciemgt_log.h"

#include <linux/jiffies.h>

bool PCIEMGT_LimitAllows(PCIEMGT_LIMIT_S *limit, unsigned long window, int n)
{
    unsigned long now = jiffies;
    unsigned long last = __atomic_load_n(&limit->last, __ATOMIC_RELAXED);
    bool print;
    if (time_after(now, last + window)) {
        __atomic_store_n(&limit->counter, n - 1, __ATOMIC_RELAXED);
        print = true;
    } else if (__atomic_load_n(&limit->counter, __ATOMIC_RELAXED) > 0) {
        __atomic_fetch_sub(&limit->counter, 1, __ATOMIC_RELAXED);
        print = true;
    } else {
        __atomic_store_n(&limit->counter, -1, __ATOMIC_RELAXED);
        print = false;
    }
    if (print) {
        __atomic_store_n(&limit->last, now, __ATOMIC_RELAXED);
    }
    return print;
}
