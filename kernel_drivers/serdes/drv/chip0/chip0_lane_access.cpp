/* Key status, ADC reads, the firmware upgrade buffer,
 * the PCIe link log and the driver version. */
#include "chip0_lane_ops.h"

// Answers status, ADC, firmware, link log and version queries. Apart from the version and the full
// eye print, the entries build a chip context on the stack, fetch the class's function table where
// they need it and leave the hardware access to the tavsd layer. Macro-addressed entries fill the
// context with chip0_macro_ctx and check the macro number themselves, while lane-addressed ones go
// through CHIP0_LANE_RESOLVE. Slot failures are mostly composed with a step number that tells the
// stages of an operation apart. No busy words are taken here.
#define CHIP0_SERDES_VERSION "v1.1.06.01"
/* Report selector 3 (PCIe link log) in bits 31:30 of the key-register request, with rate 0. */
#define CHIP0_KEY_INFO_PCIE_LOG 0xC0000000U

u32 chip0_serdes_status_get(TAVIX_KEY_STATUS_S *pst_key,
			    TAVIX_DATA_STATUS_S *pst_data)
{
	CHIP_SERDES_INFO_ALL_S chip_info_all = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func;
	u32 match_flag = 0;
	u32 ret;

	/* The key names the chip and the status lands in the caller's record. */
	if (pst_key == NULL || pst_data == NULL) {
		SERDES_PARA_ERR("(pst_key == NULL) || (pst_data == NULL)");
		return 1;
	}
	chip0_macro_ctx(pst_key->chip_id, pst_key->macro_id, &chip_info_all);
	// Has to follow chip0_macro_ctx, which resets ds_id to 0; the context then carries the PLL
	// number in place of a lane.
	chip_info_all.ds_id = pst_key->pll_id;
	// The limit is known only once the context is filled, and the check must stay ahead of the
	// chip_macro_info[macro_id] lookup below. With chip_macro_num 4, macros 0 to 3 pass.
	if (pst_key->macro_id >= chip_info_all.chip_info->chip_macro_num) {
		SERDES_PARA_ERR("macro_id >= chip_info->chip_macro_num");
		return 1;
	}
	// PLL status: the slot writes an enum through the caller's status field, so the enum must be
	// as wide as that field.
	if (pst_key->status_type == 0) {
		tavix_cfg_func = tavsd_cfg_fun_ptr_get(
			chip_info_all.chip_info
				->chip_macro_info[pst_key->macro_id]
				.tavix_model);
		return CHIP0_SLOT_CALL(
			tavix_cfg_func, tavsd_status_get, 4, &chip_info_all,
			pst_key->pll_id,
			(TAVIX_PLL_STATUS_TYPE_E *)&pst_data->status);
	}
	// Reference clock loss is read through the top-level getter, not a class slot. The getter also
	// fills match_flag, which is not looked at here.
	if (pst_key->status_type == 1) {
		ret = tavsd_get_top_set_uint32(&chip_info_all,
					       TAVIX_TOP_GET_REFCLK_LOSS,
					       pst_key->refclk_sel, &match_flag,
					       &pst_data->status);
		if (ret != 0) {
			CHIP0_CHK_ERR(
				"tavsd_get_top_set_uint32(&chip_info_all, TAVIX_TOP_GET_REFCLK_LOSS, pst_key->refclk_sel, "
				"&match_flag, &pst_data->status)",
				ret);
			return SERDES_STEP(ret, 6);
		}
		return 0;
	}
	// An unknown status_type leaves the caller's record untouched and gives no message.
	return 7;
}

