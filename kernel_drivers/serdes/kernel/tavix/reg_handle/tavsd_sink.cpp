/* Bounded append to a caller's text sink. */
#include <safemem.h>

#include "tavsd_sink.h"

u32 tavsd_sink_print(char *out_str, u32 str_len, u32 *str_offset,
		     const char *fmt, ...)
{
	va_list args;
	u32 room;
	int ret;

	if (out_str == NULL || str_offset == NULL || *str_offset >= str_len) {
		return 0;
	}
	room = str_len - *str_offset;
	va_start(args, fmt);
	ret = vsnprintf_s(out_str + *str_offset, room, room - 1, fmt, args);
	va_end(args);
	if (ret < 0) {
		return 1;
	}
	*str_offset += (u32)ret;
	return 0;
}
