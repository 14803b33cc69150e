/* Adaptation of a 30G-class lane: the adaptation image does the work; the driver steers it through
 * the lane's API words in MCU RAM. */
#include "tavsd_tq7r2.h"

// Starts, restarts, steers and reports the adaptation of one lane by writing request fields to its
// API words and polling the status word DSAPI_CSR14r. tavsd_adapt_process_tq7 picks between a
// state query, a full firmware start and a redo. The full start loads the image, holds the MCU in
// reset while the words are filled, then releases it; the redo only cycles the lane's soft reset
// and needs a running MCU. Both end with CTLE disabled and DFE still enabled, the state
// tavsd_adapt_get_fsm reports as DFE.
#define TQ7_SOFT_RESET_BIT 0x8000U

// Stops adaptation on a lane and leaves it held in soft reset: nothing here clears the request
// again. Both enables are cleared before the wait, so the lane does not resume by itself when the
// reset is later released.
u32 tavsd_reset_ds_clr_adapt(CTX_S *chip_info, u32 ds_id)
{
	u32 ret = 0;

	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_SOFT_RESET_APIf, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_CTLE_EN_APIf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_DFE_EN_APIf, 0);
	ret |= tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r,
				    TQ7_DS_SOFT_RESET_STATUS_APIf, 1,
				    LOOP_CNT_1K, TIMEOUT_100US);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

// Restarts adaptation without reloading the image. The status polled here has to be raised by
// running firmware, so the caller first makes sure the MCU is out of reset. A reset that is not
// confirmed returns a plain 5 before either enable is touched.
u32 tavsd_adapt_redo_tq7(CTX_S *chip_info, u32 ds_id)
{
	u32 ret;

	ret = tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			      TQ7_DS_SOFT_RESET_APIf, 1);
	if (ret == 0) {
		ret = tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r,
					   TQ7_DS_SOFT_RESET_STATUS_APIf, 1,
					   LOOP_CNT_1K, TIMEOUT_100US);
	}
	if (ret != 0) {
		osal_printf("[%s][%d]Dataslice firmware reset timeout!\n",
			    __func__, __LINE__);
		return 5;
	}
	// Both enables are set while the lane is still in soft reset, so it finds them ready when the
	// reset is released two writes later.
	ret = tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			      TQ7_DS_CTLE_EN_APIf, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_DFE_EN_APIf, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_SOFT_RESET_APIf, 0);
	ret |= tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r,
				    TQ7_CTLE_DONE_STATUS_APIf, 1, LOOP_CNT_2K,
				    TIMEOUT_1MS);
	// Runs even if the wait timed out, so CTLE is not left enabled. DFE stays on and goes on
	// adapting.
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_CTLE_EN_APIf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

// Clears the bypass of DFE taps 15 to 1 and releases the lane's soft reset. In the full start this
// happens with the MCU held, so the release takes effect only once the MCU runs.
u32 tavsd_adapt_run_fw_set_dfe_tq7(CTX_S *chip_info, u32 ds_id)
{
	u32 ret = 0;
	u32 tap;

	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR9r,
			       TQ7_DFE_TAP15_BYPASS_APIf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR9r,
			       TQ7_DFE_TAP14_BYPASS_APIf, 0);
	/* Taps 13 down to 1 are consecutive entries; tap 0's bypass stays as it is. */
	for (tap = 13; tap >= 1; tap--) {
		// Relies on the field identifiers following each other downwards: tap 13 adds 0, tap 12
		// adds 1 and tap 1 adds 12. The loop stops at 1, so the unsigned counter never wraps below
		// zero.
		ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR6r,
				       TQ7_DFE_TAP13_BYPASS_APIf + (13 - tap),
				       0);
	}
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_SOFT_RESET_APIf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR9r,
			       TQ7_FW_EYE_START_APIf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR5r,
			       TQ7_DLEV_TARGET_APIf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR4r,
			       TQ7_CTLE_EYE_METRIC_APIf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

