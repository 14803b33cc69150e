/* Clock-slice bring-up of a 30G-class macro: step 0 configures the PLLs and hands the calibration
 * work list to the MCU (or starts the clock slice's own VCO calibration on a running macro), step 1
 * checks the result. A PLL nobody asked for is brought up on a first bring-up with the other PLL's
 * plan, so both PLLs are calibrated together. */
#include "tavsd_tq7r2.h"

// Brings up or re-tunes the PLLs of one macro in two calls that take the same request structure.
// The first call loads firmware, writes each PLL's divider words, fills the CSAPI work list and
// takes the MCU out of reset. The second waits for the result, saves the plan ids and withdraws
// the work list. Both branch on macro_initialized_flag, so it must not change between them: a
// first bring-up covers both PLLs, while a running macro touches the requested ones alone. The
// saved reference and plan values are what the core clock rate-up later reads.
static const CHIP_MACRO_INFO_S *tavsd_cs_macro_info_tq7(CTX_S *chip_info)
{
	return &chip_info->chip_info->chip_macro_info[chip_info->macro_id];
}

// Used on a first bring-up alone. The clock slice's power sequence has to finish before the lanes
// are brought up, so a timeout there ends the bring-up early.
static u32 tavsd_macro_default_init_tq7(CTX_S *chip_info)
{
	u32 ret;

	ret = tavsd_wait_cs_pwr_seq_done(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_wait_cs_pwr_seq_done(chip_info)", ret);
		return SERDES_STEP(ret, 1);
	}
	return tavsd_macro_bleeds_lanes_up_tq7(chip_info, 2, __func__);
}

// Sets the divide-by-two select and the power bit of the same reference's divider together, so the
// divider is powered exactly when it is used. The life clock calculation reads the select bit
// back, so the two must agree on its meaning: 0 passes the full reference frequency.
static u32 tavsd_set_ss_refclk_div_tq7(CTX_S *chip_info, u32 clk_id, u32 is_div)
{
	u32 ret = 0;

	if (clk_id == 0) {
		ret |= tavsd_write_reg(chip_info, 0, CS_CSR34r,
				       TQ7_SSREFCLK0DIV2SELf, is_div);
		ret |= tavsd_write_reg(chip_info, 0, CS_CSR34r,
				       TQ7_SSREFCLK0CMLDIVPWRDBf, is_div);
	} else {
		ret |= tavsd_write_reg(chip_info, 0, CS_CSR34r,
				       TQ7_SSREFCLK1DIV2SELf, is_div);
		ret |= tavsd_write_reg(chip_info, 0, CS_CSR34r,
				       TQ7_SSREFCLK1CMLDIVPWRDBf, is_div);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

/* Restarts the adaptation of the running lanes a re-initialised PLL clocks. */
static u32 tavsd_reset_ds_related_to_pll(CTX_S *chip_info, u32 pll_id)
{
	const CHIP_MACRO_INFO_S *macro = tavsd_cs_macro_info_tq7(chip_info);
	SERDES_POWER_TYPE_E rx_power = SERDES_POWER_DOWN;
	u32 spine = 0;
	u32 ret;
	u32 ds_id;

	// The first failing lane ends the walk; lanes before it have already had their adaptation
	// restarted.
	for (ds_id = 0; ds_id < macro->ds_num; ds_id++) {
		ret = tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r,
				     TQ7_CLKSPINESELf, &spine);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, TQ7_CLKSPINESELf, &clk_spine_sel)",
				ret);
			return SERDES_STEP(ret, 7);
		}
		ret = tavsd_get_rx_power_tq7(chip_info, ds_id, &rx_power);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_get_rx_power_tq7(chip_info, ds_id, &power_type)",
				ret);
			return SERDES_STEP(ret, 7);
		}
		// The spine select holds the number of the PLL that clocks the lane. Lanes on the other
		// PLL must keep running undisturbed, and a powered-down receiver has no adaptation to
		// restart.
		if (spine == pll_id && rx_power == SERDES_POWER_UP) {
			ret = tavsd_reset_ds_clr_adapt(chip_info, ds_id);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_reset_ds_clr_adapt(chip_info, ds_id)",
					ret);
				return SERDES_STEP(ret, 6);
			}
		}
	}
	return 0;
}

/* The plan's divider words are in the layout of CS_CSR0 and CS_CSR1; PLL1's registers mirror
 * them except for its reference select (bit 15) and divider (CS_CSR3 [14:13]). */
