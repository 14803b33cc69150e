/* Reports that hand the writing to one lane function or model slot: register dumps, clock-slice
 * configuration and the full eye scan. */
#include "chip_serdes_dfx.h"

/* Clock slice 0 of the lane's macro. */
static u32 chip_serdes_dfx_dump_cs0(u32 chip_id, u32 phy_sds_id, char *out_str,
				    u32 str_len, u32 *str_offset)
{
	// Binding the slice number here gives the call the same signature as the other dumps, so it
	// fits a row of the table below.
	return chip_serdes_dump_cs_reg(chip_id, phy_sds_id, 0, out_str, str_len,
				       str_offset);
}

/* A dump by one lane function that takes (chip, lane, text sink), and the call a failure names. */
typedef struct {
	// Returns 0 on success; any other value is logged and passed up by chip_serdes_dfx_dump.
	u32 (*dump_fn)(u32 chip_id, u32 phy_sds_id, char *out_str, u32 str_len,
		       u32 *str_offset);
	const char *call_text;
} TAVIX_DFX_DUMP_S;

// These values index g_dfx_dump, so a new dump needs an enumerator before TAVIX_DFX_DUMP_NUM and a
// row at the same position.
enum {
	TAVIX_DFX_DUMP_DS,
	TAVIX_DFX_DUMP_CS,
	TAVIX_DFX_DUMP_CSDS,
	TAVIX_DFX_DUMP_RAM,
	TAVIX_DFX_DUMP_ADAPT_LOG,
	TAVIX_DFX_DUMP_NUM
};

/* One row per dump, in the order of the enum above. */
static const TAVIX_DFX_DUMP_S g_dfx_dump[] = {
	{
		.dump_fn = chip_serdes_dump_ds_reg,
		.call_text =
			"chip_serdes_dump_ds_reg(pst_key->cmd_para.chip_id, pst_key->cmd_para.start_sds_id, "
			"pst_data->out_str, pst_data->str_len, &pst_data->result_offset)",
	},
	{
		.dump_fn = chip_serdes_dfx_dump_cs0,
		.call_text =
			"chip_serdes_dump_cs_reg(pst_key->cmd_para.chip_id, pst_key->cmd_para.start_sds_id, 0, "
			"pst_data->out_str, pst_data->str_len, &pst_data->result_offset)",
	},
	{
		.dump_fn = chip_serdes_dump_csds_reg,
		.call_text =
			"chip_serdes_dump_csds_reg(pst_key->cmd_para.chip_id, pst_key->cmd_para.start_sds_id, "
			"pst_data->out_str, pst_data->str_len, &pst_data->result_offset)",
	},
	{
		.dump_fn = chip_serdes_dump_ram_reg,
		.call_text =
			"chip_serdes_dump_ram_reg(pst_key->cmd_para.chip_id, pst_key->cmd_para.start_sds_id, "
			"pst_data->out_str, pst_data->str_len, &pst_data->result_offset)",
	},
	{
		.dump_fn = chip_serdes_dump_adapt_log,
		.call_text =
			"chip_serdes_dump_adapt_log(pst_key->cmd_para.chip_id, pst_key->cmd_para.start_sds_id, "
			"pst_data->out_str, pst_data->str_len, &pst_data->result_offset)",
	},
};
// Catches a missing or extra row at compile time, but not two rows that changed places.
static_assert(sizeof(g_dfx_dump) / sizeof(g_dfx_dump[0]) == TAVIX_DFX_DUMP_NUM,
	      "one dump row per dump");