/* Defaults written with the MCU held before the adaptation image starts on a lane. */
static const TAVSD_FIELD_VALUE_S g_tq7_run_fw_default[] = {
	{ DSAPI_CSR0r, TQ7_DS_OFFSET_EN_APIf, 1 },
	{ DSAPI_CSR0r, TQ7_DS_DPM_EN_APIf, 1 },
	{ DSAPI_CSR5r, TQ7_GAIN_ATTN_EN_APIf, 1 },
	{ DSAPI_CSR6r, TQ7_DFE_BOOST_EN_APIf, 1 },
	{ DSAPI_CSR8r, TQ7_DS_TEMP_TRIG_BOOST_EN_APIf, 1 },
	{ DSAPI_CSR8r, TQ7_CENTERING_EN_APIf, 1 },
	{ DSAPI_CSR8r, TQ7_ALPHAGEN_OFST_EN_APIf, 1 },
	{ DSAPI_CSR8r, TQ7_DS_LATCH_OFFSET_EN_APIf, 1 },
	{ DSAPI_CSR9r, TQ7_DFE_RUN_INTERVAL_APIf, 4 },
	{ DSAPI_CSR8r, TQ7_CTLE_DFETAP1_BYPASS_EN_APIf, 0 },
};
/* Written after the fast-CTLE enable, which falls between the two default lists. */
static const TAVSD_FIELD_VALUE_S g_tq7_run_fw_default_tail[] = {
	{ DSAPI_CSR10r, TQ7_TQ7_TESTCHIP_APIf, 0 },
	{ DSAPI_CSR8r, TQ7_CTLE_ALOS_PROTECT_EN_APIf, 1 },
	{ DSAPI_CSR8r, TQ7_DFE_ALOS_PROTECT_EN_APIf, 1 },
	{ DSAPI_CSR8r, TQ7_DFE_EYELOS_PROTECT_EN_APIf, 0 },
	{ DSAPI_CSR10r, TQ7_CTLE_LATCHOFST_EN_APIf, 0 },
	{ DSAPI_CSR4r, TQ7_CTLE_REFSEL_EN_APIf, 0 },
	{ DSAPI_CSR5r, TQ7_DS_BOOST_SQUELCH_EN_APIf, 1 },
	{ DSAPI_CSR5r, TQ7_CTLE_EYE_CONTOUR_INDEX_APIf, 0 },
};
// Written last before the MCU is released, after the defaults and the DFE bypasses. The two
// enables at the end are what ask the image to adapt this lane.
static const TAVSD_FIELD_VALUE_S g_tq7_run_fw_start[] = {
	{ DSAPI_CSR0r, TQ7_DS_POWER_MODE_APIf, 3 },
	{ DSAPI_CSR9r, TQ7_DS_ABNORMAL_RESTART_ADAPT_APIf, 0 },
	{ DSAPI_CSR9r, TQ7_DS_RX_TRAIN_EN_APIf, 0 },
	{ DSAPI_CSR0r, TQ7_DS_CTLE_EN_APIf, 1 },
	{ DSAPI_CSR0r, TQ7_DS_DFE_EN_APIf, 1 },
};