static u32 tavsd_cs_init_tq7(CTX_S *chip_info, u32 pll_id,
			     const TAVIX_CS_USE_S *cs)
{
	// Working copies: the reference select and divider fields are patched below, while the request
	// must stay as it is, because the other PLL may be set up from the same entry.
	u32 w0 = cs->cs_div_csr0;
	u32 w1 = cs->cs_div_csr1;
	u32 div;
	u32 ret;

	// The PLL gets power before its divider registers are written.
	ret = tavsd_set_pll_power_up_tq7(chip_info, pll_id);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_set_pll_power_up_tq7(chip_info, pll_id)",
			       ret);
		return SERDES_STEP(ret, 1);
	}
	if (pll_id == 0) {
		// The request's reference select replaces whatever the plan word carries in that field.
		ret = tavsd_set_field(chip_info, &w0, TQ7_PLL0REFCLKSELf,
				      cs->ref_clock_sel);
		ret |= tavsd_reg_write_ensure(chip_info, 0, CS_CSR0r,
					      TQ7_CS_CSR0_ALLf, w0);
		ret |= tavsd_reg_write_ensure(chip_info, 0, CS_CSR1r,
					      TQ7_CS_CSR1_ALLf, w1);
	} else {
		ret = tavsd_set_field(chip_info, &w0, TQ7_PLL1REFCLKSELf,
				      cs->ref_clock_sel);
		// The divider has to be read before the next line clears it. A divider of 2, for example,
		// leaves w1 and sets bit 14 of w0, which adds 0x4000. Left in w1, it would land in
		// CS_CSR4, where PLL1 has no such field.
		div = tavsd_get_field(chip_info, w1, TQ7_PLL0REFCLKDIVf);
		ret |= tavsd_set_field(chip_info, &w1, TQ7_PLL0REFCLKDIVf, 0);
		ret |= tavsd_set_field(chip_info, &w0, TQ7_PLL1REFCLKDIVf, div);
		ret |= tavsd_reg_write_ensure(chip_info, 0, CS_CSR3r,
					      TQ7_CS_CSR3_ALLf, w0);
		ret |= tavsd_reg_write_ensure(chip_info, 0, CS_CSR4r,
					      TQ7_CS_CSR4_ALLf, w1);
	}
	osal_printf("[%s][%d],cs_div_csr0/1[0x%x][0x%x]\r\n", __func__,
		    __LINE__, w0, w1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

// Does the work that must be finished before calibration starts: firmware image, reference
// dividers, core clock source and PLL setup. pll_bit_map collects requested PLLs only, not one
// that borrows a plan, and pll_sel ends as the highest requested number. Neither is cleared here,
// so the caller passes both in as zero. Requests for both PLLs give a map of 3 and a pll_sel of 1.
static u32
tavsd_macro_cfg_before_cs_calib_reset_tq7(CTX_S *chip_info,
					  const TAVIX_MACRO_INIT_S *info,
					  u32 *pll_bit_map, u32 *pll_sel)
{
	const CHIP_MACRO_INFO_S *macro = tavsd_cs_macro_info_tq7(chip_info);
	const TAVIX_CS_USE_S *other;
	u32 ret;
	u32 ret_div;
	u32 p;

	// A running macro gets the CTLE/DFE image and a first bring-up the calibration image; both
	// failures report step 1.
	if (info->macro_initialized_flag != 0) {
		ret = tavsd_load_firmware_tq7(chip_info,
					      TAVIX_FIRMWARE_RAM_CTLE_DFE, 0);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_load_firmware_tq7(chip_info, TAVIX_FIRMWARE_RAM_CTLE_DFE, 0)",
				ret);
			return SERDES_STEP(ret, 1);
		}
	} else {
		ret = tavsd_load_firmware_tq7(chip_info,
					      TAVIX_FIRMWARE_RAM_CALIB, 0);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_load_firmware_tq7(chip_info, TAVIX_FIRMWARE_RAM_CALIB, 0)",
				ret);
			return SERDES_STEP(ret, 1);
		}
	}
	ret_div = tavsd_set_ss_refclk_div_tq7(chip_info, 0, 0);
	ret_div |= tavsd_set_ss_refclk_div_tq7(chip_info, 1, 0);
	if (ret_div != 0) {
		SERDES_CHK_ERR("ret", ret_div);
		return SERDES_STEP(ret_div, 2);
	}
	// Moves the core to the life clock, which comes straight from a reference. The word clock is
	// derived from a PLL and can't be relied on while the PLLs are being rewritten below. The
	// rate-up selects it again later.
	ret = tavsd_write_reg(chip_info, 0, CS_CSR6r, TQ7_CORECLKSELf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_write_reg(chip_info, 0, CS_CSR6r, TQ7_CORECLKSELf, 0)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	// The bound of 2 protects the pairing by p ^ 1 and the bit map, whatever cs_num says.
	for (p = 0; p < macro->cs_num && p < 2; p++) {
		if (info->cs_info[p].serdes_rate_type != 0) {
			*pll_bit_map |= 1U << p;
			ret = 0;
			// Lanes already running on this PLL have their adaptation restarted before its
			// dividers change.
			if (info->macro_initialized_flag != 0) {
				osal_printf("[%s][%d]\r\n", __func__, __LINE__);
				ret |= tavsd_reset_ds_related_to_pll(chip_info,
								     p);
			}
			*pll_sel = p;
			ret |= tavsd_set_save_uint32(
				chip_info, TAVIX_SAVE_TYPE_CS_REFCLK_SEL, p,
				info->cs_info[p].ref_clock_sel);
			// Frequencies are stored by reference number, not by PLL number. If PLL1 uses
			// reference 0 at 156250 kHz, slot 0 is updated, and that is the slot read as
			// refclk0_khz. When both PLLs share a reference, the later one's value stays.
			ret |= tavsd_set_save_uint32(
				chip_info, TAVIX_SAVE_TYPE_REFCLK_KHZ,
				info->cs_info[p].ref_clock_sel,
				info->cs_info[p].refclk_khz);
			ret |= tavsd_cs_init_tq7(chip_info, p,
						 &info->cs_info[p]);
			if (ret != 0) {
				SERDES_CHK_ERR("ret", ret);
				return SERDES_STEP(ret, 5);
			}
		} else if (info->macro_initialized_flag == 0) {
			// Flipping the lowest bit gives the other PLL: 0 becomes 1 and 1 becomes 0. On a
			// running macro this branch is skipped, so a PLL without a request keeps its settings.
			other = &info->cs_info[p ^ 1U];
			ret = tavsd_set_save_uint32(
				chip_info, TAVIX_SAVE_TYPE_CS_REFCLK_SEL, p,
				other->ref_clock_sel);
			ret |= tavsd_set_save_uint32(chip_info,
						     TAVIX_SAVE_TYPE_REFCLK_KHZ,
						     other->ref_clock_sel,
						     other->refclk_khz);
			ret |= tavsd_cs_init_tq7(chip_info, p, other);
			if (ret != 0) {
				SERDES_CHK_ERR("ret", ret);
				return SERDES_STEP(ret, 4);
			}
		}
	}
	return 0;
}

