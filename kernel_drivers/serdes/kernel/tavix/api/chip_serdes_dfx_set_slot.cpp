/* DFX set functions that reach the lane's macro-model slots directly: CDR and RX termination. A
 * lane's line that does not fit ends a set before its next lane is touched. */
#include "chip_serdes_dfx.h"

#define TAVIX_CDR_NUM_CNT 4U

/* A set's operand, and the set function a failed lane lookup is reported for. */
typedef struct {
	const char *func;
	int line;
	void *operand;
} TAVIX_DFX_SLOT_SET_S;

/* A lane the model table does not resolve ends the set at once. */
static u32 chip_serdes_dfx_cdr_lane(const TAVIX_CMD_PARA_S *para, u32 lane,
				    void *arg, TAVSD_SINK_S *sink, u32 *status)
{
	const TAVIX_DFX_SLOT_SET_S *set = (const TAVIX_DFX_SLOT_SET_S *)arg;
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = chip_serdes_dfx_lane_resolve(set->func, set->line, para->chip_id,
					   lane, &chip_info, &tavix_cfg_func,
					   2);
	if (ret != 0) {
		return ret;
	}
	*status |= TAVIX_CFG_CALL(tavix_cfg_func, tavsd_set_cdr_cfg, &chip_info,
				  chip_info.ds_id,
				  *(TAVIX_SERDES_CDR_S *)set->operand);
	chip_serdes_dfx_lane_line(sink, lane, *status,
				  "\nlane %8u set cdr-cfg fail ret 0x%x",
				  "\nlane %8u set cdr-cfg ok");
	return 0;
}

u32 chip_serdes_cmd_set_cdr(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			    TAVIX_SERDES_LOGOUT_S *pst_data)
{
	s32 nums[TAVIX_CDR_NUM_CNT] = { 0 };
	TAVIX_SERDES_CDR_S cdr;
	TAVIX_DFX_SLOT_SET_S set = { __func__, __LINE__, &cdr };

	chip_serdes_dfx_str_to_nums(pst_key->cmd_para.FieldName, nums,
				    TAVIX_CDR_NUM_CNT);
	cdr.cphsofst = (u8)nums[0];
	cdr.ephsofst = (u8)nums[1];
	cdr.phsgn = (u8)nums[2];
	cdr.freqgn_cdrmode = (u8)nums[3];
	return chip_serdes_dfx_set_lanes(pst_key, pst_data,
					 chip_serdes_dfx_cdr_lane, &set);
}

static u32 chip_serdes_dfx_rxterm_lane(const TAVIX_CMD_PARA_S *para, u32 lane,
				       void *arg, TAVSD_SINK_S *sink,
				       u32 *status)
{
	const TAVIX_DFX_SLOT_SET_S *set = (const TAVIX_DFX_SLOT_SET_S *)arg;
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 value = *(u32 *)set->operand;
	u32 ret;

	ret = chip_serdes_dfx_lane_resolve(set->func, set->line, para->chip_id,
					   lane, &chip_info, &tavix_cfg_func,
					   1);
	if (ret != 0) {
		return ret;
	}
	/* Only the 30G class has a floating termination. */
	if (tavix_cfg_func->tavsd_set_rxterm_floating == NULL) {
		tavsd_sink_printf(
			sink, "\nserdes %u not support set rxterm floating ",
			lane);
		return 0;
	}
	*status |= tavix_cfg_func->tavsd_set_rxterm_floating(
		&chip_info, chip_info.ds_id, value);
	if (*status != 0) {
		tavsd_sink_printf(
			sink,
			"\nserdes %u set rxterm floating[%u] fail ret 0x%x",
			lane, value, *status);
	} else {
		tavsd_sink_printf(sink,
				  "\nserdes %u set rxterm floating[%u] set ok",
				  lane, value);
	}
	return 0;
}

u32 chip_serdes_cmd_set_rxtermfloating(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				       TAVIX_SERDES_LOGOUT_S *pst_data)
{
	TAVIX_DFX_SLOT_SET_S set = { __func__, __LINE__, &pst_data->value };

	return chip_serdes_dfx_set_lanes(pst_key, pst_data,
					 chip_serdes_dfx_rxterm_lane, &set);
}