// Full start of adaptation on one lane, with a different step number for each stage that can fail.
// The MCU reset takes no ds_id, so starting one lane also halts the firmware for the other lanes
// of the macro for that time. ctle_mode goes straight into the fast-CTLE field.
u32 tavsd_adapt_run_firmware_tq7(CTX_S *chip_info, u32 ds_id, u32 ctle_mode)
{
	u32 ret;

	ret = tavsd_load_firmware_tq7(chip_info, TAVIX_FIRMWARE_RAM_CTLE_DFE,
				      0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_load_firmware_tq7(chip_info, TAVIX_FIRMWARE_RAM_CTLE_DFE, 0)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// Holding the MCU keeps the image from acting on a half-written set of words. An error return
	// before the release below leaves it held.
	ret = tavsd_set_mcu_reset_tq7(chip_info, SERDES_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_mcu_reset_tq7(chip_info, SERDES_RESET)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_write_field_set(chip_info, ds_id, g_tq7_run_fw_default,
				    TAVSD_SET_NUM(g_tq7_run_fw_default));
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_FAST_CTLE_EN_APIf, ctle_mode);
	ret |= tavsd_write_field_set(chip_info, ds_id,
				     g_tq7_run_fw_default_tail,
				     TAVSD_SET_NUM(g_tq7_run_fw_default_tail));
	{
		// Checked on its own so that a DFE failure is reported as step 3; failures collected in
		// ret are reported later as step 4.
		u32 ret_dfe = tavsd_adapt_run_fw_set_dfe_tq7(chip_info, ds_id);

		if (ret_dfe != 0) {
			SERDES_CHK_ERR(
				"tavsd_adapt_run_fw_set_dfe_tq7(chip_info, ds_id)",
				ret_dfe);
			return SERDES_STEP(ret_dfe, 3);
		}
	}
	ret |= tavsd_write_field_set(chip_info, ds_id, g_tq7_run_fw_start,
				     TAVSD_SET_NUM(g_tq7_run_fw_start));
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	ret = tavsd_set_mcu_reset_tq7(chip_info, SERDES_UNDO_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_mcu_reset_tq7(chip_info, SERDES_UNDO_RESET)",
			ret);
		return SERDES_STEP(ret, 5);
	}
	// Gives the released firmware a millisecond to start before its done status is polled.
	osal_usleep(1000);
	ret = tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r,
				   TQ7_CTLE_DONE_STATUS_APIf, 1, LOOP_CNT_2K,
				   TIMEOUT_1MS);
	// As in the redo, CTLE is switched off whether or not it finished in time.
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_CTLE_EN_APIf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 6);
	}
	return 0;
}

// Derives the state from enables and status bits. DFE disabled means no adaptation, even if CTLE
// is enabled. With DFE on, CTLE enabled and not done gives CTLE; otherwise it is DFE, or DFE_ERR
// when loss of signal is flagged. The state is set before the first read, so the caller gets a
// defined value even on failure.
u32 tavsd_adapt_get_fsm(CTX_S *chip_info, u32 ds_id, TAVIX_ADAPT_FSM_E *state)
{
	u32 dfe_en = 0;
	u32 ctle_en = 0;
	u32 ctle_done = 0;
	u32 los = 0;
	u32 ret;

	*state = TAVIX_ADAPT_FSM_NO_ADAPT;
	ret = tavsd_read_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_DFE_EN_APIf,
			     &dfe_en);
	if (dfe_en == 0) {
		return ret;
	}
	ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR0r,
			      TQ7_DS_CTLE_EN_APIf, &ctle_en);
	ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR14r,
			      TQ7_CTLE_DONE_STATUS_APIf, &ctle_done);
	if (ctle_en != 0 && ctle_done == 0) {
		*state = TAVIX_ADAPT_FSM_CTLE;
		return ret;
	}
	*state = TAVIX_ADAPT_FSM_DFE;
	ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR14r,
			      TQ7_LOS_DET_STATUS_APIf, &los);
	if (los != 0) {
		*state = TAVIX_ADAPT_FSM_DFE_ERR;
	}
	return ret;
}

/* The eight words in the order of SERDES_ADAPT_API_CFG_S. */
static const TAVSD_REG_FIELD_S g_tq7_adapt_api_word[] = {
	{ DSAPI_CSR0r, TQ7_DSAPI_CSR0_ALLf },
	{ DSAPI_CSR1r, TQ7_DSAPI_CSR1_ALLf },
	{ DSAPI_CSR4r, TQ7_DSAPI_CSR4_ALLf },
	{ DSAPI_CSR5r, TQ7_DSAPI_CSR5_ALLf },
	{ DSAPI_CSR6r, TQ7_DSAPI_CSR6_ALLf },
	{ DSAPI_CSR8r, TQ7_DSAPI_CSR8_ALLf },
	{ DSAPI_CSR9r, TQ7_DSAPI_CSR9_ALLf },
	{ DSAPI_CSR10r, TQ7_DSAPI_CSR10_ALLf },
};
// Guards the loop in tavsd_ctle_dfe_tq7, which uses one index for both arrays. The null pointer is
// not dereferenced, as only the array's size is taken. The order of the entries is not checked.
static_assert(
	ARRAY_SIZE(g_tq7_adapt_api_word) ==
		ARRAY_SIZE(((SERDES_ADAPT_API_CFG_S *)NULL)->adapt_api_value),
	"one register a word of the adaptation API");

