/* Reports over a lane range or a whole chip: PRBS status, four-point eye, lane configuration, DPM
 * information and the main-information lines. */
#include "chip_serdes_dfx.h"
#include "tavsd_save.h"

// Types 0 to 9 are accepted; a higher one is reported as a read error and never reaches the name
// lookup.
#define TAVIX_PRBS_TYPE_MAX 9U
#define TAVIX_USE_MODE_NAME_LEN 32U

/* One lane's read and line of a range report, given the lane's macro and lane in macro and the
 * report's record, which is cleared once before the first lane. */
typedef void (*TAVIX_DFX_LANE_LINE_PTR)(const TAVIX_CMD_PARA_S *para,
					TAVSD_SINK_S *sink, u32 lane,
					u32 macro_id, u32 ds_id, void *rec);

/* Walks the key's lanes; a lane that cannot be mapped ends the walk, earlier lines stay. A line
 * that does not fit ends it too, before the next lane is read. */
static u32 chip_serdes_dfx_lane_walk(const char *func,
				     const TAVIX_SERDES_INFO_CMD_S *pst_key,
				     TAVIX_SERDES_LOGOUT_S *pst_data,
				     TAVIX_DFX_LANE_LINE_PTR line_fn, void *rec)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVSD_SINK_S sink;
	u32 macro_id = 0;
	u32 ds_id = 0;
	u32 ret;
	u32 i;

	tavix_logout_sink_init(&sink, pst_data);
	// Start 8 with count 2 visits lanes 8 and 9; a count of 0 visits none and gives an empty
	// report.
	for (i = para->start_sds_id; i < para->start_sds_id + para->sds_num &&
				     !tavsd_sink_overflow(&sink);
	     i++) {
		ret = chip_serdes_get_phy_2_ds(para->chip_id, i, &macro_id,
					       &ds_id);
		if (ret != 0) {
			// The caller's function name is passed along so that the log names the query that was
			// asked for and not this shared walk.
			SERDES_CHK_ERR_OF(
				func,
				"chip_serdes_get_phy_2_ds(pst_key->cmd_para.chip_id, i, &macro_id, &ds_id)",
				ret);
			return SERDES_STEP(ret, 1);
		}
		// The line function returns nothing, so a lane whose read fails can only say so in its own
		// line, and the walk goes on to the next lane.
		line_fn(para, &sink, i, macro_id, ds_id, rec);
	}
	return tavix_report_status(&sink, 0);
}

// Reads and prints the PRBS state of one lane. The record still holds the previous lane's values
// on entry, so its fields are printed only after a good read.
static void chip_serdes_dfx_prbs_line(const TAVIX_CMD_PARA_S *para,
				      TAVSD_SINK_S *sink, u32 lane,
				      u32 macro_id, u32 ds_id, void *rec)
{
	SERDES_PRBS_STATUS_S *st = (SERDES_PRBS_STATUS_S *)rec;
	u32 ret = chip_serdes_get_prbs_status(para->chip_id, lane, st);

	// The type is tested as well because it goes into the name lookup below. A good read with type
	// 10 therefore prints the error line with ret 0x0.
	if (ret != 0 || st->check_type > TAVIX_PRBS_TYPE_MAX) {
		tavsd_sink_printf(
			sink, "\n PhySds %02u(%02u,%02u) read err ret 0x%x ",
			lane, macro_id, ds_id, ret);
		return;
	}
	tavsd_sink_printf(
		sink,
		"\n PhySds %02u(%02u,%02u) prbs: en %u, type %s, state %u, cnt 0x%-4x;  alos: %u",
		lane, macro_id, ds_id, st->check_en,
		chip_serdes_prbs_name(st->check_type), st->error_status,
		st->error_cnt, st->alos_status);
}

// The record lives on this stack frame, which is enough because the walk finishes before the
// function returns.
u32 chip_serdes_query_prbs_status(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				  TAVIX_SERDES_LOGOUT_S *pst_data)
{
	SERDES_PRBS_STATUS_S st = {};

	return chip_serdes_dfx_lane_walk(__func__, pst_key, pst_data,
					 chip_serdes_dfx_prbs_line, &st);
}

