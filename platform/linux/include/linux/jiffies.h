#ifndef _LINUX_JIFFIES_H
#define _LINUX_JIFFIES_H

#include <linux/types.h>

#define HZ 250

/* jiffies start here so the low 32 bits wrap five minutes after boot, as on the real kernel. */
#define INITIAL_JIFFIES ((unsigned long)(unsigned int)(-300 * HZ))

#ifdef __cplusplus
extern "C" {
#endif
unsigned long hk_jiffies(void);
u64 get_jiffies_64(void);
unsigned long msecs_to_jiffies(unsigned int m);
unsigned long usecs_to_jiffies(unsigned int u);
unsigned int jiffies_to_msecs(unsigned long j);
u64 ktime_get_ns(void);
#ifdef __cplusplus
}
#endif

#define jiffies (hk_jiffies())

#define time_after(a, b) ((long)((b) - (a)) < 0)
#define time_before(a, b) time_after(b, a)
#define time_after_eq(a, b) ((long)((a) - (b)) >= 0)
#define time_before_eq(a, b) time_after_eq(b, a)

#endif
