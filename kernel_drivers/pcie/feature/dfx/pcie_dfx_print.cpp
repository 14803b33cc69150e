/* Text output of the diagnostics into a caller's buffer, and their common port check. */
#include <linux/errno.h>
#include <stdarg.h>

#include "pcie_dfx.h"
#include "pcie_reg_base.h"
#include "safemem.h"
#include "zorv_log.h"

// Appends formatted text behind what the caller's buffer already holds and moves used_lenth on
// only when formatting succeeds. A missing or full buffer is skipped with 0, so reports can run
// for the log alone.
int pcie_print_append(struct print_info *info, const char *fmt, ...)
{
	size_t room;
	va_list args;
	int n;

	if (info == NULL || info->buff == NULL ||
	    info->used_lenth >= info->buff_size) {
		return 0;
	}
	room = info->buff_size - info->used_lenth;
	va_start(args, fmt);
	n = vsnprintf_s(info->buff + info->used_lenth, room, room - 1, fmt,
			args);
	va_end(args);
	if (n < 0) {
		return PCIE_PRINT_FAIL;
	}
	info->used_lenth += (size_t)n;
	return 0;
}

// Port ids count through all loaded chips, so two chips accept 0 to 39.
int pcie_dfx_port_check(u32 port_id)
{
	if (port_id >= env_chips * PORTS_PER_CHIP) {
		PCIE_ERR("Port_id(%u) is over MAX_PORTS_PROD(%u)\n", port_id,
			 env_chips * PORTS_PER_CHIP);
		return -EINVAL;
	}
	return 0;
}