u32 chip0_serdes_get_adc(u32 chip_id, u32 phy_sds_id,
			 TAVIX_ADC_PARA_S *pst_adc_para, u16 *p_mos_df_code)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if (pst_adc_para == NULL) {
		SERDES_PARA_ERR("pst_adc_para == NULL");
		return 1;
	}
	if (p_mos_df_code == NULL) {
		SERDES_PARA_ERR("p_mos_df_code == NULL");
		return 2;
	}
	// Step 3 follows the plain 1 and 2 already used for the two null arguments.
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 3);
	if (ret != 0) {
		return ret;
	}
	switch (pst_adc_para->adc_type) {
	case 0: /* shared sensor */
		return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_ss_get_adc, 5,
				       &chip_info, pst_adc_para, p_mos_df_code);
	case 1: /* clock slice */
		return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_cs_get_adc, 5,
				       &chip_info, pst_adc_para, p_mos_df_code);
	case 2: /* lane */
		return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_ds_get_adc, 5,
				       &chip_info, chip_info.ds_id,
				       pst_adc_para, p_mos_df_code);
	// HVCC and LVCC share one slot: the position of the output pointer chooses the value, and NULL
	// marks the one not wanted.
	case 3: /* HVCC */
		return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_hvcc_lvcc, 5,
				       &chip_info, chip_info.ds_id,
				       p_mos_df_code, NULL);
	case 4: /* LVCC */
		return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_hvcc_lvcc, 5,
				       &chip_info, chip_info.ds_id, NULL,
				       p_mos_df_code);
	default:
		osal_printf("macro_id[%u] phy_sds_id[%u] adctype illegal[%u]\n",
			    chip_info.macro_id, phy_sds_id,
			    (u32)pst_adc_para->adc_type);
		return 4;
	}
}

u32 chip0_serdes_upgrade_fw(u32 chip_id, u32 macro_id, u32 fw_type, u8 **buff,
			    u32 *buff_len)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func;

	chip0_macro_ctx(chip_id, macro_id, &chip_info);
	if (macro_id >= chip_info.chip_info->chip_macro_num) {
		SERDES_PARA_ERR("macro_id >= chip_info->chip_macro_num");
		return 1;
	}
	tavix_cfg_func = tavsd_cfg_fun_ptr_get(
		chip_info.chip_info->chip_macro_info[macro_id].tavix_model);
	// Tested by hand, not through CHIP0_SLOT_CALL: an empty slot gives a bare 14, and the slot's
	// own status is returned without a step.
	if (tavix_cfg_func->tavsd_upgrade_fw == NULL) {
		SERDES_NULL_FUNC("tavix_cfg_func->tavsd_upgrade_fw");
		return 14;
	}
	return tavix_cfg_func->tavsd_upgrade_fw(&chip_info, fw_type, buff,
						buff_len);
}

u32 chip0_serdes_pcie_link_log(u32 chip_id, u32 start_sds_id, u32 lane_num,
			       char *out_str, u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;
	u32 phy_sds_id;

	if (out_str == NULL || str_offset == NULL) {
		SERDES_PARA_ERR("(out_str == NULL) || (str_offset == NULL)");
		return 1;
	}
	// Comparing the unsigned distance keeps the lane count right even if the id wraps: start
	// 0xFFFFFFFE with lane_num 4 still gives distances 0 to 3. A lane_num of 0 returns success
	// with no text.
	for (phy_sds_id = start_sds_id; phy_sds_id - start_sds_id < lane_num;
	     phy_sds_id++) {
		ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
					 &tavix_cfg_func, 2);
		if (ret != 0) {
			return ret;
		}
		// The lanes share out_str and str_offset, so the position carries over from one to the
		// next. A failing lane ends the log, and what earlier lanes wrote stays in the buffer.
		ret = CHIP0_SLOT_CALL(tavix_cfg_func,
				      tavsd_get_key_register_info, 3,
				      &chip_info, chip_info.ds_id,
				      CHIP0_KEY_INFO_PCIE_LOG, out_str, str_len,
				      str_offset);
		if (ret != 0) {
			return ret;
		}
	}
	return 0;
}

u32 chip0_serdes_eye_scan_full_print(u32 chip_id, u32 phy_sds_id, char *out_str,
				     u32 str_len, u32 *str_offset)
{
	(void)chip_id;
	(void)phy_sds_id;
	(void)out_str;
	(void)str_len;
	(void)str_offset;
	return 1;
}

u32 chip0_serdes_show_version(void)
{
	osal_printf("Serdes Version: %s\n", CHIP0_SERDES_VERSION);
	return 0;
}
