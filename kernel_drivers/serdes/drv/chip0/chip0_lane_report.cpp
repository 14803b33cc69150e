/* Text reports of the lane map, the frequency plans and a lane's clock-slice, TX and RX
 * configuration; the clock-slice plan and the lane data rate taken from the frequency plans. */
#include "chip0_lane_ops.h"
#include "tavsd_plan_row.h"

// Builds text from two sources, the chip's static tables (lane map and frequency plans) and the
// values saved per clock slice or lane, with the class slots adding the text only they can
// produce. A saved plan id links the two: it indexes the plan table, and the plan lookups treat 0
// as no plan. The heading code and the slots are given the same buffer and offset, so the order of
// calls is the order of the report. chip0_serdes_show_ds_cfg chains the clock-slice, TX and RX
// reports for one lane.
#define CHIP0_ID_MAP_LINE_LANES 8U

u32 chip0_serdes_show_id_map(u32 chip_id, char *out_str, u32 str_len,
			     u32 *str_offset)
{
	const CHIP_SERDES_INFO_S *chip_serdes_info =
		chip0_get_serdes_info(chip_id);
	const TAVIX_SERDES_MAP_S *map = chip_serdes_info->chip_serdes_map;
	// Starts as a value meant to match no lane's macro, so that the first lane opens a new line.
	u32 pre_macro = CHIP0_SERDES_ALL_MACRO_NUM;
	TAVSD_SINK_S sink;
	u32 cnt = 0;
	u32 phy;

	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	for (phy = 0; phy < chip_serdes_info->chip_phy_serdes_num; phy++) {
		u32 new_line;

		// A line breaks at each change of macro and after every 8 lanes within one. With 10 lanes
		// in a macro, cnt runs 0 to 9 and breaks come at 0 and 8, giving lines of 8 and 2.
		if (map[phy].macro_id != pre_macro) {
			cnt = 0;
			new_line = 1;
		} else {
			cnt++;
			new_line = ((cnt % CHIP0_ID_MAP_LINE_LANES) == 0) ? 1U :
									    0U;
		}
		pre_macro = map[phy].macro_id;
		if (new_line != 0) {
			tavsd_sink_printf(&sink, "%s", "\n");
		}
		// Lane 9 mapped to macro 1, ds 1 prints as "[09:01,01] ".
		tavsd_sink_printf(&sink, "[%02u:%02u,%02u] ", phy,
				  map[phy].macro_id, map[phy].ds_id);
	}
	// Overflow is read once after the loop, so a full buffer does not stop the walk over the lanes
	// but still reaches the result.
	return chip0_text_ret(tavsd_sink_overflow(&sink) ? 1U : 0U, out_str,
			      str_offset, 1);
}

u32 chip0_serdes_show_fre_plan(u32 chip_id, u32 plan_id, char *out_str,
			       u32 str_len, u32 *str_offset)
{
	const CHIP_SERDES_INFO_S *chip_serdes_info =
		chip0_get_serdes_info(chip_id);
	u32 first = 1;
	u32 last = chip_serdes_info->chip_serdes_plan_num;
	TAVSD_SINK_S sink;
	u32 id;

	// An id inside the table prints that one row; any other id prints the whole table from row 1.
	// With 5 plans, id 3 prints row 3, id 5 prints rows 1 to 4, and row 0 appears only when asked
	// for by id 0.
	if (plan_id < chip_serdes_info->chip_serdes_plan_num) {
		first = plan_id;
		last = plan_id + 1;
	}
	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	tavsd_sink_printf(&sink, "%s",
			  "\nplan id\tdata_rate\trefclk\tcsh_flg\ths_freq "
			  "\tcs_div0\tcs_div1\ttx_cfg\trx_cfg\trxo_32b\t\n");
	for (id = first; id < last; id++) {
		tavsd_plan_row_printf(&sink, id,
				      &chip_serdes_info->chip_serdes_plan[id]);
	}
	return chip0_text_ret(tavsd_sink_overflow(&sink) ? 1U : 0U, out_str,
			      str_offset, 1);
}