// Runs the dump for the start lane only; sds_num plays no part. func is the entry point's name for
// the log, and dump must be one of the enumerators, as it indexes the table unchecked.
static u32 chip_serdes_dfx_dump(const char *func,
				const TAVIX_SERDES_INFO_CMD_S *pst_key,
				TAVIX_SERDES_LOGOUT_S *pst_data, u32 dump)
{
	u32 ret = g_dfx_dump[dump].dump_fn(pst_key->cmd_para.chip_id,
					   pst_key->cmd_para.start_sds_id,
					   pst_data->out_str, pst_data->str_len,
					   &pst_data->result_offset);

	if (ret != 0) {
		SERDES_CHK_ERR_OF(func, g_dfx_dump[dump].call_text, ret);
		// A dump status of 2 leaves here as (2 << 4) | 1 = 33, and the dispatcher then adds its
		// own step to it.
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

/* One entry point per query type: the query table holds one function per type, and a failure line
 * names the entry point. */
u32 chip_serdes_query_dump_ds(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data)
{
	return chip_serdes_dfx_dump(__func__, pst_key, pst_data,
				    TAVIX_DFX_DUMP_DS);
}

// Covers clock slice 0 only, whereas chip_serdes_query_cs_cfg reports all slices of the macro.
u32 chip_serdes_query_dump_cs(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data)
{
	return chip_serdes_dfx_dump(__func__, pst_key, pst_data,
				    TAVIX_DFX_DUMP_CS);
}

u32 chip_serdes_query_dump_csds(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				TAVIX_SERDES_LOGOUT_S *pst_data)
{
	return chip_serdes_dfx_dump(__func__, pst_key, pst_data,
				    TAVIX_DFX_DUMP_CSDS);
}

u32 chip_serdes_query_dump_ram(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data)
{
	return chip_serdes_dfx_dump(__func__, pst_key, pst_data,
				    TAVIX_DFX_DUMP_RAM);
}

// Runs for type 27, SERDES_CMD_INFO_TYPE_END, the last entry of the query table.
u32 chip_serdes_query_dump_adapt_log(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				     TAVIX_SERDES_LOGOUT_S *pst_data)
{
	return chip_serdes_dfx_dump(__func__, pst_key, pst_data,
				    TAVIX_DFX_DUMP_ADAPT_LOG);
}

// Writes the macro number as a heading, then lets chip_serdes_show_cs_cfg add the slices' lines.
// The heading goes through the sink and the rest directly into out_str, and both use result_offset
// as the end of the text.
u32 chip_serdes_query_cs_cfg(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			     TAVIX_SERDES_LOGOUT_S *pst_data)
{
	u32 chip_id = pst_key->cmd_para.chip_id;
	u32 phy_sdsid = pst_key->cmd_para.start_sds_id;
	TAVSD_SINK_S sink;
	u32 macro_id = 0;
	u32 ret;

	tavix_logout_sink_init(&sink, pst_data);
	ret = chip_serdes_get_phy_2_macro(chip_id, phy_sdsid, &macro_id);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"chip_serdes_get_phy_2_macro(pst_key->cmd_para.chip_id, phy_sdsid, &macro_id)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	tavsd_sink_printf(&sink, "\n MacroId:%u", macro_id);
	/* The clock slices' lines go on only after the heading. */
	if (tavsd_sink_overflow(&sink)) {
		// Returned without a step of its own, so a heading that did not fit stays recognisable as
		// 0xE018 until the dispatcher adds its step.
		return TAVIX_ERR_PRINT;
	}
	/* A clock-slice number beyond the macro's selects all of its clock slices. */
	ret = chip_serdes_show_cs_cfg(chip_id, phy_sdsid, TAVIX_MAX_OF_2BIT,
				      pst_data->out_str, pst_data->str_len,
				      &pst_data->result_offset);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"chip_serdes_show_cs_cfg(pst_key->cmd_para.chip_id, phy_sdsid, TAVIX_MAX_OF_2BIT, "
			"pst_data->out_str, pst_data->str_len, &pst_data->result_offset)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

// Scans the eye of the start lane twice and lets the model function write the text. The lane
// lookup, the slot test and the data rate come first, so a failure in any of them ends the report
// before a scan starts. The low four bits of the status tell the step: 1 lookup, 2 empty slot, 3
// data rate, 4 scan.
u32 chip_serdes_query_eye_full(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data)
{
	// The order here is the order in which the scans run and add their text.
	static const TAVIX_SERDES_EYE_SCAN_MODE_E scan_modes[] = {
		TAVIX_SERDES_AUTO_OUTER_EYE_SCAN_VER,
		TAVIX_SERDES_AUTO_INNER_EYE_SCAN_VER
	};
	u32 chip_id = pst_key->cmd_para.chip_id;
	u32 phy_sds_id = pst_key->cmd_para.start_sds_id;
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	// Starts zeroed; the rate and eye mode are set once below, and scan_mode changes with each
	// pass.
	TAVIX_EYE_MODE_SEL_S eye_cfg = {};
	u32 status = 0;
	u32 ret;
	u32 i;

	ret = CHIP_SERDES_DFX_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
					   &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	// The slot is called directly in the loop below, so an empty one has to be caught here.
	if (tavix_cfg_func->tavsd_eye_scan_full == NULL) {
		SERDES_PARA_ERR("tavix_cfg_func->tavsd_eye_scan_full == NULL");
		return 2;
	}
	ret = chip_serdes_get_data_rate(chip_id, phy_sds_id,
					&(eye_cfg.data_rate_k));
	if (ret != 0) {
		SERDES_CHK_ERR(
			"chip_serdes_get_data_rate(chip_id, phy_sds_id, &(eye_cfg.data_rate_k))",
			ret);
		return SERDES_STEP(ret, 3);
	}
	// eye_mode shares a union with adc_param, so the sender of this command must have filled the
	// eye_mode member.
	eye_cfg.eye_mode = pst_key->eye_mode;
	/* Both scans always run: the outer eye, then the inner one. */
	for (i = 0; i < ARRAY_SIZE(scan_modes); i++) {
		eye_cfg.scan_mode = scan_modes[i];
		// The statuses are ORed, so a failed outer scan does not stop the inner one. Results 1 and
		// 4 combine to 5 and are returned as (5 << 4) | 4 = 84, which no longer tells which scan
		// gave which bits.
		status |= tavix_cfg_func->tavsd_eye_scan_full(
			&chip_info, chip_info.ds_id, &eye_cfg,
			pst_data->out_str, pst_data->str_len,
			&pst_data->result_offset);
	}
	if (status != 0) {
		SERDES_CHK_ERR("ret", status);
		return SERDES_STEP(status, 4);
	}
	return 0;
}

// Gives the same report as SERDES_EYESCAN_FULL under its own type; a failed lane lookup is logged
// under the name chip_serdes_query_eye_full for both.
u32 chip_serdes_query_eye_full_print(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				     TAVIX_SERDES_LOGOUT_S *pst_data)
{
	return chip_serdes_query_eye_full(pst_key, pst_data);
}