// Writes the caller's eight words whole, so every field in them is replaced; to keep a field, the
// caller must have its current value in the word.
u32 tavsd_ctle_dfe_tq7(CTX_S *chip_info, u32 ds_id,
		       const SERDES_ADAPT_API_CFG_S *adapt_cfg)
{
	u32 word0 = 0;
	u32 ret;
	u32 i;

	ret = tavsd_read_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DSAPI_CSR0_ALLf,
			     &word0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	// Applies when the lane is in soft reset and the new word 0 would release it: the reset must
	// first be confirmed, or it could be lifted before the firmware has acted on it. Current
	// 0x8000 with new 0x0003 waits; new 0x8003 keeps the reset and does not.
	if ((word0 & TQ7_SOFT_RESET_BIT) != 0 &&
	    (adapt_cfg->adapt_api_value[0] & TQ7_SOFT_RESET_BIT) == 0) {
		ret = tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r,
					   TQ7_DS_SOFT_RESET_STATUS_APIf, 0x1,
					   LOOP_CNT_1K, TIMEOUT_100US);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r, TQ7_DS_SOFT_RESET_STATUS_APIf, "
				"0x1, LOOP_CNT_1K, TIMEOUT_100US)",
				ret);
			return SERDES_STEP(ret, 2);
		}
	}
	for (i = 0; i < ARRAY_SIZE(g_tq7_adapt_api_word); i++) {
		ret |= tavsd_write_reg(chip_info, ds_id,
				       g_tq7_adapt_api_word[i].reg_id,
				       g_tq7_adapt_api_word[i].field_id,
				       adapt_cfg->adapt_api_value[i]);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

/* A lane never brought up is refused with 2 and the caller's refusal text, before any adaptation
 * step; a failed look-up is logged as func's. */
static u32 tavsd_adapt_plan_check_tq7(CTX_S *chip_info, const char *func,
				      u32 ds_id, const char *refusal)
{
	u32 fre_plan_id = 0;
	u32 ret;

	ret = tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID,
				    ds_id, &fre_plan_id);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(
			func, __LINE__,
			"tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, ds_id, &fre_plan_id)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	if (fre_plan_id == 0) {
		// refusal is used as the format string, so it must hold exactly three unsigned
		// conversions, in the order chip, macro, lane.
		osal_printf(refusal, chip_info->chip_id, chip_info->macro_id,
			    ds_id);
		return 2;
	}
	return 0;
}

// Checks that the lane was brought up, loads the image without forcing, writes the words and then
// releases the MCU. Unlike the full start it neither holds the MCU in reset while writing nor
// waits for CTLE to finish.
u32 tavsd_adapt_api_tq7(CTX_S *chip_info, u32 ds_id,
			SERDES_ADAPT_API_CFG_S *adapt_cfg)
{
	u32 ret;

	ret = tavsd_adapt_plan_check_tq7(
		chip_info, __func__, ds_id,
		"\nchip_id%u macro_id %u ds_id%u can't do adapt without init.\n");
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_load_firmware_tq7(chip_info, TAVIX_FIRMWARE_RAM_CTLE_DFE,
				      0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_load_firmware_tq7(chip_info, TAVIX_FIRMWARE_RAM_CTLE_DFE, 0)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_ctle_dfe_tq7(chip_info, ds_id, adapt_cfg);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ctle_dfe_tq7(chip_info, ds_id, adapt_cfg)", ret);
		return SERDES_STEP(ret, 4);
	}
	// On this one model branch the MCU reset is left as it stands.
	if (chip_info->chip_info->chip_macro_info[chip_info->macro_id]
		    .model_branch != TAVIX_TQ7_VERSION_101_VSR) {
		ret = tavsd_set_mcu_reset_tq7(chip_info, SERDES_UNDO_RESET);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_set_mcu_reset_tq7(chip_info, SERDES_UNDO_RESET)",
				ret);
			return SERDES_STEP(ret, 5);
		}
	}
	return 0;
}

