/* Adaptation actions on a lane: redo it, read its state, or (re)start the firmware for it. */
#include "tavsd_tq5r2.h"

/* Soft reset, then CTLE with DFE from the start; CTLE is switched off once it is done and DFE
 * goes on adapting. */
static u32 tavsd_adapt_redo_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	u32 ret;

	ret = tavsd_write_reg(chip_info, ds_id, DSAPI_CSR5r,
			      TQ5_DS_SOFT_RESET_APIf, 1);
	// The wait runs only after a successful write, so a refused write and a status that never
	// arrives share the message and the return value 5.
	if (ret == 0) {
		ret = tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR12r,
					   TQ5_DS_SOFT_RESET_STATUS_APIf, 1,
					   LOOP_CNT_1K, TIMEOUT_100US);
	}
	if (ret != 0) {
		osal_printf("[%s][%d]Dataslice firmware reset timeout!\n",
			    __func__, __LINE__);
		return 5;
	}
	// Both enables go in while the soft reset is still asserted and the release comes last, so the
	// lane leaves reset with CTLE and DFE already requested. The statuses are ORed, so all three
	// writes are tried even if the first fails.
	ret = tavsd_write_reg(chip_info, ds_id, DSAPI_CSR2r,
			      TQ5_DS_CTLE_EN_APIf, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR5r,
			       TQ5_DS_DFE_EN_APIf, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR5r,
			       TQ5_DS_SOFT_RESET_APIf, 0);
	if (ret == 0) {
		ret = tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR12r,
					   TQ5_CTLE_DONE_STATUS_APIf, 1,
					   LOOP_CNT_1K, TIMEOUT_1MS);
	}
	if (ret != 0) {
		osal_printf("[%s][%d]CTLE adaptation timeout!\n", __func__,
			    __LINE__);
		return 5;
	}
	// Only the CTLE enable is dropped. The DFE enable stays set, which tavsd_adapt_get_fsm_tq5r2
	// then reports as the DFE state.
	ret = tavsd_write_reg(chip_info, ds_id, DSAPI_CSR2r,
			      TQ5_DS_CTLE_EN_APIf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

// The state is worked out from the enables and the CTLE done bit. The DFE enable decides first:
// with it at 0 the answer is NO_ADAPT, whatever CTLE is doing. With it at 1, CTLE enabled and not
// done gives CTLE, and every other pair gives DFE. The state counts only when 0 is returned.
static u32 tavsd_adapt_get_fsm_tq5r2(CTX_S *chip_info, u32 ds_id,
				     TAVIX_ADAPT_FSM_E *state)
{
	u32 dfe_en = 0;
	u32 ctle_en = 0;
	u32 ctle_done = 0;
	u32 ret;

	*state = TAVIX_ADAPT_FSM_NO_ADAPT;
	ret = tavsd_read_reg(chip_info, ds_id, DSAPI_CSR5r, TQ5_DS_DFE_EN_APIf,
			     &dfe_en);
	if (ret == 0 && dfe_en != 0) {
		ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR2r,
				      TQ5_DS_CTLE_EN_APIf, &ctle_en);
		ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR12r,
				      TQ5_CTLE_DONE_STATUS_APIf, &ctle_done);
		*state = (ctle_en != 0 && ctle_done == 0) ?
				 TAVIX_ADAPT_FSM_CTLE :
				 TAVIX_ADAPT_FSM_DFE;
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

// The order matters: the MCU is put in reset before its firmware is loaded and released only after
// the lane's step has succeeded. A failure at any step returns at once, so the release is not
// reached.
static u32 tavsd_adapt_run_firmware_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	u32 ret;

	ret = tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_RESET)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_load_firmware_tq5r2(chip_info, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_load_firmware_tq5r2(chip_info, 0)", ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_adapt_run_fw_com_tq5r2(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_adapt_run_fw_com_tq5r2(chip_info, ds_id)",
			       ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_release_mcu_tq5r2(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_release_mcu_tq5r2(chip_info)", ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

// The process type picks the action, and the step number passed with a failure tells which call
// failed: 1 to 3 for a redo, 4 for a firmware run, 5 for the state query.
u32 tavsd_adapt_process_tq5r2(CTX_S *chip_info, u32 ds_id,
			      TAVIX_ADAPT_PROCESS_S *adapt_process)
{
	SERDES_RESET_TYPE_E mcu = SERDES_RESET;
	u32 ret;

	switch (adapt_process->process_type) {
	case TAVIX_ADAPT_PROCESS_REDO_ADAPT:
		ret = tavsd_get_mcu_reset_tq5r2(chip_info, &mcu);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_get_mcu_reset_tq5r2(chip_info, &mcu)",
				ret);
			return SERDES_STEP(ret, 1);
		}
		// The redo waits on status bits of the lane's firmware API, so it is used only when the
		// MCU is out of reset. With the MCU in reset the whole firmware start runs instead and the
		// redo is skipped.
		if (mcu == SERDES_RESET) {
			ret = tavsd_adapt_run_firmware_tq5r2(chip_info, ds_id);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_adapt_run_firmware_tq5r2(chip_info, ds_id)",
					ret);
				return SERDES_STEP(ret, 2);
			}
			return 0;
		}
		ret = tavsd_adapt_redo_tq5r2(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_adapt_redo_tq5r2(chip_info, ds_id)",
				ret);
			return SERDES_STEP(ret, 3);
		}
		return 0;
	// The one action that writes to the caller's structure; the other two leave adapt_state as it
	// was.
	case TAVIX_ADAPT_PROCESS_GET_ADAPT_FSM:
		ret = tavsd_adapt_get_fsm_tq5r2(chip_info, ds_id,
						&adapt_process->adapt_state);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_adapt_get_fsm_tq5r2(chip_info, ds_id, &adapt_process->adapt_state)",
				ret);
			return SERDES_STEP(ret, 5);
		}
		return 0;
	case TAVIX_ADAPT_PROCESS_RUN_FIRMWARE:
		ret = tavsd_adapt_run_firmware_tq5r2(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_adapt_run_firmware_tq5r2(chip_info, ds_id)",
				ret);
			return SERDES_STEP(ret, 4);
		}
		return 0;
	// An unknown type is refused before any register is touched.
	default:
		return 6;
	}
}