// Translates the three arguments into a case number and writes that case's column of the bypass
// table to CSAPI_CSR3. A first bring-up passes map 3 and switch flag 0; a running macro passes the
// requested map and switch flag 1. It only prepares the list: the caller sets the calibration
// enable afterwards.
u32 tavsd_cs_api_cfg_tq7(CTX_S *chip_info, u32 band_gap_en, u32 pll_bit_map,
			 u32 switch_flag)
{
	u32 value = 0;
	u32 case_id = 0;
	u32 ret;
	u32 i;

	ret = tavsd_read_reg_by_addr(chip_info, 0x1FFE8U, &value);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg_by_addr(chip_info, 0x1FFE8, &refclk0_freq)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_read_reg_by_addr(chip_info, 0x1FFEAU, &value);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg_by_addr(chip_info, 0x1FFEA, &refclk1_freq)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_default_firmware_set_tq7(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_default_firmware_set_tq7(chip_info)",
			       ret);
		return SERDES_STEP(ret, 3);
	}
	// All three arguments must match a row, so a new combination needs a table row as well as a
	// caller.
	for (i = 0; i < TQ7_CS_API_CASE_NUM; i++) {
		if (g_tavix_cs_api_case_tq7[i].band_gap_en == band_gap_en &&
		    g_tavix_cs_api_case_tq7[i].pll_bit_map == pll_bit_map &&
		    g_tavix_cs_api_case_tq7[i].switch_flag == switch_flag) {
			case_id = g_tavix_cs_api_case_tq7[i].case_id;
			break;
		}
	}
	// Case numbers start at 1, which leaves 0 free to mean that no row matched. No bypass field
	// has been written by then.
	if (case_id == 0) {
		return 5;
	}
	/* One API register holds the whole list, so its rows name no register as a lane's do. */
	for (i = 0; i < TQ7_CS_BYPASS_NUM; i++) {
		// Case 3 reads value[2], for instance. A failed write stops the loop with the earlier
		// fields already set.
		ret = tavsd_write_reg(
			chip_info, 0, CSAPI_CSR3r,
			g_tavix_cs_bypass_cfg_tq7[i].field_id,
			g_tavix_cs_bypass_cfg_tq7[i].value[case_id - 1]);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_write_reg(chip_info, 0, CSAPI_CSR3r, cs_bypass_cfg[i].field_id, "
				"cs_bypass_cfg[i].value[case_id - 1])",
				ret);
			return SERDES_STEP(ret, 4);
		}
	}
	return 0;
}

