/* What the test features of a 30G-class lane check and do before they change the receiver: the
 * lane's power, and a pause of the lane firmware's DFE adaptation. */
#include "tavsd_tq7r2.h"

/* Statuses: a failed read of the centre path 1, the path down 2, a failed read of the lane power 3,
 * the lane down 4; each refusal prints its line with the feature's name. */
u32 tavsd_lane_power_guard_tq7(CTX_S *chip_info, u32 ds_id, const char *feature)
{
	u32 value = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DS_RX_CSR49r, TQ7_RXCENPWRDBf,
			     &value);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DS_RX_CSR49r, TQ7_RXCENPWRDBf, &value)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	if (value == 0) {
		osal_printf(
			"\nchip_id%u macro_id%u ds_id%u, %s refuse when RXCENPWRDB power down!",
			chip_info->chip_id, chip_info->macro_id, ds_id,
			feature);
		return 2;
	}
	ret = tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, TQ7_DSPWRDBf,
			     &value);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, TQ7_DSPWRDBf, &value)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	if (value == 0) {
		osal_printf(
			"\nchip_id%u macro_id%u ds_id%u, %s refuse when DSPWRDB power down!",
			chip_info->chip_id, chip_info->macro_id, ds_id,
			feature);
		return 4;
	}
	return 0;
}

/* DFE enable cleared and read back, then the firmware's adaptation-done awaited: steps 11 and 12. */
u32 tavsd_pause_dfe_tq7(CTX_S *chip_info, u32 ds_id)
{
	u32 ret;

	ret = tavsd_reg_write_ensure(chip_info, ds_id, DSAPI_CSR0r,
				     TQ7_DS_DFE_EN_APIf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_reg_write_ensure(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_DFE_EN_APIf, 0)",
			ret);
		return SERDES_STEP(ret, 11);
	}
	ret = tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r,
				   TQ7_DS_ADAPT_DONE_STATUS_APIf, 1,
				   LOOP_CNT_1K, TIMEOUT_10US);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r, TQ7_DS_ADAPT_DONE_STATUS_APIf, 1, "
			"LOOP_CNT_1K, TIMEOUT_10US)",
			ret);
		return SERDES_STEP(ret, 12);
	}
	return 0;
}