const TAVIX_SERDES_PLAN_S *chip0_serdes_get_cs_fre_plan(u32 chip_id,
							u32 macro_id, u32 cs_id)
{
	const CHIP_SERDES_INFO_S *chip_serdes_info =
		chip0_get_serdes_info(chip_id);
	u32 plan_id = 0;

	// macro_id must be tested first, because the second test uses it to index chip_macro_info.
	if (macro_id >= chip_serdes_info->chip_macro_num ||
	    cs_id >= chip_serdes_info->chip_macro_info[macro_id].cs_num) {
		return NULL;
	}
	if (chip0_get_save_uint32(chip_id, macro_id,
				  TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, cs_id,
				  &plan_id) != 0) {
		return NULL;
	}
	// Id 0 stands for no plan, and the upper bound keeps a stale or bad saved id from indexing
	// past the table.
	if (plan_id == 0 || plan_id >= chip_serdes_info->chip_serdes_plan_num) {
		return NULL;
	}
	// Points into the chip's own plan table, so the caller must not free it.
	return &chip_serdes_info->chip_serdes_plan[plan_id];
}

// A slice without a plan is not an error: both clocks become 0 and the result is 0, so callers
// must test the values as well. If either pointer is null, neither output is written.
u32 chip0_serdes_get_mclk(u32 chip_id, u32 macro_id, u32 cs_id, u32 *mclk_khz,
			  u32 *mclk32b_khz)
{
	const TAVIX_SERDES_PLAN_S *plan =
		chip0_serdes_get_cs_fre_plan(chip_id, macro_id, cs_id);

	if (mclk_khz == NULL) {
		SERDES_PARA_ERR("mclk_khz == NULL");
		return 2;
	}
	if (mclk32b_khz == NULL) {
		SERDES_PARA_ERR("mclk32b_khz == NULL");
		return 3;
	}
	*mclk_khz = (plan != NULL) ? plan->info.mclk_khz : 0;
	*mclk32b_khz = (plan != NULL) ? plan->info.mclk32b_khz : 0;
	return 0;
}

/* The plan a lane runs, from its saved plan id; none for an unknown lane or a lane without one. */
static const TAVIX_SERDES_PLAN_S *chip0_serdes_get_ds_fre_plan(u32 chip_id,
							       u32 phy_sds_id)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	u32 plan_id = 0;

	// The class table is not needed for a saved value, hence the NULL.
	if (chip0_get_serdes_info_all(chip_id, phy_sds_id, &chip_info, NULL) !=
	    0) {
		return NULL;
	}
	if (tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID,
				  chip_info.ds_id, &plan_id) != 0) {
		return NULL;
	}
	if (plan_id == 0 ||
	    plan_id >= chip_info.chip_info->chip_serdes_plan_num) {
		return NULL;
	}
	return &chip_info.chip_info->chip_serdes_plan[plan_id];
}

u32 chip0_serdes_get_data_rate(u32 chip_id, u32 phy_sds_id, u32 *data_rate_khz)
{
	const TAVIX_SERDES_PLAN_S *plan =
		chip0_serdes_get_ds_fre_plan(chip_id, phy_sds_id);
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;
	u32 data_rate;

	if (data_rate_khz == NULL) {
		SERDES_PARA_ERR("data_rate_khz == NULL");
		return 1;
	}
	// Also covers an unknown lane, since the plan lookup gives NULL for that too: the caller sees
	// rate 0 with result 0, not an error.
	if (plan == NULL) {
		*data_rate_khz = 0;
		return 0;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	// Works on a local copy, so a failing class slot leaves the caller's output untouched. A class
	// without the slot simply keeps the plan's rate.
	data_rate = plan->info.data_rate_khz;
	/* A class that measures the lane's rate overrides the plan's. */
	if (tavix_cfg_func->tavsd_get_ds_data_rate != NULL) {
		ret = tavix_cfg_func->tavsd_get_ds_data_rate(
			&chip_info, chip_info.ds_id, &data_rate);
		if (ret != 0) {
			return chip0_slot_ret(__func__, __LINE__, ret, 3);
		}
	}
	*data_rate_khz = data_rate;
	return 0;
}

/* One clock slice of the clock-slice report: its plan, its reference clock and the class's text. */
static u32 chip0_serdes_show_one_cs(const CHIP_SERDES_INFO_ALL_S *chip_info,
				    TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func,
				    u32 cs_id_loop, char *out_str, u32 str_len,
				    u32 *str_offset)
{
	u32 plan_id = 0;
	u32 refclk_sel = 0;
	u32 refclk_khz = 0;
	TAVSD_SINK_S sink;
	u32 ret;

	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	ret = tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID,
				    cs_id_loop, &plan_id);
	if (ret != 0) {
		CHIP0_CHK_ERR(
			"tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, cs_id_loop, &plan_id)",
			ret);
		// The steps 6, 7 and 2 tell the three saved-value lookups apart in the status; they do not
		// follow the order of the calls.
		return SERDES_STEP(ret, 6);
	}
	// Prints the id as saved, without checking it against the plan table, so a slice without a
	// plan shows 0.
	tavsd_sink_printf(&sink, "\nCS or PLL%u PLAN_ID = %u ", cs_id_loop,
			  plan_id);
	/* The slice's lines go on only after its heading. */
	if (tavsd_sink_overflow(&sink)) {
		return 1;
	}
	ret = tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_REFCLK_SEL,
				    cs_id_loop, &refclk_sel);
	if (ret != 0) {
		CHIP0_CHK_ERR(
			"tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_CS_REFCLK_SEL, cs_id_loop, &refclk_sel)",
			ret);
		return SERDES_STEP(ret, 7);
	}
	// This lookup is indexed by the selector just read, not by the slice: a slice with refclk_sel
	// 1 gets the frequency saved under index 1. The selector must therefore be read first.
	ret = tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_REFCLK_KHZ,
				    refclk_sel, &refclk_khz);
	if (ret != 0) {
		CHIP0_CHK_ERR(
			"tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_REFCLK_KHZ, refclk_sel, &refclk_khz)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_show_cs_cfg, 4, chip_info,
			       cs_id_loop, refclk_khz, out_str, str_len,
			       str_offset);
}

