/* Register dumps: into a caller's text sink (resumable), to the diagnostic log, and the whole macro
 * to the kernel log. */
#include <safemem.h>

#include "tavsd_cfg_func.h"
#include "tavsd_reg.h"
#include "tavsd_sink.h"

// Walks a range of the model's field map, reads each whole-register entry for one lane or clock
// slice and turns the values into text. tavsd_dump_reg writes into a caller's sink and records
// where it stopped, so a later call can go on from there. tavsd_dump_reg_diag_log prints line by
// line without a sink. tavsd_dump_to_log supplies its own buffer, lets the model's dump handler
// fill it and prints the result in one message.
#define TAVSD_DIAG_LINE_LEN 100
// With TAVSD_DUMP_RESERVE at 532, tavsd_dump_reg starts a new entry in this buffer only while the
// offset is below 4468.
#define TAVSD_LOG_DUMP_LEN 5000
#define TAVSD_ONLY_VALUE_PER_LINE 16

static const TAVIX_CFG_FUN_REGISTER_S *
tavsd_macro_cfg_func(const CHIP_SERDES_INFO_ALL_S *chip_info)
{
	return tavsd_cfg_fun_ptr_get(
		chip_info->chip_info->chip_macro_info[chip_info->macro_id]
			.tavix_model);
}

/* Stop before an entry when the room left could not take it. */
static bool tavsd_dump_room_short(const TAVIX_SERDES_DUMP_S *dump_data)
{
	u32 offset = *dump_data->ptr_str_offset;

	// The first test also protects the unsigned subtraction, which would wrap to a huge room if
	// the offset were past str_len.
	return offset >= dump_data->str_len ||
	       dump_data->str_len - offset <= TAVSD_DUMP_RESERVE;
}

/* The message names the dump itself. */
static u32 tavsd_dump_sink_end(const TAVIX_SERDES_DUMP_S *dump_data,
			       const char *func, int line)
{
	if (dump_data->out_str == NULL || dump_data->ptr_str_offset == NULL) {
		SERDES_PARA_ERR_AT(
			func, line,
			"((out_str == NULL) || (str_offset == NULL))");
		return 1;
	}
	return 0;
}

// Covers field_start up to but not including field_end. A return of 0 does not by itself mean the
// range is finished: the caller has to look at *ptr_cur_field_id, which holds the next entry to
// dump or 0 when the end was reached.
u32 tavsd_dump_reg(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 cs_ds_id,
		   u32 field_start, u32 field_end,
		   TAVIX_SERDES_DUMP_S *dump_data)
{
	const SERDES_REG_S *reg_map =
		tavsd_macro_cfg_func(chip_info)->module_reg_ptr;
	u32 *off = dump_data->ptr_str_offset;
	TAVSD_SINK_S sink;
	u32 reg_value = 0;
	u32 reg_count = 0;
	u32 i;

	tavsd_sink_init(&sink, dump_data->out_str, dump_data->str_len, off);
	// Only the register-value format has a heading, and clearing the flag afterwards keeps it from
	// being repeated when the dump is resumed.
	if (dump_data->log_type == TAVIX_DUMP_LOG_REG_VALUE &&
	    dump_data->first_print_flag == 1) {
		tavsd_sink_printf(
			&sink,
			"\n[-------Macro%uCS/DS%u-------]\nAddr   Value   DefVal   RegName",
			chip_info->macro_id, cs_ds_id);
		/* The heading is printed again by a dump that could not show it. */
		if (tavsd_sink_overflow(&sink)) {
			return 1;
		}
		dump_data->first_print_flag = 0;
	}
	for (i = field_start; i < field_end; i++) {
		const SERDES_REG_S *entry = &reg_map[i];
		u32 addr;

		// Two characters are the minimum because the normal format prints name_[0] and name_[1]
		// separately.
		if (entry->name_ == NULL || osal_strlen(entry->name_) < 2) {
			continue;
		}
		if (off != NULL && tavsd_dump_room_short(dump_data)) {
			*dump_data->ptr_cur_field_id = i;
			return tavsd_dump_sink_end(dump_data, __func__,
						   __LINE__);
		}
		// A field entry causes no access of its own. It is cut out of reg_value, the last whole
		// register read in this call, so the map has to list a register ahead of its fields.
		if (entry->reg_flag == 0) {
			if (dump_data->log_type == TAVIX_DUMP_LOG_NORMAL) {
				// The bit range is printed as high:low, so pos 4 and width 3 give [6:4]. Width 32
				// gets its own mask because shifting a 32-bit value by 32 is undefined.
				tavsd_sink_printf(
					&sink, "\n\t%s[%d:%u] 0x%lx",
					entry->name_,
					(int)(entry->pos + entry->width - 1),
					(u32)entry->pos,
					(unsigned long)((reg_value >>
							 entry->pos) &
							((entry->width >= 32) ?
								 0xFFFFFFFFU :
								 ((1U
								   << entry->width) -
								  1U))));
			}
		} else {
			// Sign-extending the stride before the unsigned multiply lets a negative stride work
			// through wraparound: offset -0x100 with id 2 lowers the address by 0x200.
			addr = entry->reg_addr +
			       (u32)(s32)entry->offset * cs_ds_id;
			(void)tavsd_read_reg_by_addr(chip_info, addr,
						     &reg_value);
			switch (dump_data->log_type) {
			case TAVIX_DUMP_LOG_NORMAL:
				tavsd_sink_printf(&sink,
						  "\n[Macro%u%c%c%u]%s:0x%x",
						  chip_info->macro_id,
						  entry->name_[0],
						  entry->name_[1], cs_ds_id,
						  entry->name_, reg_value);
				break;
			case TAVIX_DUMP_LOG_REG_VALUE:
				tavsd_sink_printf(&sink,
						  "\n0x%04x  0x%04x  %-6s",
						  addr, reg_value,
						  entry->name_);
				break;
			case TAVIX_DUMP_LOG_ONLY_VALUE:
				// reg_count counts printed registers, not map entries, so skipped entries do not
				// shorten a line of 16.
				if (reg_count % TAVSD_ONLY_VALUE_PER_LINE ==
				    0) {
					tavsd_sink_printf(&sink, "\n");
				}
				tavsd_sink_printf(&sink, "%04x ", reg_value);
				reg_count++;
				break;
			default:
				osal_printf(
					"\n chip%u macro%u cs_ds_id%u error dump log type[%u]!! ",
					chip_info->chip_id, chip_info->macro_id,
					cs_ds_id, (u32)dump_data->log_type);
				return 1;
			}
		}
		/* No further register is read for a dump that cannot show it. */
		if (tavsd_sink_overflow(&sink)) {
			return 1;
		}
	}
	*dump_data->ptr_cur_field_id = 0;
	return tavsd_dump_sink_end(dump_data, __func__, __LINE__);
}