// Starts the calibration without the firmware's work list: the general calibration setup has to
// succeed before the chosen PLL's hardware calibration is set up.
static u32 tavsd_vco_calib_start_tq7(CTX_S *chip_info, u32 pll_sel)
{
	u32 ret;

	ret = tavsd_cs_calib_init_tq7(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_cs_calib_init_tq7(chip_info)", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_vco_hw_calib_init(chip_info, pll_sel);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_vco_hw_calib_init(chip_info, pll_sel)",
			       ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

// Entry for the start half. It returns 0 without touching the PLLs when no clock-slice work is
// requested, and otherwise ends with the MCU out of reset.
u32 tavsd_macro_cfg_before_cs_calib_tq7(
	CTX_S *chip_info, TAVIX_MACRO_INIT_S *macro_serdes_use_info)
{
	const CHIP_MACRO_INFO_S *macro = tavsd_cs_macro_info_tq7(chip_info);
	u32 pll_bit_map = 0;
	u32 pll_sel = 0;
	u32 rx_term_cal = 0;
	u32 ss_macro_flag = 0;
	u32 follow_ss_macro_id = 0;
	u32 bandgap_calib_en;
	u32 ret;
	u32 r;

	if (macro_serdes_use_info == NULL) {
		SERDES_PARA_ERR("macro_serdes_use_info == NULL");
		return 1;
	}
	if (macro_serdes_use_info->macro_initialized_flag == 0) {
		ret = tavsd_macro_default_init_tq7(chip_info);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_macro_default_init_tq7(chip_info)", ret);
			return SERDES_STEP(ret, 2);
		}
	} else if (macro_serdes_use_info->macro_init_flag != 0) {
		// This only logs; a running macro still goes on to the reconfiguration below.
		osal_printf("[%s][%d] macro%u cs has been initialized\n",
			    __func__, __LINE__, chip_info->macro_id);
	}
	// The test comes after the default initialisation, so a first bring-up powers its lanes even
	// when the clock slice itself is not to be set up.
	if (macro_serdes_use_info->macro_cs_init_flag == 0) {
		return 0;
	}
	// The result is merged into ret in both branches and checked there, before the MCU is
	// released.
	r = tavsd_macro_cfg_before_cs_calib_reset_tq7(
		chip_info, macro_serdes_use_info, &pll_bit_map, &pll_sel);
	if (macro_serdes_use_info->macro_initialized_flag != 0) {
		ret = r;
		ret |= tavsd_cs_api_cfg_tq7(chip_info, 0, pll_bit_map, 1);
		// On this version the driver runs the calibration itself, so both firmware enables are
		// cleared before the VCO calibration starts. On the others the enables are set and the
		// firmware does the work.
		if (macro->model_branch == TAVIX_TQ7_VERSION_200) {
			ret |= tavsd_write_reg(chip_info, 0, CSAPI_CSR0r,
					       TQ7_CS_CALIB_EN_APIf, 0);
			ret |= tavsd_write_reg(chip_info, 0, CSAPI_CSR3r,
					       TQ7_CS_RECALIB_EN_APIf, 0);
			ret |= tavsd_cs_set_time_value_tq7(chip_info);
			ret |= tavsd_vco_calib_start_tq7(chip_info, pll_sel);
		} else {
			ret |= tavsd_write_reg(chip_info, 0, CSAPI_CSR0r,
					       TQ7_CS_CALIB_EN_APIf, 1);
			ret |= tavsd_write_reg(chip_info, 0, CSAPI_CSR3r,
					       TQ7_CS_RECALIB_EN_APIf, 1);
		}
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 4);
		}
	} else {
		ret = r;
		ret |= tavsd_get_save_uint32(
			chip_info, TAVIX_SAVE_TYPE_RXTERMCAL, 0, &rx_term_cal);
		ret |= tavsd_get_follow_ss_macro_id(
			chip_info, 0, &ss_macro_flag, &follow_ss_macro_id);
		// Band-gap calibration is requested only on a macro with the shared sensor, and only until
		// a check has recorded success. With rx_term_cal 0 and a nonzero sensor flag the result is
		// 1; once the saved value is 1 it becomes 0.
		bandgap_calib_en =
			(rx_term_cal == 0 && ss_macro_flag != 0) ? 1 : 0;
		osal_printf(
			"[%s][%d],rx_term_cal=%u,ss_macro_flag=%u,bandgap_calib_en=%u\r\n",
			__func__, __LINE__, rx_term_cal, ss_macro_flag,
			bandgap_calib_en);
		// Map 3 stands for both PLLs, since one without a request was set up with the other's
		// plan.
		ret |= tavsd_cs_api_cfg_tq7(chip_info, bandgap_calib_en, 3, 0);
		ret |= tavsd_write_reg(chip_info, 0, CSAPI_CSR0r,
				       TQ7_CS_CALIB_EN_APIf, 1);
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 3);
		}
	}
	// Released last, so that the firmware finds the enables and the work list complete when it
	// starts.
	ret = tavsd_set_mcu_reset_tq7(chip_info, SERDES_UNDO_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_mcu_reset_tq7(chip_info, SERDES_UNDO_RESET)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}

