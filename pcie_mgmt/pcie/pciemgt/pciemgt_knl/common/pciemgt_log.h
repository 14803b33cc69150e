// Log lines of pcxagent: every line goes through the PCIe-management logging module, with the
// process name, the function and line, and the current command and process id appended.
#ifndef PCIEMGT_LOG_H
#define PCIEMGT_LOG_H

#include <linux/atomic.h>
#include <linux/kernel.h>
#include <linux/printk.h>
#include <linux/sched.h>
#include <linux/types.h>

#define PCIEMGT_MODULE_ID 100

#define PCIEMGT_LOG_ERR 1
#define PCIEMGT_LOG_WARN 2
#define PCIEMGT_LOG_INFO 3
#define PCIEMGT_LOG_DBG 4

#ifdef __cplusplus
extern "C" {
#endif
int PCIEINF_KnlLog(u32 mid, u32 level, u32 site, const char *fmt, ...);
char *PCIEINT_KnlGetPidName(u32 mid);
#ifdef __cplusplus
}
#endif

/* func names the function the line is logged for: a helper that logs for its caller passes the
 * caller's. */
#define PCIEMGT_LOG_AT(level, site, func, fmt, ...)                            \
	(void)PCIEINF_KnlLog(PCIEMGT_MODULE_ID, (level), (site),               \
			     fmt "[%s][%s,%d][%s,%d]", ##__VA_ARGS__,          \
			     PCIEINT_KnlGetPidName(PCIEMGT_MODULE_ID), (func), \
			     __LINE__, current->comm, current->pid)
#define PCIEMGT_LOG(level, site, fmt, ...) \
	PCIEMGT_LOG_AT(level, site, __func__, fmt, ##__VA_ARGS__)

#define PCIEMGT_ERR(fmt, ...) \
	PCIEMGT_LOG(PCIEMGT_LOG_ERR, 0, fmt, ##__VA_ARGS__)
#define PCIEMGT_ERR_AT(func, fmt, ...) \
	PCIEMGT_LOG_AT(PCIEMGT_LOG_ERR, 0, func, fmt, ##__VA_ARGS__)
#define PCIEMGT_WARN(fmt, ...) \
	PCIEMGT_LOG(PCIEMGT_LOG_WARN, 0, fmt, ##__VA_ARGS__)
#define PCIEMGT_INFO(fmt, ...) \
	PCIEMGT_LOG(PCIEMGT_LOG_INFO, 0, fmt, ##__VA_ARGS__)
#define PCIEMGT_DBG(fmt, ...) \
	PCIEMGT_LOG(PCIEMGT_LOG_DBG, 0, fmt, ##__VA_ARGS__)

/* Per-site limiter: at most n lines in a row, then silence until window jiffies have passed since
 * the last printed line. Lock-free, so interrupt handlers may use it; a race at worst lets one
 * line more or fewer through. */
typedef struct tagPCIEMGT_LIMIT {
	atomic_t counter;
	unsigned long last;
} PCIEMGT_LIMIT_S;

bool PCIEMGT_LimitAllows(PCIEMGT_LIMIT_S *limit, unsigned long window, int n);

/* A line through a limiter that several call sites may share. */
#define PCIEMGT_LOG_LIMITED(limit, window, n, level, site, fmt, ...)      \
	do {                                                              \
		if (PCIEMGT_LimitAllows((limit), (window), (n))) {        \
			PCIEMGT_LOG((level), (site), fmt, ##__VA_ARGS__); \
		}                                                         \
	} while (0)

/* Evaluates to cond; when it does not hold, reports the failed assertion with the caller's place and
 * return address, for the caller to give up: if (!PCIEMGT_ASSERT(dev != NULL)) { return 1; } */
#define PCIEMGT_ASSERT(cond)                                                 \
	((cond) ? true :                                                     \
		  (printk(KERN_EMERG "BUG! (%s,%s,%d)%s (called from %p)\n", \
			  __FILE__, __func__, __LINE__, #cond,               \
			  __builtin_return_address(0)),                      \
		   dump_stack(), false))

#endif
