/* The DFX query and set dispatchers: check the key, then run one function of the type's table. */
#include "chip_serdes_dfx.h"

// Routes a tool command to the function its type selects. The two public entry points hand their
// own table description to one shared dispatcher, which checks the pointers, the type, the table
// entry, the chip and the lane range in that order before it runs the function, and folds a
// failure into a step-coded status. The command type is the index into a table, so entries must
// stay in enum order, with NULL holding the place of a type that has no function. Two helpers
// serve the called functions: one opens the text sink, the other looks up a lane's context.
const TAVIX_DFX_FUNC_PTR
	chip_serdes_info_query_operation[SERDES_CMD_INFO_TYPE_END + 1] = {
		chip_serdes_query_prbs_status, /* SERDES_PRBS_STATUS */
		chip_serdes_query_ds_cfg, /* SERDES_DS_CFG */
		chip_serdes_query_cs_cfg, /* SERDES_CS_CFG */
		chip_serdes_query_eye_four_point, /* SERDES_EYESCAN_FOUR_POINT */
		chip_serdes_query_eye_full, /* SERDES_EYESCAN_FULL */
		chip_serdes_query_reg_read, /* SERDES_REG_READ */
		chip_serdes_query_dump_ds, /* SERDES_DUMP_DS */
		chip_serdes_query_dump_cs, /* SERDES_DUMP_CS */
		chip_serdes_query_dump_csds, /* SERDES_DUMP_CSDS */
		chip_serdes_query_eye_full_print, /* SERDES_EYESCAN_FULL_PRINT */
		chip_serdes_query_dump_ram, /* SERDES_DUMP_RAM */
		NULL, /* SERDES_MARGIN_EN */
		NULL, /* SERDES_MARGIN_RESULT */
		chip_serdes_query_dpm_info, /* SERDES_GET_DPM_INFO */
		chip_serdes_query_dravik_info, /* SERDES_DRAVIK_INFO */
		chip_serdes_query_fw_version, /* SERDES_GET_FW_VERSION */
		chip_serdes_query_main_info, /* SERDES_GET_MAIN_INFO */
		chip_serdes_query_key_register_info, /* SERDES_KEY_REGISTER_INFO */
		chip_serdes_query_voltage, /* SERDES_GET_VOLTAGE */
		chip_serdes_query_tx_swing, /* SERDES_GET_TX_SWING */
		chip_serdes_query_macro_lane_map, /* SERDES_GET_MACRO_LANE_MAP */
		chip_serdes_query_freq_plan, /* SERDES_GET_FREQ_PLAN */
		chip_serdes_query_tx_ffe, /* SERDES_GET_TX_FFE */
		chip_serdes_query_rx_ctle, /* SERDES_GET_RX_CTLE */
		chip_serdes_query_rx_dfe, /* SERDES_GET_RX_DFE */
		chip_serdes_query_cdr_cfg, /* SERDES_GET_CDR_CFG */
		chip_serdes_query_impedance, /* SERDES_GET_IMPEDANCE */
		chip_serdes_query_dump_adapt_log, /* SERDES_CMD_INFO_TYPE_END */
	};

// Types 1, 10 and 11 are in range but empty, so they end with status 19, not with the out-of-range
// status 2.
const TAVIX_DFX_FUNC_PTR
	chip_serdes_info_set_operation[SERDES_CMD_INFO_SET_TYPE_END] = {
		chip_serdes_cmd_set_prbs, /* SERDES_PRBS_SET */
		NULL, /* SERDES_LOOPTYPE_SET */
		chip_serdes_cmd_set_reg_write, /* SERDES_REG_WRITE */
		chip_serdes_cmd_set_pn, /* SERDES_PN_SET */
		chip_serdes_cmd_set_rxtermfloating, /* SERDES_RXTERMFLOATING_SET */
		chip_serdes_cmd_set_tx_ffe, /* SERDES_TX_FFE_SET */
		chip_serdes_cmd_set_rx_ctle, /* SERDES_RX_CTLE_SET */
		chip_serdes_cmd_set_rx_dfe, /* SERDES_RX_DFE_SET */
		chip_serdes_cmd_set_cdr, /* SERDES_CDR_CFG_SET */
		chip_serdes_cmd_set_adapt, /* SERDES_ADAPT_SET */
		NULL, /* SERDES_COARST_TUNE_SET */
		NULL, /* SERDES_FINE_TUNE_SET */
		chip_serdes_cmd_tx_preset, /* SERDES_TX_PRESET */
		chip_serdes_cmd_set_tx_swing, /* SERDES_TX_SWING_SET */
	};

/* One dispatcher's table and the texts its log lines carry. */
typedef struct {
	// Name of the public entry point for the log; __func__ would name the shared dispatcher for
	// both tables.
	const char *func;
	const TAVIX_DFX_FUNC_PTR *table;
	u32 num;
	const char *range_text;
	const char *empty_text;
	const char *call_text;
} CHIP_SERDES_DFX_TABLE_S;

// The table has 28 entries, so type 27, the end marker of the enum, is accepted and runs the adapt
// log dump; 28 is the first type refused.
static const CHIP_SERDES_DFX_TABLE_S g_dfx_query_table = {
	"chip_serdes_info_query_cmd",
	chip_serdes_info_query_operation,
	ARRAY_SIZE(chip_serdes_info_query_operation),
	"pst_key->cmd_type >= TAVIX_ARRAY_CNT(chip_serdes_info_query_operation)",
	"chip_serdes_info_query_operation[pst_key->cmd_type] == NULL",
	"chip_serdes_info_query_operation[pst_key->cmd_type](pst_key, pst_data)",
};

