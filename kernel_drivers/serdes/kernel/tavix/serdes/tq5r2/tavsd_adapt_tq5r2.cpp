/* Steering of a lane's firmware adaptation: its soft reset and the timed CTLE tuning pulses. */
#include "tavsd_tq5r2.h"

// Controls a lane's firmware soft reset and runs its CTLE tuning for a limited time. Both tuning
// calls take microseconds, refuse a time above their ceiling, turn the rest into whole
// milliseconds and hand that to one shared pulse helper. A time below 1000 selects a default
// instead.
#define TQ5_COARSE_TUNE_MAX_US 50000U
#define TQ5_FINE_TUNE_MAX_US 500000U
#define TQ5_COARSE_TUNE_SHORT_MS 35U
#define TQ5_FINE_TUNE_SHORT_MS 350U
#define TQ5_FINE_TUNE_PCIE_SHORT_MS 30U

u32 tavsd_set_ds_api_reset_tq5r2(CTX_S *chip_info, u32 ds_id,
				 SERDES_RESET_TYPE_E reset_type)
{
	u32 value = (reset_type == SERDES_RESET) ? 1U : 0U;
	u32 ret;

	ret = tavsd_reg_write_ensure(chip_info, ds_id, DSAPI_CSR5r,
				     TQ5_DS_SOFT_RESET_APIf, value);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_reg_write_ensure(chip_info, ds_id, DSAPI_CSR5r, TQ5_DS_SOFT_RESET_APIf, value)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// Only an assertion is confirmed through the status bit; a release returns right after the
	// write.
	if (value == 0) {
		return 0;
	}
	ret = tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR12r,
				   TQ5_DS_SOFT_RESET_STATUS_APIf, 1,
				   LOOP_CNT_10K, TIMEOUT_10US);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR12r, TQ5_DS_SOFT_RESET_STATUS_APIf, 1, "
			"LOOP_CNT_10K, TIMEOUT_10US)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

/* A start bit held for the tuning time, then dropped. */
static u32 tavsd_tune_pulse_tq5r2(CTX_S *chip_info, u32 ds_id, u32 field_id,
				  u32 sleep_ms)
{
	u32 ret;

	// The stop write follows even when the start write failed, so the bit is not left set on a
	// doubtful start.
	ret = tavsd_write_reg(chip_info, ds_id, DSAPI_CSR2r, field_id, 1);
	osal_msleep(sleep_ms);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR2r, field_id, 0);
	return ret;
}

u32 tavsd_ctle_coarse_tune_tq5r2(CTX_S *chip_info, u32 ds_id, u32 wait_time)
{
	u32 sleep_ms = TQ5_COARSE_TUNE_SHORT_MS;
	u32 ret;

	if (wait_time > TQ5_COARSE_TUNE_MAX_US) {
		return 1;
	}
	// 20500 gives 20 ms, 0 to 999 keep the 35 ms default, and 50001 was refused above.
	if (wait_time >= 1000U) {
		sleep_ms = wait_time / 1000U;
	}
	ret = tavsd_tune_pulse_tq5r2(chip_info, ds_id,
				     TQ5_COARSE_TUNE_START_EN_APIf, sleep_ms);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

u32 tavsd_ctle_fine_tune_tq5r2(CTX_S *chip_info, u32 ds_id, u32 wait_time)
{
	u32 sleep_ms = wait_time / 1000U;
	u32 pma_mode = 0;
	u32 ret = 0;

	if (wait_time > TQ5_FINE_TUNE_MAX_US) {
		return 1;
	}
	if (wait_time < 1000U) {
		ret = tavsd_read_reg(chip_info, ds_id, DS_TX_CSR48r,
				     TQ5_PMA_MODEf, &pma_mode);
		// A wait time of 0 sleeps 30 ms in PCIe mode and 350 ms in other modes.
		sleep_ms = (pma_mode == PMA_MODE_PCIE) ?
				   TQ5_FINE_TUNE_PCIE_SHORT_MS :
				   TQ5_FINE_TUNE_SHORT_MS;
	}
	// A failed mode read sends no pulse.
	if (ret == 0) {
		ret = tavsd_tune_pulse_tq5r2(chip_info, ds_id,
					     TQ5_FINE_TUNE_START_EN_APIf,
					     sleep_ms);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}
