// Log lines of pcxep: alert-level kernel lines of bracketed fields (jiffies, event code, level,
// text, component, function and line, tag).
#ifndef PCXEP_LOG_H
#define PCXEP_LOG_H

#include <linux/jiffies.h>
#include <linux/printk.h>
#include <linux/types.h>

enum PCXEP_LOG_LEVEL_E {
	PCXEP_CRI = 0,
	PCXEP_ERR = 1,
	PCXEP_WARN = 2,
	PCXEP_INFO = 3,
	PCXEP_DBG = 4
};

/* Event codes by call site. */
#define PCXEP_EVT_MODULE 0x8000540004090000ULL
#define PCXEP_EVT_PCI 0x8000540004090001ULL
#define PCXEP_EVT_CDEV 0x8000540004090002ULL
#define PCXEP_EVT_MMAP 0x8000540004090003ULL
#define PCXEP_EVT_MUTEX 0x8000540004090004ULL

const char *PCXEP_GetTraceLevelString(u32 level);

/* brdagent's lines have this shape too, but the modules link nothing of each other: each keeps its
 * own header, levels, codes and tag. */
#define PCXEP_LOG(evt, level, fmt, ...)                                  \
	printk(KERN_ALERT "[%lu][%llx][%s][" fmt                         \
			  "][%s][%s,%d][MARLOW_PCXEP]\n",                \
	       jiffies, (unsigned long long)(evt),                       \
	       PCXEP_GetTraceLevelString(level), ##__VA_ARGS__, "PCXEP", \
	       __func__, __LINE__)

#endif