static const CHIP_SERDES_DFX_TABLE_S g_dfx_set_table = {
	"chip_serdes_info_set_cmd",
	chip_serdes_info_set_operation,
	ARRAY_SIZE(chip_serdes_info_set_operation),
	"pst_key->cmd_type >= TAVIX_ARRAY_CNT(chip_serdes_info_set_operation)",
	"chip_serdes_info_set_operation[pst_key->cmd_type] == NULL",
	"chip_serdes_info_set_operation[pst_key->cmd_type_set](pst_key, pst_data)",
};

// The function name comes from the table, while __LINE__ is the line in the dispatcher where the
// macro is used.
#define DFX_PARA_ERR(tbl, text)                                             \
	osal_printf("Serdes para err %s %d: %s\r\n", (tbl)->func, __LINE__, \
		    (text))
#define DFX_CHK_ERR(tbl, text, ret)                                       \
	osal_printf("Serdes chk err %s %d: %s ret 0x%x\r\n", (tbl)->func, \
		    __LINE__, (text), (u32)(ret))

static u32 chip_serdes_dfx_dispatch(const CHIP_SERDES_DFX_TABLE_S *tbl,
				    TAVIX_SERDES_INFO_CMD_S *pst_key,
				    TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const CHIP_SERDES_INFO_S *chip_info;
	u32 type;
	u32 ret;

	if ((pst_key == NULL) || (pst_data == NULL) ||
	    (pst_data->out_str == NULL)) {
		DFX_PARA_ERR(
			tbl,
			"(pst_key == NULL) || (pst_data == NULL) || (pst_data->out_str == NULL)");
		return 1;
	}
	// cmd_type and cmd_type_set share one union, so this read also gives the type of a set
	// command.
	type = pst_key->cmd_type;
	if (type >= tbl->num) {
		DFX_PARA_ERR(tbl, tbl->range_text);
		return 2;
	}
	if (tbl->table[type] == NULL) {
		// The log shows 1 as the result, while the caller gets (1 << 4) | 3 = 19.
		DFX_CHK_ERR(tbl, tbl->empty_text, 1);
		return SERDES_STEP(1, 3);
	}
	chip_info = (const CHIP_SERDES_INFO_S *)chip_get_serdes_info(
		pst_key->cmd_para.chip_id);
	if (chip_info == NULL) {
		DFX_PARA_ERR(tbl, "(chip_info == NULL)");
		return 4;
	}
	/* Summed wide: a lane count from the tool must not wrap past the check. */
	if ((u64)pst_key->cmd_para.start_sds_id + pst_key->cmd_para.sds_num >
	    chip_info->chip_phy_serdes_num) {
		// With 16 lanes, start 12 and count 4 add up to 16 and pass, while count 5 gives 17 and
		// ends here. Start 1 with count 0xFFFFFFFF would wrap to 0 in 32 bits, but sums to
		// 0x100000000 in 64.
		DFX_PARA_ERR(tbl, "sds_num > chip_info->chip_phy_serdes_num");
		return 5;
	}
	ret = tbl->table[type](pst_key, pst_data);
	if (ret != 0) {
		DFX_CHK_ERR(tbl, tbl->call_text, ret);
		// The function's own status moves up four bits to make room for step 6: a status of 33
		// becomes (33 << 4) | 6 = 534. Shifting right by four gives the inner status back as long
		// as its top four bits were clear.
		return SERDES_STEP(ret, 6);
	}
	return 0;
}

u32 chip_serdes_info_query_cmd(TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data)
{
	return chip_serdes_dfx_dispatch(&g_dfx_query_table, pst_key, pst_data);
}

u32 chip_serdes_info_set_cmd(TAVIX_SERDES_INFO_CMD_S *pst_key,
			     TAVIX_SERDES_LOGOUT_S *pst_data)
{
	return chip_serdes_dfx_dispatch(&g_dfx_set_table, pst_key, pst_data);
}

void tavix_logout_sink_init(TAVSD_SINK_S *sink, TAVIX_SERDES_LOGOUT_S *pst_data)
{
	// The sink gets the address of result_offset, so text written through it and text written
	// directly with that offset follow each other. The offset is not reset here.
	tavsd_sink_init(sink, pst_data->out_str, pst_data->str_len,
			&pst_data->result_offset);
}

// func and line come from the caller through CHIP_SERDES_DFX_LANE_RESOLVE, so the log points at
// the report and not at this helper. step must stay below 16, or it would run into the shifted
// status; status 3 at step 1 gives 49.
u32 chip_serdes_dfx_lane_resolve(const char *func, int line, u32 chip_id,
				 u32 phy_sds_id,
				 CHIP_SERDES_INFO_ALL_S *chip_info,
				 TAVIX_CFG_FUN_REGISTER_S **tavix_cfg_func,
				 u32 step)
{
	u32 ret = chip_get_serdes_info_all(chip_id, phy_sds_id,
					   (void *)chip_info,
					   (void **)tavix_cfg_func);

	if (ret == 0) {
		return 0;
	}
	SERDES_CHK_ERR_AT(
		func, line,
		"chip_get_serdes_info_all(chip_id, phy_sds_id, (void*)&chip_info, (void**)&tavix_cfg_func)",
		ret);
	return SERDES_STEP(ret, step);
}
