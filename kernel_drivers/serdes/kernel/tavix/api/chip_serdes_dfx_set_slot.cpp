/* DFX set functions that reach the lane's macro-model slots directly: CDR and RX termination. A
 * lane's line that does not fit ends a set before its next lane is touched. */
#include "chip_serdes_dfx.h"

#define TAVIX_CDR_NUM_CNT 4U

u32 chip_serdes_cmd_set_cdr(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			    TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVSD_SINK_S sink;
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	s32 nums[TAVIX_CDR_NUM_CNT] = { 0 };
	TAVIX_SERDES_CDR_S cdr;
	u32 status = 0;
	u32 ret;
	u32 lane;

	chip_serdes_dfx_str_to_nums(para->FieldName, nums, TAVIX_CDR_NUM_CNT);
	cdr.cphsofst = (u8)nums[0];
	cdr.ephsofst = (u8)nums[1];
	cdr.phsgn = (u8)nums[2];
	cdr.freqgn_cdrmode = (u8)nums[3];
	tavix_logout_sink_init(&sink, pst_data);
	for (lane = para->start_sds_id;
	     lane < para->start_sds_id + para->sds_num &&
	     !tavsd_sink_overflow(&sink);
	     lane++) {
		ret = CHIP_SERDES_DFX_LANE_RESOLVE(
			para->chip_id, lane, &chip_info, &tavix_cfg_func, 2);
		if (ret != 0) {
			return ret;
		}
		status |= TAVIX_CFG_CALL(tavix_cfg_func, tavsd_set_cdr_cfg,
					 &chip_info, chip_info.ds_id, cdr);
		if (status != 0) {
			tavsd_sink_printf(
				&sink, "\nlane %8u set cdr-cfg fail ret 0x%x",
				lane, status);
		} else {
			tavsd_sink_printf(&sink, "\nlane %8u set cdr-cfg ok",
					  lane);
		}
	}
	return tavix_report_status(&sink, status);
}

u32 chip_serdes_cmd_set_rxtermfloating(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				       TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVSD_SINK_S sink;
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 value = pst_data->value;
	u32 status = 0;
	u32 ret;
	u32 lane;

	tavix_logout_sink_init(&sink, pst_data);
	for (lane = para->start_sds_id;
	     lane < para->start_sds_id + para->sds_num &&
	     !tavsd_sink_overflow(&sink);
	     lane++) {
		ret = CHIP_SERDES_DFX_LANE_RESOLVE(
			para->chip_id, lane, &chip_info, &tavix_cfg_func, 1);
		if (ret != 0) {
			return ret;
		}
		/* Only the 30G class has a floating termination. */
		if (tavix_cfg_func->tavsd_set_rxterm_floating == NULL) {
			tavsd_sink_printf(
				&sink,
				"\nserdes %u not support set rxterm floating ",
				lane);
			continue;
		}
		status |= tavix_cfg_func->tavsd_set_rxterm_floating(
			&chip_info, chip_info.ds_id, value);
		if (status != 0) {
			tavsd_sink_printf(
				&sink,
				"\nserdes %u set rxterm floating[%u] fail ret 0x%x",
				lane, value, status);
		} else {
			tavsd_sink_printf(
				&sink,
				"\nserdes %u set rxterm floating[%u] set ok",
				lane, value);
		}
	}
	return tavix_report_status(&sink, status);
}
