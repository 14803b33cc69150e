/* Fixed-point text of dividend / divider with up to four fraction digits, truncated toward zero. */
#include "tavsd_reg.h"
#include "tavsd_sink.h"

static const s64 g_tavsd_float_scale[] = { 1, 10, 100, 1000, 10000 };

u32 tavsd_float_value_str(int32 dividend, int32 divider, int32 precision,
			  char *out_str, u32 str_len, u32 *str_offset)
{
	s64 scale;
	s64 quotient;
	s64 rest;
	TAVSD_SINK_S sink;
	int32 product;
	int32 i;

	if (divider == 0 || precision < 0 || precision > 4) {
		return 1;
	}
	scale = g_tavsd_float_scale[precision];
	product = (int32)((s64)dividend * scale);
	if ((s64)product / scale != dividend) {
		return 1;
	}
	/* 64-bit so that the most negative product divided by -1 stays defined. */
	quotient = (s64)product / divider;
	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	if (quotient < 0) {
		tavsd_sink_printf(&sink, "-");
		quotient = -quotient;
	}
	tavsd_sink_printf(&sink, "%u.", (u32)(quotient / scale));
	rest = quotient - (quotient / scale) * scale;
	for (i = precision - 1; i >= 0; i--) {
		tavsd_sink_printf(&sink, "%u",
				  (u32)((rest / g_tavsd_float_scale[i]) % 10));
	}
	return tavsd_sink_overflow(&sink) ? 1 : 0;
}