// Checks one PLL after a firmware calibration. The done bit belongs to the whole macro, so it is
// awaited first, and lock is judged per PLL after that. A firmware timeout also dumps the
// diagnostic log.
static u32 tavsd_cs_api_chk_tq7(CTX_S *chip_info, u32 pll_id)
{
	u32 ret;

	ret = tavsd_wait_reg_value(chip_info, 0, TOPAPI_CSR0r,
				   TQ7_TOP_FSM_DONE_APIf, 1, LOOP_CNT_1K,
				   TIMEOUT_1MS);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, 0, TOPAPI_CSR0r, TQ7_TOP_FSM_DONE_APIf, 1, LOOP_CNT_1K, "
			"TIMEOUT_1MS)",
			ret);
		(void)tavsd_dump_fw_api_diag_log_tq7(chip_info, 8);
		return SERDES_STEP(ret, 1);
	}
	if (pll_id == 0) {
		ret = tavsd_wait_reg_value(chip_info, 0, CS_CSR2r,
					   TQ7_PLL0OUTOFLOCKf, 0, LOOP_CNT_200,
					   10000U);
	} else {
		ret = tavsd_wait_reg_value(chip_info, 0, CS_CSR5r,
					   TQ7_PLL1OUTOFLOCKf, 0, LOOP_CNT_200,
					   10000U);
	}
	// Done without lock is reported as 2, which callers can tell from a firmware timeout by the
	// log line naming the PLL.
	if (ret != 0) {
		osal_printf("\nmacro_id%u pll%u calib done but not lock !\n",
			    chip_info->macro_id, pll_id);
		return 2;
	}
	// Remembered so that a later first bring-up leaves out the band-gap calibration.
	ret = tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_RXTERMCAL, 0, 1);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_RXTERMCAL, 0, 1)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}