// Switches the two enables separately and leaves the image and the MCU reset alone. For dfe_ctrl 1
// enables and 3 disables; for ctle_ctrl 1 and 2 both enable and 3 disables. Other values change
// nothing: dfe_ctrl = 0 with ctle_ctrl = 3 stops CTLE and keeps DFE as it was.
u32 tavsd_ctle_dfe_api_tq7(CTX_S *chip_info, u32 ds_id, u32 dfe_ctrl,
			   u32 ctle_ctrl)
{
	u32 ret;

	ret = tavsd_adapt_plan_check_tq7(
		chip_info, __func__, ds_id,
		"\nchip_id%u macro_id%u ds_id%u can't do adapt without init. \n");
	if (ret != 0) {
		return ret;
	}
	if (dfe_ctrl == 1) {
		ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
				       TQ7_DS_DFE_EN_APIf, 1);
	} else if (dfe_ctrl == 3) {
		ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
				       TQ7_DS_DFE_EN_APIf, 0);
	}
	if (ctle_ctrl == 1 || ctle_ctrl == 2) {
		ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
				       TQ7_DS_CTLE_EN_APIf, 1);
	} else if (ctle_ctrl == 3) {
		ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
				       TQ7_DS_CTLE_EN_APIf, 0);
	}
	return ret;
}

u32 tavsd_adapt_process_tq7(CTX_S *chip_info, u32 ds_id,
			    TAVIX_ADAPT_PROCESS_S *adapt_process)
{
	SERDES_RESET_TYPE_E mcu_reset = SERDES_RESET;
	// Only adapt_mode 2 asks for fast CTLE; every other value gives 0.
	u32 ctle_mode = (adapt_process->adapt_mode == 2) ? 1 : 0;
	u32 ret;

	switch (adapt_process->process_type) {
	case TAVIX_ADAPT_PROCESS_GET_ADAPT_FSM:
		ret = tavsd_adapt_get_fsm(chip_info, ds_id,
					  &adapt_process->adapt_state);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_adapt_get_fsm(chip_info, ds_id, &(adapt_process->adapt_state))",
				ret);
			return SERDES_STEP(ret, 5);
		}
		return 0;
	case TAVIX_ADAPT_PROCESS_RUN_FIRMWARE:
		ret = tavsd_adapt_run_firmware_tq7(chip_info, ds_id, ctle_mode);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_adapt_run_firmware_tq7(chip_info, ds_id, ctle_mode)",
				ret);
			return SERDES_STEP(ret, 4);
		}
		return 0;
	case TAVIX_ADAPT_PROCESS_REDO_ADAPT:
		ret = tavsd_get_mcu_reset_tq7(chip_info, &mcu_reset);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_get_mcu_reset_tq7(chip_info, &mcu_reset)",
				ret);
			return SERDES_STEP(ret, 1);
		}
		// With the MCU running, cycling the lane's soft reset is enough and the other lanes are
		// not interrupted. That path does not write the fast-CTLE field, so adapt_mode has no
		// effect there and the earlier setting stays. With the MCU in reset no firmware would
		// answer, so the full start is used.
		if (mcu_reset == SERDES_UNDO_RESET) {
			ret = tavsd_adapt_redo_tq7(chip_info, ds_id);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_adapt_redo_tq7(chip_info, ds_id)",
					ret);
				return SERDES_STEP(ret, 3);
			}
			return 0;
		}
		ret = tavsd_adapt_run_firmware_tq7(chip_info, ds_id, ctle_mode);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_adapt_run_firmware_tq7(chip_info, ds_id, ctle_mode)",
				ret);
			return SERDES_STEP(ret, 2);
		}
		return 0;
	default:
		// An unknown process type is refused without touching the lane.
		return 6;
	}
}
