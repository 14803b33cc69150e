/* zorvlog: one kernel log line with the module, level, function and line in front. */
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/printk.h>
#include <stdarg.h>

#include "safemem.h"
#include "zorv_log.h"

// Builds each log line in a stack buffer, prefix first and the caller's text right behind it, and
// hands it to printk in one call so that the parts stay together. The names are indexed by level,
// so their order must follow the ZORV_LOG_ values.
static const char *const g_level_name[] = { "TIPS", "DEBUG", "INFO", "WARN",
					    "ERROR" };

void zorvlog(int level, const char *module, const char *func, int line,
	     const char *fmt, ...)
{
	char buf[ZORV_LOG_LINE_LEN] = { 0 };
	const char *name;
	va_list args;
	int n;

	if (level == ZORV_LOG_TIPS) {
		return;
	}
	name = (level > ZORV_LOG_ERROR || level < 0) ? "????" :
						       g_level_name[level];
	n = snprintf_s(buf, ZORV_LOG_LINE_LEN - 1, ZORV_LOG_LINE_LEN - 2,
		       "%s: [%s]: %s: %d: ", module, name, func, line);
	// If the prefix fails, the text starts at the beginning of the buffer.
	if (n < 0) {
		n = 0;
	}
	if (n <= ZORV_LOG_LINE_LEN - 2) {
		va_start(args, fmt);
		(void)vsnprintf_s(buf + n, (size_t)(ZORV_LOG_LINE_LEN - 1 - n),
				  (size_t)(ZORV_LOG_LINE_LEN - 2 - n), fmt,
				  args);
		va_end(args);
	}
	printk("%s\n", buf);
}
EXPORT_SYMBOL(zorvlog);