// Runs a four-point scan for one lane and prints the four edges. A failed scan prints its code
// instead, so edges left from an earlier lane never appear under this one.
static void chip_serdes_dfx_eye_line(const TAVIX_CMD_PARA_S *para,
				     TAVSD_SINK_S *sink, u32 lane, u32 macro_id,
				     u32 ds_id, void *rec)
{
	TAVIX_EYE_RESULT_S *eye = (TAVIX_EYE_RESULT_S *)rec;
	u32 ret = chip_serdes_eye_scan_four_point(para->chip_id, lane, eye);

	if (ret != 0) {
		tavsd_sink_printf(
			sink,
			"\n PhySds %02u(%02u,%02u) eye read fail! ret 0x%x ",
			lane, macro_id, ds_id, ret);
		return;
	}
	tavsd_sink_printf(
		sink,
		"\n PhySds %02u(%02u,%02u) eye: low:%4d,    top:%4d,    left:%3d,  right:%3d  ",
		lane, macro_id, ds_id, eye->iVn, eye->iVp, eye->iPn, eye->iPp);
}

u32 chip_serdes_query_eye_four_point(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				     TAVIX_SERDES_LOGOUT_S *pst_data)
{
	TAVIX_EYE_RESULT_S eye = {};

	return chip_serdes_dfx_lane_walk(__func__, pst_key, pst_data,
					 chip_serdes_dfx_eye_line, &eye);
}

// Each lane's text comes from two writers: the heading goes through the sink, the body is written
// by the helper straight into the report buffer. Both have to advance the same offset, or the body
// would not follow its heading. The first lane that fails ends the report, and the text so far
// stays.
u32 chip_serdes_query_ds_cfg(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			     TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVSD_SINK_S sink;
	u32 ret;
	u32 i;

	tavix_logout_sink_init(&sink, pst_data);
	for (i = para->start_sds_id; i < para->start_sds_id + para->sds_num;
	     i++) {
		tavsd_sink_printf(&sink, "\nphy_sds_id %u--------", i);
		/* The lane's lines go on only after its heading. */
		if (tavsd_sink_overflow(&sink)) {
			return TAVIX_ERR_PRINT;
		}
		ret = chip_serdes_show_ds_cfg(para->chip_id, i,
					      pst_data->out_str,
					      pst_data->str_len,
					      &pst_data->result_offset);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"chip_serdes_show_ds_cfg(pst_key->cmd_para.chip_id, i, pst_data->out_str, "
				"pst_data->str_len, &pst_data->result_offset)",
				ret);
			return SERDES_STEP(ret, 1);
		}
	}
	return 0;
}

// Goes through the chip's macros, not its lanes, so the start lane and lane count in the key are
// not used.
u32 chip_serdes_query_dpm_info(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	const TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func;
	TAVSD_SINK_S sink;
	u32 ret;
	u32 m;

	tavix_logout_sink_init(&sink, pst_data);
	chip_info.chip_info = (const CHIP_SERDES_INFO_S *)chip_get_serdes_info(
		pst_key->cmd_para.chip_id);
	chip_info.chip_id = pst_key->cmd_para.chip_id;
	for (m = 0; m < chip_info.chip_info->chip_macro_num &&
		    !tavsd_sink_overflow(&sink);
	     m++) {
		// The DPM call gets no macro argument; it can learn the macro only from this field, so it
		// must be set before each call.
		chip_info.macro_id = m;
		// Looked up again for each macro, since the model is stored per macro and need not be the
		// same across the chip.
		tavix_cfg_func = tavsd_cfg_fun_ptr_get(
			chip_info.chip_info->chip_macro_info[m].tavix_model);
		ret = TAVIX_CFG_CALL(tavix_cfg_func, tavsd_get_dpm_info,
				     &chip_info, pst_data->out_str,
				     pst_data->str_len,
				     &pst_data->result_offset);
		// A macro that fails adds a line and the loop goes on; the final status depends only on
		// whether the text fits.
		if (ret != 0) {
			tavsd_sink_printf(
				&sink,
				"chip%u macro%u get dpm info fail ret 0x%x\n",
				chip_info.chip_id, m, ret);
		}
	}
	return tavix_report_status(&sink, 0);
}

/* What the main-information line shows of one lane. */
typedef struct {
	u32 alos;
	// Also the index under which the CS plan id and the reference clock selection are looked up.
	u32 pll;
	u32 tx_pn;
	u32 rx_pn;
	SERDES_POWER_TYPE_E rx_power;
	SERDES_POWER_TYPE_E tx_power;
	u32 data_rate;
	u32 ds_id;
	u32 usemode;
	u32 cs_plan_id;
	// Selects which saved reference clock frequency belongs to this lane.
	u32 refclk_sel;
	u32 ds_plan_id;
	u32 refclk_khz;
	char usemode_str[TAVIX_USE_MODE_NAME_LEN];
} TAVIX_MAIN_INFO_S;

