/* Single-lane and chip reports: firmware version, receiver grid scan, frequency plans, lane map and
 * register read. */
#include <safemem.h>

#include "chip_serdes_dfx.h"
#include "tavsd_plan_row.h"
#include "tavsd_save.h"

// The result array has room for 10 records, while only the first TAVIX_DRAVIK_ROWS of them are
// asked for and printed. Keep the row count at or below this number, because the print loop
// indexes the array without a check of its own.
#define TAVIX_DRAVIK_RES_NUM 10U
#define TAVIX_DRAVIK_ROWS 2U
// The scan parameter sits above the low byte of the key's value: 0x1203 gives 0x12 to the scan and
// the low byte 0x03 is dropped.
#define TAVIX_DRAVIK_PARAM_SHIFT 8U

// Resolves the lane to its model's function table, then lets the model write the version text. No
// sink is used: the model's function gets the raw buffer, its length and the address of the
// offset. A failure of either step returns a code and adds no text here.
u32 chip_serdes_query_fw_version(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				 TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = CHIP_SERDES_DFX_LANE_RESOLVE(para->chip_id, para->start_sds_id,
					   &chip_info, &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	ret = TAVIX_CFG_CALL(tavix_cfg_func, tavsd_get_fw_version, &chip_info,
			     pst_data->out_str, pst_data->str_len,
			     &pst_data->result_offset);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

u32 chip_serdes_query_dravik_info(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				  TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	TAVIX_DRAVIK_RES_S res[TAVIX_DRAVIK_RES_NUM];
	TAVSD_SINK_S sink;
	u32 ret;
	u32 i;

	tavix_logout_sink_init(&sink, pst_data);
	// Cleared so that a record the scan leaves alone prints as zeros and not as stack contents.
	if (memset_s(res, sizeof(res), 0, sizeof(res)) != EOK) {
		SERDES_PARA_ERR("res != EOK");
		return 1;
	}
	ret = CHIP_SERDES_DFX_LANE_RESOLVE(para->chip_id, para->start_sds_id,
					   &chip_info, &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	ret = TAVIX_CFG_CALL(tavix_cfg_func, tavsd_dravik_scan, &chip_info,
			     chip_info.ds_id,
			     pst_data->value >> TAVIX_DRAVIK_PARAM_SHIFT, res,
			     TAVIX_DRAVIK_ROWS);
	// Unlike a failed lane lookup, which returns with no text, a failed scan leaves one line
	// naming chip, macro and lane and hands its code to the report status.
	if (ret != 0) {
		tavsd_sink_printf(&sink, "[c%um%ud%u]dravk scan failed\n",
				  chip_info.chip_id, chip_info.macro_id,
				  chip_info.ds_id);
		return tavix_report_status(&sink, ret);
	}
	osal_printf(
		"macro%u lane%u Dravik results!\neye_valeye_val [gain] [boost] passatt [sqh] "
		"[tap:cphsofst,tap1cen,tap1edge]\n",
		chip_info.macro_id, chip_info.ds_id);
	for (i = 0; i < TAVIX_DRAVIK_ROWS; i++) {
		/* Copies: the records are packed. */
		TAVIX_DRAVIK_CTLE_S c = res[i].ctle_tbl;
		TAVIX_DRAVIK_DFE_S d = res[i].dfe_tbl;

		tavsd_sink_printf(
			&sink,
			" %4d [%3u,%3u,%3u] [%3u,%3u,%3u] %3u [%3u,%3u] [%3u,%3u,%3u]\n",
			(s32)res[i].eye_val, (u32)c.gn1, (u32)c.gn2, (u32)c.gn3,
			(u32)c.bst1, (u32)c.bst2, (u32)c.bst3, (u32)c.passatt,
			(u32)c.sqh1, (u32)c.sqh2, (u32)d.cphsofst,
			(u32)d.tap1cen, (u32)d.tap1edge);
	}
	return tavix_report_status(&sink, 0);
}

// Lists frequency plans as table rows. The start lane is mapped to its macro and lane in macro,
// its saved plan id is looked up and checked, and only then does the lane count decide which plans
// are shown.
u32 chip_serdes_query_freq_plan(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	CHIP_SERDES_INFO_ALL_S chip_info_all = {};
	TAVSD_SINK_S sink;
	u32 plan_id = 0;
	u32 first;
	u32 last;
	u32 ds_id = 0;
	u32 ret;

	tavix_logout_sink_init(&sink, pst_data);
	chip_info_all.chip_info =
		(const CHIP_SERDES_INFO_S *)chip_get_serdes_info(para->chip_id);
	chip_info_all.chip_id = para->chip_id;
	ret = chip_serdes_get_phy_2_ds(para->chip_id, para->start_sds_id,
				       &chip_info_all.macro_id, &ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"chip_serdes_get_phy_2_ds(pst_key->cmd_para.chip_id, pst_key->cmd_para.start_sds_id, "
			"&(chip_info_all.macro_id), &ds_id)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// A lookup that fails is turned into plan 0, so that the range test below rejects it together
	// with a lane that has no plan.
	if (tavsd_get_save_uint32(&chip_info_all,
				  TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, ds_id,
				  &plan_id) != 0) {
		plan_id = 0;
	}
	// Usable ids run from 1 to the plan count minus 1. With 8 plans, ids 1 to 7 pass, while 0 and
	// 8 are refused before they can index the plan table.
	if (plan_id == 0 ||
	    plan_id >= chip_info_all.chip_info->chip_serdes_plan_num) {
		tavsd_sink_printf(
			&sink, "get serdes frequncy plan fail, unkown error\n");
		return tavix_report_status(&sink, 1);
	}
	// The lane count works as a selector here: 0 lists all plans, 1 lists the start lane's plan,
	// and 2 or more is refused. This test follows the plan check, so even the full list needs a
	// start lane with a usable plan.
	if (para->sds_num >= 2) {
		tavsd_sink_printf(
			&sink,
			"get serdes frequncy plan fail, get it lane by lane, -n=0/1\n");
		return tavix_report_status(&sink, 1);
	}
	tavsd_sink_printf(
		&sink,
		"\nplan id\tdata_rate\trefclk\tcsh_flg\ths_freq \tcs_div0\tcs_div1\ttx_cfg\trx_cfg\trxo_32b\n");
	/* Plan 0 is the empty plan and never listed. */
	first = (para->sds_num == 0) ? 1 : plan_id;
	// With 8 plans, a count of 0 walks 1 to 7; a count of 1 on a lane with plan 5 walks 5 to 5.
	// The subtraction cannot wrap, since the check above has already proved that the chip has at
	// least two plans.
	last = (para->sds_num == 0) ?
		       chip_info_all.chip_info->chip_serdes_plan_num - 1 :
		       plan_id;
	for (; first <= last; first++) {
		tavsd_plan_row_printf(
			&sink, first,
			&chip_info_all.chip_info->chip_serdes_plan[first]);
	}
	return tavix_report_status(&sink, 0);
}

// Covers the whole chip: only the chip id is taken from the key, so the start lane and lane count
// have no effect.
u32 chip_serdes_query_macro_lane_map(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				     TAVIX_SERDES_LOGOUT_S *pst_data)
{
	u32 ret = chip_serdes_show_id_map(pst_key->cmd_para.chip_id,
					  pst_data->out_str, pst_data->str_len,
					  &pst_data->result_offset);

	if (ret != 0) {
		SERDES_CHK_ERR(
			"chip_serdes_show_id_map(pst_key->cmd_para.chip_id, pst_data->out_str, pst_data->str_len, "
			"&pst_data->result_offset)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

// Reads one register by name or by address. The target helper works out which of the two the key
// holds and fills in the address, macro and lane; the two paths then differ in their read call,
// their text and how they report a failure.
u32 chip_serdes_query_reg_read(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVIX_STR2NUM_TYPE_E str_type = TAVIX_STR2NUM_TYPE_REG_NAME;
	TAVSD_SINK_S sink;
	u32 reg_addr = 0;
	u32 reg_value = 0;
	u32 macro_id = 0;
	u32 ds_id = 0;
	u32 ret;

	tavix_logout_sink_init(&sink, pst_data);
	ret = chip_serdes_dfx_reg_target(__func__, para, &reg_addr, &str_type,
					 &macro_id, &ds_id);
	if (ret != 0) {
		return ret;
	}
	// Any type other than an address takes the name path, which is also the initial value of
	// str_type.
	if (str_type != TAVIX_STR2NUM_TYPE_REG_ADDR) {
		ret = chip_serdes_name_read(para->chip_id, macro_id, ds_id,
					    para->FieldName, &reg_value);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"chip_serdes_name_read(chip_id, macro_id, ds_id, pst_key->cmd_para.FieldName, &reg_value)",
				ret);
			// A failed read by name returns its code with no report text, whereas a failed read by
			// address below writes a line and passes the code to the report status.
			return SERDES_STEP(ret, 4);
		}
		tavsd_sink_printf(
			&sink,
			"\nCHIP%u MACRO%u DS%u %s(addr:0x%x) value is 0x%x(%u)  ",
			para->chip_id, macro_id, ds_id, para->FieldName,
			reg_addr, reg_value, reg_value);
		return tavix_report_status(&sink, 0);
	}
	// This read takes the physical lane from the key, while the read by name takes the macro and
	// the lane in macro.
	ret = chip_serdes_read_reg_by_addr(para->chip_id, para->start_sds_id,
					   reg_addr, &reg_value);
	if (ret != 0) {
		tavsd_sink_printf(
			&sink,
			"\nchip%u macro%u reg_addr 0x%x read fail ret 0x%x ",
			para->chip_id, macro_id, reg_addr, ret);
		return tavix_report_status(&sink, ret);
	}
	tavsd_sink_printf(&sink, "\nchip%u macro%u reg_addr 0x%x value: 0x%x",
			  para->chip_id, macro_id, reg_addr, reg_value);
	return tavix_report_status(&sink, 0);
}