// Prints whole registers only, and only those whose reg_version has the bit of this macro's model;
// model 3, for example, needs bit 0x8.
u32 tavsd_dump_reg_diag_log(const CHIP_SERDES_INFO_ALL_S *chip_info,
			    u32 cs_ds_id, u32 field_start, u32 field_end)
{
	const SERDES_REG_S *reg_map =
		tavsd_macro_cfg_func(chip_info)->module_reg_ptr;
	u32 model_bit =
		1U << chip_info->chip_info->chip_macro_info[chip_info->macro_id]
			      .tavix_model;
	char line[TAVSD_DIAG_LINE_LEN];
	u32 i;

	for (i = field_start; i < field_end; i++) {
		const SERDES_REG_S *entry = &reg_map[i];
		u32 reg_value = model_bit;

		if (entry->reg_flag == 0 ||
		    (entry->reg_version & model_bit) == 0) {
			continue;
		}
		(void)tavsd_read_reg_by_addr(
			chip_info,
			entry->reg_addr + (u32)(s32)entry->offset * cs_ds_id,
			&reg_value);
		if (memset_s(line, sizeof(line), 0, sizeof(line)) != EOK) {
			SERDES_PARA_ERR("res != EOK");
			return 1;
		}
		// Besides the name, the line needs at most 13 bytes: newline, ":0x", eight digits and the
		// terminator. A name of up to 87 characters therefore fits, and a formatting failure ends
		// the dump with 2.
		if (sprintf_s(line, sizeof(line), "\n%s:0x%x", entry->name_,
			      reg_value) < 0) {
			SERDES_PARA_ERR("ret < 0");
			return 2;
		}
		osal_printf("%s", line);
	}
	return 0;
}

u32 tavsd_dump_to_log(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 cs_ds_id,
		      TAVIX_LOG_TYPE_E log_type)
{
	const TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func =
		tavsd_macro_cfg_func(chip_info);
	TAVIX_SERDES_DUMP_S dump_data;
	u32 str_offset = 0;
	u32 cur_field_id = 0;
	char *buf;

	// The cast to unsigned makes a negative enum value fail this test too.
	if ((u32)log_type > TAVIX_LOG_DS) {
		SERDES_PARA_ERR("log_type >= TAVIX_LOG_END");
		return 1;
	}
	// Both handlers are required, even though one call uses just one of them.
	if (tavix_cfg_func->tavsd_dump_cs_reg == NULL) {
		SERDES_PARA_ERR("tavix_cfg_func->tavsd_dump_cs_reg == NULL");
		return 2;
	}
	if (tavix_cfg_func->tavsd_dump_csds_reg == NULL) {
		SERDES_PARA_ERR("tavix_cfg_func->tavsd_dump_csds_reg == NULL");
		return 3;
	}
	// Zeroed memory makes buf a valid empty string even if the handler writes nothing.
	buf = (char *)osal_malloc_zero(TAVSD_LOG_DUMP_LEN);
	if (buf == NULL) {
		return 4;
	}
	dump_data.str_len = TAVSD_LOG_DUMP_LEN;
	dump_data.out_str = buf;
	// The offset and the resume position live on this stack frame, so the handler may use
	// dump_data only during the call.
	dump_data.ptr_str_offset = &str_offset;
	dump_data.ptr_cur_field_id = &cur_field_id;
	dump_data.log_type = TAVIX_DUMP_LOG_ONLY_VALUE;
	dump_data.first_print_flag = 1;
	if (log_type == TAVIX_LOG_CS) {
		tavix_cfg_func->tavsd_dump_cs_reg(chip_info, cs_ds_id,
						  &dump_data);
	} else {
		tavix_cfg_func->tavsd_dump_csds_reg(chip_info, cs_ds_id,
						    &dump_data);
	}
	osal_printf(
		"\n chip%u macro%u cs_ds_id%u dump log, log_type[%u]: %s\r\n",
		chip_info->chip_id, chip_info->macro_id, cs_ds_id,
		(u32)log_type, buf);
	osal_free(buf);
	return 0;
}
