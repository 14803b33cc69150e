/* Bounded append to a caller's text sink. */
#include <stdarg.h>
#include <safemem.h>

#include "tavsd_sink.h"

// Formats text pieces into a caller's buffer at a running offset that moves by the characters
// written, so the next piece overwrites the terminator, and turns a negative formatting result
// into the sink's sticky flag.
static u32 tavsd_sink_vprint(char *out_str, u32 str_len, u32 *str_offset,
			     const char *fmt, va_list args)
{
	u32 room;
	int ret;

	if (out_str == NULL || str_offset == NULL || *str_offset >= str_len) {
		return 0;
	}
	room = str_len - *str_offset;
	// The count is one below the room, which keeps a byte for the terminator.
	ret = vsnprintf_s(out_str + *str_offset, room, room - 1, fmt, args);
	if (ret < 0) {
		return 1;
	}
	*str_offset += (u32)ret;
	return 0;
}

void tavsd_sink_init(TAVSD_SINK_S *sink, char *out_str, u32 str_len,
		     u32 *str_offset)
{
	sink->out_str = out_str;
	sink->str_len = str_len;
	sink->str_offset = str_offset;
	sink->overflow = false;
}

void tavsd_sink_printf(TAVSD_SINK_S *sink, const char *fmt, ...)
{
	va_list args;

	if (sink->overflow) {
		return;
	}
	va_start(args, fmt);
	if (tavsd_sink_vprint(sink->out_str, sink->str_len, sink->str_offset,
			      fmt, args) != 0) {
		sink->overflow = true;
	}
	va_end(args);
}
