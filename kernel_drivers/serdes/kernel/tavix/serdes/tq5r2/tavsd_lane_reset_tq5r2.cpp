/* Slot 79: re-calibrates one lane of a running macro, its PLLs and other lanes untouched. The lane
 * is held in firmware soft reset while its power, configuration and API words change; the MCU is
 * never held, only released at the end. Nothing is saved. */
#include "tavsd_tq5r2.h"

// Takes the lane through three stages: a power cycle under soft reset, calibration with soft reset
// lifted, then a second soft reset in which calibration is switched off and its outcome checked.
// tavsd_ds_reset_process_tq5r2 drives them in that order and returns at the first failure, leaving
// the lane in the state it had reached. Step numbers 1 to 10 run on through the helpers and the
// entry point without reuse, so each marks one failing call. Request and acknowledge of the soft
// reset are separate fields, and both waits poll until the acknowledge reads 1.
static u32 tavsd_wait_soft_reset_ack_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	return tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR12r,
				    TQ5_DS_SOFT_RESET_STATUS_APIf, 1,
				    LOOP_CNT_2K, TIMEOUT_100US);
}

// Holds the pin at 0 for 10 microseconds before returning it to 1. The caller does this between
// power-down and power-up, so the pulse falls while the lane is powered down.
static void tavsd_pulse_lane_reset_pin_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	u32 match_flag = 0;

	(void)tavsd_set_top_set_uint32(chip_info, TAVIX_TOP_SET_MACRO_LRSTB_PIN,
				       ds_id, &match_flag, 0);
	osal_us_delay(10);
	(void)tavsd_set_top_set_uint32(chip_info, TAVIX_TOP_SET_MACRO_LRSTB_PIN,
				       ds_id, &match_flag, 1);
}

/* Items 1 to 6: the lane stopped, power-cycled through its reset pin, adaptation off. */
static u32 tavsd_ds_reset_power_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	u32 ret;

	(void)tavsd_write_reg(chip_info, ds_id, DSAPI_CSR5r,
			      TQ5_DS_SOFT_RESET_APIf, 1);
	osal_us_delay(5);
	ret = tavsd_set_ds_power_tq5r2(chip_info, ds_id, SERDES_POWER_DOWN);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_ds_power_tq5r2(chip_info, ds_id, SERDES_POWER_DOWN)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	tavsd_pulse_lane_reset_pin_tq5r2(chip_info, ds_id);
	ret = tavsd_set_ds_power_tq5r2(chip_info, ds_id, SERDES_POWER_UP);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_ds_power_tq5r2(chip_info, ds_id, SERDES_POWER_UP)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// The request was written before the power cycle and is still 1; its acknowledge is awaited
	// only now that the lane has been powered up again.
	ret = tavsd_wait_soft_reset_ack_tq5r2(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_soft_reset_ack_tq5r2(chip_info, ds_id)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	(void)tavsd_write_reg(chip_info, ds_id, DSAPI_CSR2r,
			      TQ5_DS_CTLE_EN_APIf, 0);
	(void)tavsd_write_reg(chip_info, ds_id, DSAPI_CSR5r, TQ5_DS_DFE_EN_APIf,
			      0);
	return 0;
}

/* Items 7 to 9: configured and calibrated by the running firmware. */
static u32 tavsd_ds_reset_calib_tq5r2(CTX_S *chip_info, u32 ds_id,
				      const TAVIX_DS_USE_S *ds)
{
	u32 ret;

	// Soft reset is still asserted here, so the configuration changes under a held lane.
	ret = tavsd_ds_cfg_before_calib_tq5r2(chip_info, ds_id, ds);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ds_cfg_before_calib_tq5r2(chip_info, ds_id, ds)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	ret = tavsd_ds_calib_start_tq5r2(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_ds_calib_start_tq5r2(chip_info, ds_id)",
			       ret);
		return SERDES_STEP(ret, 5);
	}
	(void)tavsd_write_reg(chip_info, ds_id, DSAPI_CSR5r,
			      TQ5_DS_SOFT_RESET_APIf, 0);
	// Calibration was requested under soft reset and can run only once the write above lifts it,
	// so the check has to follow that write.
	ret = tavsd_ds_api_chk_tq5r2(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_ds_api_chk_tq5r2(chip_info, ds_id)", ret);
		return SERDES_STEP(ret, 6);
	}
	return 0;
}

u32 tavsd_ds_reset_process_tq5r2(CTX_S *chip_info, u32 ds_id,
				 TAVIX_MACRO_INIT_S *macro_init_info)
{
	const TAVIX_DS_USE_S *ds;
	u32 ret;

	if (macro_init_info == NULL || ds_id >= CHIP_MACRO_DS_MAX) {
		SERDES_PARA_ERR(
			"(macro_init_info == NULL) || (ds_id >= CHIP_MACRO_DS_MAX)");
		return 1;
	}
	ds = &macro_init_info->ds_info[ds_id];
	ret = tavsd_ds_reset_power_tq5r2(chip_info, ds_id);
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_ds_reset_calib_tq5r2(chip_info, ds_id, ds);
	if (ret != 0) {
		return ret;
	}
	(void)tavsd_write_reg(chip_info, ds_id, DSAPI_CSR5r,
			      TQ5_DS_SOFT_RESET_APIf, 1);
	// The calibration enable is cleared only after this acknowledge, so the lane is known to be
	// held when the API word changes.
	ret = tavsd_wait_soft_reset_ack_tq5r2(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_soft_reset_ack_tq5r2(chip_info, ds_id)",
			ret);
		return SERDES_STEP(ret, 7);
	}
	(void)tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			      TQ5_DS_CALIB_EN_APIf, 0);
	ret = tavsd_macro_chk_after_ds_calib_tq5r2(
		chip_info, ds_id, ds->serdes_rate_type, ds->use_mode);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_macro_chk_after_ds_calib_tq5r2(chip_info, ds_id, serdes_rate_type, use_mode)",
			ret);
		return SERDES_STEP(ret, 8);
	}
	(void)tavsd_write_reg(chip_info, ds_id, DSAPI_CSR5r,
			      TQ5_DS_SOFT_RESET_APIf, 0);
	ret = tavsd_adapt_run_fw_com_tq5r2(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_adapt_run_fw_com_tq5r2(chip_info, ds_id)",
			       ret);
		return SERDES_STEP(ret, 9);
	}
	// Does nothing to an MCU that is already running: the reset bit is read first and written only
	// if it is 0.
	ret = tavsd_release_mcu_tq5r2(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_release_mcu_tq5r2(chip_info)", ret);
		return SERDES_STEP(ret, 10);
	}
	return 0;
}