// Walks the PLLs the start half worked on and picks the matching check. On a first bring-up an
// unrequested PLL is checked too, because it was calibrated along with the other.
static u32 tavsd_macro_chk_cs_calib_sub_tq7(CTX_S *chip_info,
					    const TAVIX_MACRO_INIT_S *info)
{
	const CHIP_MACRO_INFO_S *macro = tavsd_cs_macro_info_tq7(chip_info);
	u32 rate;
	u32 ret;
	u32 p;

	for (p = 0; p < macro->cs_num && p < 2; p++) {
		rate = info->cs_info[p].serdes_rate_type;
		if (info->macro_initialized_flag != 0) {
			if (rate == 0) {
				continue;
			}
			ret = tavsd_vco_calib_chk_tq7(chip_info, p);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_vco_calib_chk_tq7(chip_info, pll_id)",
					ret);
				return SERDES_STEP(ret, 2);
			}
		} else {
			ret = tavsd_cs_api_chk_tq7(chip_info, p);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_cs_api_chk_tq7(chip_info, pll_id)",
					ret);
				return SERDES_STEP(ret, 1);
			}
			// PLL1 was running only to be calibrated, so it is switched off once its check has
			// passed. PLL0 stays powered even without a request.
			if (rate == 0 && p == 1) {
				ret = tavsd_set_pll_power_down_tq7(chip_info,
								   1);
				if (ret != 0) {
					SERDES_CHK_ERR(
						"tavsd_set_pll_power_down_tq7(chip_info, 1)",
						ret);
					return SERDES_STEP(ret, 3);
				}
			}
		}
		// Saved only after the PLL passed its check, so a failed attempt leaves the previous id in
		// place. Rate 0 means no request and is not saved, so a borrowed plan is never recorded.
		// The core clock rate-up uses this value as a plan table index.
		if (rate != 0) {
			ret = tavsd_set_save_uint32(
				chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, p,
				rate);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, pll_id, rate)",
					ret);
				return SERDES_STEP(ret, 4);
			}
		}
	}
	return 0;
}

// Entry for the check half. The work list is withdrawn only after the check succeeds; a failure
// returns earlier and leaves the enables as the start half set them.
u32 tavsd_macro_chk_cs_calib_tq7(CTX_S *chip_info,
				 TAVIX_MACRO_INIT_S *macro_serdes_use_info)
{
	u32 match_flag = 0;
	u32 ret;

	if (macro_serdes_use_info == NULL) {
		SERDES_PARA_ERR("macro_serdes_use_info == NULL");
		return 1;
	}
	// Same gate as in the start half: without clock-slice work there is nothing to check.
	if (macro_serdes_use_info->macro_cs_init_flag == 0) {
		return 0;
	}
	ret = tavsd_macro_chk_cs_calib_sub_tq7(chip_info,
					       macro_serdes_use_info);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_macro_chk_cs_calib_sub_tq7(chip_info, macro_serdes_use_info)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_write_reg(chip_info, 0, CSAPI_CSR0r, TQ7_CS_CALIB_EN_APIf,
			      0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_write_reg(chip_info, 0, CSAPI_CSR0r, TQ7_CS_CALIB_EN_APIf, 0)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	// Clears the whole register, which takes away the bypass list and the recalibration enable in
	// one write.
	ret = tavsd_write_reg(chip_info, 0, CSAPI_CSR3r, TQ7_CSAPI_CSR3_ALLf,
			      0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_write_reg(chip_info, 0, CSAPI_CSR3r, TQ7_CSAPI_CSR3_ALLf, 0)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	// A running macro keeps its MCU out of reset, and on this version its clock settings are put
	// back for the CTLE/DFE image.
	if (macro_serdes_use_info->macro_initialized_flag != 0) {
		if (tavsd_cs_macro_info_tq7(chip_info)->model_branch ==
		    TAVIX_TQ7_VERSION_200) {
			ret = tavsd_clk_firmware_set_tq7(
				chip_info, TAVIX_FIRMWARE_RAM_CTLE_DFE);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_clk_firmware_set_tq7(chip_info, TAVIX_FIRMWARE_RAM_CTLE_DFE)",
					ret);
				return SERDES_STEP(ret, 6);
			}
		}
	} else {
		// Reverses the release done by the start half once the calibration firmware has finished.
		ret = tavsd_set_mcu_reset_tq7(chip_info, SERDES_RESET);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_set_mcu_reset_tq7(chip_info, SERDES_RESET)",
				ret);
			return SERDES_STEP(ret, 5);
		}
	}
	// Reached only when every earlier step has succeeded, so a failed calibration never sets this
	// enable.
	ret = tavsd_set_top_set_uint32(chip_info, TAVIX_TOP_SET_ICG_EN_REG, 0,
				       &match_flag, 1);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_top_set_uint32(chip_info, TAVIX_TOP_SET_ICG_EN_REG, 0, &match_flag, 1)",
			ret);
		return SERDES_STEP(ret, 7);
	}
	return 0;
}
