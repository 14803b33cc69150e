/* Bounded append to a caller's text sink (buffer, size, running offset). */
#ifndef TAVSD_SINK_H
#define TAVSD_SINK_H

#include "osal.h"

/* Appends at out_str + *str_offset while the offset is below str_len; nothing without a buffer or
 * an offset. Returns 0, or 1 when the piece does not fit (the offset then stays). */
u32 tavsd_sink_print(char *out_str, u32 str_len, u32 *str_offset,
		     const char *fmt, ...)
	__attribute__((format(printf, 4, 5)));

#endif
