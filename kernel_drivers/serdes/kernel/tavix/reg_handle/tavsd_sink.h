/* Bounded append to a caller's text sink (buffer, size, running offset). */
#ifndef TAVSD_SINK_H
#define TAVSD_SINK_H

#include "osal.h"

/* A report's text, kept as seq_file keeps one: the first piece that does not fit sets a sticky
 * overflow, every later piece is dropped, and the report checks the overflow once when done. The
 * running offset stays the caller's. */
typedef struct {
	char *out_str;
	u32 str_len;
	u32 *str_offset;
	bool overflow;
} TAVSD_SINK_S;

void tavsd_sink_init(TAVSD_SINK_S *sink, char *out_str, u32 str_len,
		     u32 *str_offset);
/* Appends at out_str + *str_offset while the offset is below str_len; nothing without a buffer or
 * an offset, nor once the sink has overflowed. A piece that does not fit leaves the offset. */
void tavsd_sink_printf(TAVSD_SINK_S *sink, const char *fmt, ...)
	__attribute__((format(printf, 2, 3)));

static inline bool tavsd_sink_overflow(const TAVSD_SINK_S *sink)
{
	return sink->overflow;
}

#endif