u32 chip0_serdes_show_cs_cfg(u32 chip_id, u32 phy_sds_id, u32 cs_id,
			     char *out_str, u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;
	u32 cs_num;
	u32 cs_id_loop;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	// The firmware version comes before all slices, and a failure here ends the report before any
	// slice is shown.
	ret = CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_fw_version, 3,
			      &chip_info, out_str, str_len, str_offset);
	if (ret != 0) {
		return ret;
	}
	cs_num =
		chip_info.chip_info->chip_macro_info[chip_info.macro_id].cs_num;
	// A valid cs_id shows that slice alone, anything else shows all. With cs_num 2, cs_id 1 starts
	// at 1 and leaves through the break below, while cs_id 7 starts at 0 and runs through 0 and 1.
	for (cs_id_loop = (cs_id < cs_num) ? cs_id : 0; cs_id_loop < cs_num;
	     cs_id_loop++) {
		ret = chip0_serdes_show_one_cs(&chip_info, tavix_cfg_func,
					       cs_id_loop, out_str, str_len,
					       str_offset);
		// The first failing slice ends the report; the text of earlier slices is not taken back.
		if (ret != 0) {
			return ret;
		}
		if (cs_id < cs_num) {
			break;
		}
	}
	return chip0_text_ret(0, out_str, str_offset, 1);
}

u32 chip0_serdes_show_tx_cfg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;
	u32 plan_id = 0;
	TAVSD_SINK_S sink;

	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID,
				    chip_info.ds_id, &plan_id);
	if (ret != 0) {
		CHIP0_CHK_ERR(
			"tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, chip_info.ds_id, &plan_id)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	tavsd_sink_printf(&sink, "\n DS PLAN_ID = %u", plan_id);
	/* The lane's lines go on only after its heading. */
	if (tavsd_sink_overflow(&sink)) {
		return 1;
	}
	// The slot gets the caller's buffer and offset rather than the sink, and its status goes
	// through chip0_text_ret together with the sink pointers.
	ret = CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_show_tx_cfg, 4, &chip_info,
			      chip_info.ds_id, out_str, str_len, str_offset);
	return chip0_text_ret(ret, out_str, str_offset, 1);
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
	// There is no plan heading here, unlike the TX report; the text comes from the slot alone.
	return chip0_text_ret(ret, out_str, str_offset, 3);
}

u32 chip0_serdes_show_ds_cfg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset)
{
	u32 spine_sel = 0;
	u32 ret;

	ret = chip0_serdes_get_spine_sel(chip_id, phy_sds_id, &spine_sel);
	if (ret != 0) {
		CHIP0_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	// The lane's selected spine serves as the slice id, so only that slice is shown. A value at or
	// above the macro's cs_num would make the callee list every slice.
	ret = chip0_serdes_show_cs_cfg(chip_id, phy_sds_id, spine_sel, out_str,
				       str_len, str_offset);
	// The statuses are ORed so that the TX and RX parts still run after an earlier failure. The
	// combined value only tells that something failed: 1 and 2 together give 3, which need not be
	// any part's own status.
	ret |= chip0_serdes_show_tx_cfg(chip_id, phy_sds_id, out_str, str_len,
					str_offset);
	ret |= chip0_serdes_show_rx_cfg(chip_id, phy_sds_id, out_str, str_len,
					str_offset);
	if (ret != 0) {
		CHIP0_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	return chip0_text_ret(0, out_str, str_offset, 1);
}
