/* Per-lane operations with text results: RX configuration, register dumps and MCU memory dumps. The
 * class slot runs even without a sink (it then writes no text); only the result tells the caller. */
#include "chip0_lane_ops.h"

// Each operation resolves the lane into chip_info and its class table, then lets one class slot
// write into the caller's buffer. The sink test comes last and only picks the final status, so a
// missing buffer or offset is reported after the slot has run, not instead of running it. The RX
// configuration, ram and rom functions pass buffer, length and offset straight to the slot, while
// the cs, ds and csds dumps wrap them in a TAVIX_SERDES_DUMP_S first. Nothing is kept between
// calls here.
static u32 chip0_sink_given(const char *out_str, const u32 *str_offset)
{
	return (out_str != NULL && str_offset != NULL) ? 1U : 0U;
}

u32 chip0_serdes_show_rx_cfg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	ret = CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_show_rx_cfg, 2, &chip_info,
			      chip_info.ds_id, out_str, str_len, str_offset);
	if (ret != 0) {
		return ret;
	}
	// The slot has already succeeded here, so this 3 means its text had nowhere to go, not that
	// the work was skipped.
	return chip0_sink_given(out_str, str_offset) ? 0 : 3;
}

u32 chip0_serdes_dump_ram_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			      u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	// Unlike the RX configuration slot, this one gets no separate lane argument; it sees the lane
	// only through chip_info.
	ret = CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_dump_ram_reg, 3, &chip_info,
			      out_str, str_len, str_offset);
	if (ret != 0) {
		return ret;
	}
	return chip0_sink_given(out_str, str_offset) ? 0 : 1;
}

u32 chip0_serdes_dump_rom_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			      u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	ret = CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_dump_rom_reg, 3, &chip_info,
			      out_str, str_len, str_offset);
	if (ret != 0) {
		return ret;
	}
	return chip0_sink_given(out_str, str_offset) ? 0 : 1;
}

/* The dumps start from the first field in the plain layout. */
static void chip0_dump_sink_init(TAVIX_SERDES_DUMP_S *dump_data, char *out_str,
				 u32 str_len, u32 *str_offset,
				 u32 *cur_field_id)
{
	*cur_field_id = 0;
	dump_data->str_len = str_len;
	dump_data->out_str = out_str;
	dump_data->ptr_str_offset = str_offset;
	// Only the address of the counter is stored, so the caller's variable must outlive the slot
	// call. The three dumps below keep both as locals of one function, which ensures that.
	dump_data->ptr_cur_field_id = cur_field_id;
	dump_data->log_type = TAVIX_DUMP_LOG_NORMAL;
	dump_data->first_print_flag = 1;
}

u32 chip0_serdes_dump_cs_reg(u32 chip_id, u32 phy_sds_id, u32 cs_id,
			     char *out_str, u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;
	TAVIX_SERDES_DUMP_S dump_data;
	u32 cur_field_id;

	(void)cs_id;
	chip0_dump_sink_init(&dump_data, out_str, str_len, str_offset,
			     &cur_field_id);
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	// This slot is tested and called directly, and no status is taken from it. The result is 2
	// when the class lacks the slot, 3 when it ran without a full sink, and 0 otherwise, which
	// says nothing about how the dump itself went.
	if (tavix_cfg_func->tavsd_dump_cs_reg == NULL) {
		return 2;
	}
	tavix_cfg_func->tavsd_dump_cs_reg(&chip_info, 0, &dump_data);
	return chip0_sink_given(out_str, str_offset) ? 0 : 3;
}

u32 chip0_serdes_dump_ds_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;
	TAVIX_SERDES_DUMP_S dump_data;
	u32 cur_field_id;

	chip0_dump_sink_init(&dump_data, out_str, str_len, str_offset,
			     &cur_field_id);
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	// The statuses here sit one above those of the cs dump: 3 for a missing slot, 4 for a missing
	// sink.
	if (tavix_cfg_func->tavsd_dump_ds_reg == NULL) {
		return 3;
	}
	tavix_cfg_func->tavsd_dump_ds_reg(&chip_info, chip_info.ds_id,
					  &dump_data);
	return chip0_sink_given(out_str, str_offset) ? 0 : 4;
}

// Takes the same path and gives the same statuses as the ds dump; only the slot differs.
u32 chip0_serdes_dump_csds_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			       u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;
	TAVIX_SERDES_DUMP_S dump_data;
	u32 cur_field_id;

	chip0_dump_sink_init(&dump_data, out_str, str_len, str_offset,
			     &cur_field_id);
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	if (tavix_cfg_func->tavsd_dump_csds_reg == NULL) {
		return 3;
	}
	tavix_cfg_func->tavsd_dump_csds_reg(&chip_info, chip_info.ds_id,
					    &dump_data);
	return chip0_sink_given(out_str, str_offset) ? 0 : 4;
}
