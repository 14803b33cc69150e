// Log lines of brdagent: alert-level kernel lines of bracketed fields (jiffies, event code, level,
// text, component, function and line, tag).
#ifndef BRDAGENT_LOG_H
#define BRDAGENT_LOG_H

#include <linux/atomic.h>
#include <linux/compiler.h>
#include <linux/jiffies.h>
#include <linux/printk.h>
#include <linux/types.h>

enum {
	USRBSP_CRIT = 0,
	USRBSP_ERR = 1,
	USRBSP_WARN = 2,
	USRBSP_INFO = 3,
	USRBSP_DBG = 4
};

#define BSP_EVT_DEFAULT 0x8000540004060000ULL
#define BSP_EVT_REG_FAIL 0x8000540004060001ULL
#define BSP_EVT_FUN 0x8000540004060002ULL
#define BSP_EVT_NR 0x8000540004060003ULL

const char *BSP_GetTraceLevelString(u32 level);

#define BSP_LOG_EVT(evt, level, fmt, ...)                                      \
	printk(KERN_ALERT "[%lu][%llx][%s][" fmt "][%s][%s,%d][MARLOW_BSP]\n", \
	       jiffies, (unsigned long long)(evt),                             \
	       BSP_GetTraceLevelString(level), ##__VA_ARGS__, "BSP", __func__, \
	       __LINE__)
#define BSP_LOG(level, fmt, ...) \
	BSP_LOG_EVT(BSP_EVT_DEFAULT, level, fmt, ##__VA_ARGS__)

#endif
