/* The adaptation set function: one action on the start lane, by the sub-command the ADAPT command
 * packs into the low bits of the operand. */
#include "chip_serdes_dfx.h"
#include "tavix_adapt_types.h"

// Splits the operand into a sub-command and an argument, runs the matching adaptation call on one
// lane and reports the outcome as a single text line. The lane is resolved before the dispatch,
// since the two tune sub-commands call class slots directly and the line prints the macro and ds
// ids. Each branch leaves a status, which picks ok or fail in the line and then goes to
// tavix_report_status.
#define TAVIX_ADAPT_SUB_MASK 7U
#define TAVIX_ADAPT_ARG_SHIFT 8U
#define TAVIX_ADAPT_API_CNT 8U

static u32 chip_serdes_dfx_adapt_run(u32 chip_id, u32 lane, u32 adapt_mode,
				     SERDES_ADAPT_ACT_E adapt_act)
{
	SERDES_ADAPT_PROTECT_S request = {};

	request.adapt_mode = (SERDES_ADAPT_MODE_E)adapt_mode;
	request.adapt_act = adapt_act;
	return chip_serdes_adapt_process(chip_id, lane, &request);
}

// Indexed by the masked sub-command with no range check, so it must keep an entry for each value
// the mask lets through.
static const char *const g_dfx_adapt_name[TAVIX_ADAPT_SUB_MASK + 1] = {
	"ctle_dfe adapt",      "dfe adapt",	      "run_firmware",
	"set adapt api",       "adapt coarse tune",   "adapt fine tune",
	"unknow adapt subcmd", "unknow adapt subcmd",
};

u32 chip_serdes_cmd_set_adapt(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	SERDES_ADAPT_API_CFG_S api_cfg = {};
	s32 nums[TAVIX_ADAPT_API_CNT] = { 0 };
	// Bits 3 to 7 are ignored: 0x204 and 0x2FC both give sub 4 and arg 2.
	u32 sub = pst_data->value & TAVIX_ADAPT_SUB_MASK;
	u32 arg = pst_data->value >> TAVIX_ADAPT_ARG_SHIFT;
	u32 lane = para->start_sds_id;
	TAVSD_SINK_S sink;
	u32 status;
	u32 ret;
	u32 i;

	tavix_logout_sink_init(&sink, pst_data);
	ret = CHIP_SERDES_DFX_LANE_RESOLVE(para->chip_id, lane, &chip_info,
					   &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	switch (sub) {
	case 0:
		status = chip_serdes_dfx_adapt_run(
			para->chip_id, lane, arg,
			SERDES_ADAPT_ACT_DBG_CTLE_DFE);
		break;
	case 1:
		status = chip_serdes_set_ctle_dfe_api(para->chip_id, lane, 0,
						      arg);
		break;
	case 2:
		status = chip_serdes_dfx_adapt_run(
			para->chip_id, lane, arg,
			SERDES_ADAPT_ACT_RUN_FIRMWARE);
		break;
	case 3:
		// This sub-command takes its values from the text and ignores arg. Each is cut to 16 bits,
		// so 65537 is passed on as 1.
		chip_serdes_dfx_str_to_nums(para->FieldName, nums,
					    TAVIX_ADAPT_API_CNT);
		for (i = 0; i < TAVIX_ADAPT_API_CNT; i++) {
			api_cfg.adapt_api_value[i] = (u16)nums[i];
		}
		status = chip_serdes_set_adapt_api(para->chip_id, lane,
						   &api_cfg);
		break;
	case 4:
		status = TAVIX_CFG_CALL(tavix_cfg_func, tavsd_ctle_coarse_tune,
					&chip_info, chip_info.ds_id, arg);
		break;
	case 5:
		status = TAVIX_CFG_CALL(tavix_cfg_func, tavsd_ctle_fine_tune,
					&chip_info, chip_info.ds_id, arg);
		break;
	default:
		// Sub 6 and 7 touch no lane; the non-zero status makes the line say fail.
		status = 2;
		break;
	}
	tavsd_sink_printf(&sink, "\nmacro%u ds%u %s %s", chip_info.macro_id,
			  chip_info.ds_id, g_dfx_adapt_name[sub],
			  (status == 0) ? "ok" : "fail");
	return tavix_report_status(&sink, status);
}
