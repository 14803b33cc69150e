/* Register dumps of a 16G-class macro: its clock slice, a lane, both, and MCU RAM. The map is laid
 * out as clock-slice fields, lane fields, MCU control fields and firmware API fields. */
#include "tavsd_sink.h"
#include "tavsd_tq5r2.h"

#define TQ5_DUMP_CS_END TQ5_DS_RX_CSR0_ALLf /* first lane field */
#define TQ5_DUMP_DS_END TQ5_CP_CSR0_ALLf /* first MCU control field */
#define TQ5_DUMP_CP_END TQ5_TOPAPI_CSR0_ALLf /* first firmware API field */
#define TQ5_MCU_RAM_END 0x20000U

typedef struct {
	u32 first;
	u32 end;
	bool by_lane; /* addressed with the lane, else with id 0 */
} TQ5_DUMP_RANGE_S;

/* Values-only dumps open with a line naming what follows; false when that line could not be printed. */
static bool tavsd_dump_header_tq5r2(CTX_S *chip_info, const char *fmt, u32 id,
				    TAVIX_SERDES_DUMP_S *dump_data)
{
	TAVSD_SINK_S sink;

	if (dump_data->log_type != TAVIX_DUMP_LOG_ONLY_VALUE ||
	    dump_data->out_str == NULL || dump_data->ptr_str_offset == NULL ||
	    *dump_data->ptr_str_offset >= dump_data->str_len) {
		return true;
	}
	tavsd_sink_init(&sink, dump_data->out_str, dump_data->str_len,
			dump_data->ptr_str_offset);
	tavsd_sink_printf(&sink, fmt, chip_info->chip_id, chip_info->macro_id,
			  id);
	return !tavsd_sink_overflow(&sink);
}

static u32 tavsd_dump_cur_tq5r2(const TAVIX_SERDES_DUMP_S *dump_data)
{
	return (dump_data->ptr_cur_field_id != NULL) ?
		       *dump_data->ptr_cur_field_id :
		       0;
}

/* Continues from the sink's current field id; stops where the dump ran out of room. */
static void tavsd_dump_ranges_tq5r2(CTX_S *chip_info, u32 ds_id,
				    const TQ5_DUMP_RANGE_S *ranges, u32 num,
				    TAVIX_SERDES_DUMP_S *dump_data)
{
	u32 start = tavsd_dump_cur_tq5r2(dump_data);
	u32 i;

	for (i = 0; i < num; i++) {
		if (start >= ranges[i].end) {
			continue;
		}
		(void)tavsd_dump_reg(
			chip_info, ranges[i].by_lane ? ds_id : TAVIX_MCU_ID,
			(start > ranges[i].first) ? start : ranges[i].first,
			ranges[i].end, dump_data);
		if (tavsd_dump_cur_tq5r2(dump_data) != 0) {
			return;
		}
		start = 0;
	}
}

void tavsd_dump_cs_reg_tq5r2(CTX_S *chip_info, u32 cs_id,
			     TAVIX_SERDES_DUMP_S *dump_data)
{
	static const TQ5_DUMP_RANGE_S ranges[] = { { 0, TQ5_DUMP_CS_END,
						     true } };

	if (!tavsd_dump_header_tq5r2(chip_info,
				     "\nChip%u Macro%u CS%u RegValue", cs_id,
				     dump_data)) {
		return;
	}
	tavsd_dump_ranges_tq5r2(chip_info, cs_id, ranges, 1, dump_data);
}

void tavsd_dump_ds_reg_tq5r2(CTX_S *chip_info, u32 ds_id,
			     TAVIX_SERDES_DUMP_S *dump_data)
{
	static const TQ5_DUMP_RANGE_S ranges[] = {
		{ TQ5_DUMP_CS_END, TQ5_DUMP_DS_END, true },
		{ TQ5_DUMP_DS_END, TQ5_DUMP_CP_END, false },
		{ TQ5_DUMP_CP_END, TQ5_REG_NUM, true },
	};

	if (!tavsd_dump_header_tq5r2(chip_info,
				     "\nChip%u Macro%u DS%u RegValue", ds_id,
				     dump_data)) {
		return;
	}
	tavsd_dump_ranges_tq5r2(chip_info, ds_id, ranges, ARRAY_SIZE(ranges),
				dump_data);
}

/* The clock slice that feeds the lane, then the lane. */
void tavsd_dump_csds_reg_tq5r2(CTX_S *chip_info, u32 ds_id,
			       TAVIX_SERDES_DUMP_S *dump_data)
{
	u32 cs_id = 0;

	(void)tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, TQ5_CLKSPINESELf,
			     &cs_id);
	if (tavsd_dump_cur_tq5r2(dump_data) < TQ5_DUMP_CS_END) {
		tavsd_dump_cs_reg_tq5r2(chip_info, cs_id, dump_data);
	}
	if (tavsd_dump_cur_tq5r2(dump_data) == 0 ||
	    tavsd_dump_cur_tq5r2(dump_data) >= TQ5_DUMP_CS_END) {
		tavsd_dump_ds_reg_tq5r2(chip_info, ds_id, dump_data);
	}
}

u32 tavsd_dump_ram_reg_tq5r2(CTX_S *chip_info, char *out_str, u32 str_len,
			     u32 *str_offset)
{
	TAVSD_SINK_S sink;
	u32 value;
	u32 addr;

	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	for (addr = TAVSD_MCU_RAM_BASE; addr < TQ5_MCU_RAM_END; addr += 2) {
		value = 0;
		(void)tavsd_read_reg_by_addr(chip_info, addr, &value);
		if (addr % 16 == 0) {
			tavsd_sink_printf(&sink, "\n%x:", addr);
		}
		tavsd_sink_printf(&sink, "%04x ", value);
		/* No further word is read for a dump that cannot show it. */
		if (tavsd_sink_overflow(&sink)) {
			return 1;
		}
	}
	return 0;
}
