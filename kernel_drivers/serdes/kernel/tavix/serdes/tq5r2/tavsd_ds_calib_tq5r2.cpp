/* Lane calibration in the firmware: the request in the lane's first API word, and the check that
 * waits for the firmware's answer. */
#include "tavsd_tq5r2.h"

// Asks the firmware to calibrate a lane and later collects its answer. The start function clears
// the low-power, bypass and step-size fields of DSAPI_CSR0r before it sets the calibration enable,
// so the firmware does not meet the enable beside stale options. The check function belongs after
// the MCU has been released, as it only polls a status field in DSAPI_CSR12r.
u32 tavsd_ds_calib_start_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	static const u32 fields[] = {
		TQ5_DS_LOWPOWER_MODE_APIf,  TQ5_RXCALOTHERBYPASS_APIf,
		TQ5_RXCTLEISCALBYPASS_APIf, TQ5_RXLATCALBYPASS_APIf,
		TQ5_RXREGBYPASS_APIf,	    TQ5_TXDRVREGCALBYPASS_APIf,
		TQ5_LPBKCALBYPASS_APIf,	    TQ5_DS_MON_STEP_SIZE_EN_APIf,
	};
	u32 ret = 0;
	u32 i;

	for (i = 0; i < ARRAY_SIZE(fields); i++) {
		ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r, fields[i],
				       0);
	}
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ5_DS_CALIB_EN_APIf, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			      TQ5_DS_CALIB_EN_APIf, 1);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r, TQ5_DS_CALIB_EN_APIf, 1)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

u32 tavsd_ds_api_chk_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	u32 ret;
	u32 dump;

	ret = tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR12r,
				   TQ5_DS_CALIB_STATUS_APIf, 1, LOOP_CNT_1K,
				   TIMEOUT_1MS);
	if (ret == 0) {
		return 0;
	}
	osal_printf("\nchip_id%u macro_id%u ds%u fw calib timeout, return:0x%x",
		    chip_info->chip_id, chip_info->macro_id, ds_id, ret);
	// The wait's own code goes only into the log line; the caller gets 2 for a timeout, or the
	// dump's error under step 1.
	dump = tavsd_dump_to_log(chip_info, ds_id, TAVIX_LOG_DS);
	if (dump != 0) {
		SERDES_CHK_ERR(
			"tavsd_dump_to_log(chip_info, ds_id, TAVIX_LOG_DS)",
			dump);
		return SERDES_STEP(dump, 1);
	}
	return 2;
}