// Gathers the record in dependency order. The mapping sets the macro and ds_id before the saved
// values are fetched, pll has to be known before the two CS lookups, and refclk_sel before the
// clock frequency. With pll 1 and a saved selection of 0, the frequency comes from index 0. All
// codes are merged with OR and no failure stops the later reads.
static u32 chip_serdes_dfx_main_info_read(CHIP_SERDES_INFO_ALL_S *chip_info,
					  u32 lane, TAVIX_MAIN_INFO_S *info)
{
	u32 chip_id = chip_info->chip_id;
	u32 ret = 0;

	ret |= chip_serdes_get_alos_status(chip_id, lane, &info->alos);
	ret |= chip_serdes_get_spine_sel(chip_id, lane, &info->pll);
	ret |= chip_serdes_get_pn_change(chip_id, lane, SERDES_DIRECTION_TX,
					 &info->tx_pn);
	ret |= chip_serdes_get_pn_change(chip_id, lane, SERDES_DIRECTION_RX,
					 &info->rx_pn);
	ret |= chip_serdes_get_rx_power(chip_id, lane, &info->rx_power);
	ret |= chip_serdes_get_tx_power(chip_id, lane, &info->tx_power);
	ret |= chip_serdes_get_data_rate(chip_id, lane, &info->data_rate);
	ret |= chip_serdes_get_phy_2_ds(chip_id, lane, &chip_info->macro_id,
					&info->ds_id);
	ret |= tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_USE_MODE,
				     info->ds_id, &info->usemode);
	ret |= chip_serdes_usemode_string(info->usemode, info->usemode_str,
					  sizeof(info->usemode_str));
	ret |= tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID,
				     info->pll, &info->cs_plan_id);
	ret |= tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_REFCLK_SEL,
				     info->pll, &info->refclk_sel);
	ret |= tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID,
				     info->ds_id, &info->ds_plan_id);
	ret |= tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_REFCLK_KHZ,
				     info->refclk_sel, &info->refclk_khz);
	return ret;
}

// Prints one summary line per lane. Unlike the PRBS and eye reports, the first lane with any
// failed read ends this one, with a line showing the merged code and status 2. The record is
// reused between lanes without clearing, which works because its values are printed only when
// every read succeeded.
u32 chip_serdes_query_main_info(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_MAIN_INFO_S info = {};
	TAVSD_SINK_S sink;
	u32 ret;
	u32 i;

	tavix_logout_sink_init(&sink, pst_data);
	chip_info.chip_info =
		(const CHIP_SERDES_INFO_S *)chip_get_serdes_info(para->chip_id);
	// Checked once before the loop, since the saved-value lookups of each lane are handed this
	// chip record.
	if (chip_info.chip_info == NULL) {
		SERDES_PARA_ERR("chip_info.chip_info == NULL");
		return 1;
	}
	chip_info.chip_id = para->chip_id;
	for (i = para->start_sds_id; i < para->start_sds_id + para->sds_num &&
				     !tavsd_sink_overflow(&sink);
	     i++) {
		ret = chip_serdes_dfx_main_info_read(&chip_info, i, &info);
		if (ret != 0) {
			tavsd_sink_printf(
				&sink,
				"\n chip%u sds%u get main info fail ret 0x%x ",
				para->chip_id, i, ret);
			return tavix_report_status(&sink, 2);
		}
		// The pn and power pairs both print TX first and RX second, although the record holds
		// rx_power before tx_power.
		tavsd_sink_printf(
			&sink,
			"\n chip%u sds%u(%u,%u) alos %u pll%u pn(%u,%u) power(%u,%u) plan_id(cs:%u,ds:%u) "
			"(refclk%u:%u khz) rate(%u khz) usemode(%s)",
			para->chip_id, i, chip_info.macro_id, info.ds_id,
			info.alos, info.pll, info.tx_pn, info.rx_pn,
			(u32)info.tx_power, (u32)info.rx_power, info.cs_plan_id,
			info.ds_plan_id, info.refclk_sel, info.refclk_khz,
			info.data_rate, info.usemode_str);
	}
	return tavix_report_status(&sink, 0);
}
