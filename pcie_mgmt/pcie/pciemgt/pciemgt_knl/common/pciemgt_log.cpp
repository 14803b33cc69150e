// The per-site line limiter.
#include "pciemgt_log.h"

#include <linux/compiler.h>
#include <linux/jiffies.h>

bool PCIEMGT_LimitAllows(PCIEMGT_LIMIT_S *limit, unsigned long window, int n)
{
	unsigned long now = jiffies;
	unsigned long last = READ_ONCE(limit->last);
	bool print;
	if (time_after(now, last + window)) {
		// With n = 3 the line that opens a window leaves 2 in the counter, so two more pass and
		// the fourth is refused. time_after also copes with jiffies wrapping.
		atomic_set(&limit->counter, n - 1);
		print = true;
	} else if (atomic_read(&limit->counter) > 0) {
		atomic_dec(&limit->counter);
		print = true;
	} else {
		atomic_set(&limit->counter, -1);
		print = false;
	}
	if (print) {
		WRITE_ONCE(limit->last, now);
	}
	return print;
}
