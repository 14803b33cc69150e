/* Eye measurements with the lane's eye monitor: the four-point eye and the full vertical scan, as
 * text or as points, with the firmware's DFE adaptation paused around them. Offsets and corners are
 * 8-bit two's complement. */
#include "tavsd_sink.h"
#include "tavsd_tq5r2.h"

// Measures the receiver eye through the lane's monitor registers in a fixed cycle: set the
// offsets, wait for ready, set the start bit, wait for it to clear, read both corners. The
// four-point scan sums three vertical and three horizontal passes, while the single-phase function
// measures one point for a sweep. Around a scan the DFE enable is saved and cleared first, and the
// saved value must reach the end function, which writes it back before it reports the scan result.
// Both of these steps leave the API words alone while the MCU is held in reset.
#define TQ5_EYE_PASSES 3U
#define SERDES_DISABLE 0U
#define TQ5_EYE_OFST_WIDTH 8U

// The index is masked to three bits, so each possible value has an entry; a pin rate of 4 gives
// rate mode 2.
static const u32 g_tq5_pin_rate_mode[8] = { 1, 0, 1, 0, 2, 1, 0, 0 };

/* Whether the MCU is held in reset, when nothing adapts; a failed read is logged as func's and
 * ends with step. */
static u32 tavsd_eye_mcu_held_tq5r2(CTX_S *chip_info, const char *func,
				    u32 step, bool *held)
{
	SERDES_RESET_TYPE_E reset_type = SERDES_RESET;
	u32 ret;

	ret = tavsd_get_mcu_reset_tq5r2(chip_info, &reset_type);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(
			func, __LINE__,
			"tavsd_get_mcu_reset_tq5r2(chip_info, &reset_type)",
			ret);
		return SERDES_STEP(ret, step);
	}
	*held = (reset_type == SERDES_RESET);
	return 0;
}

/* Pauses the firmware's DFE adaptation of the lane; *para_save keeps its enable (0 when the MCU
 * is held, as then nothing adapts). */
u32 tavsd_eye_mcu_cfg_tq5r2(CTX_S *chip_info, u32 ds_id, u32 *para_save)
{
	bool held = true;
	u32 ret;

	*para_save = 0;
	// With the MCU held, ret is 0 here, so the caller goes on with the scan and a saved value of
	// 0.
	ret = tavsd_eye_mcu_held_tq5r2(chip_info, __func__, 2, &held);
	if (ret != 0 || held) {
		return ret;
	}
	ret = tavsd_read_reg(chip_info, ds_id, DSAPI_CSR5r, TQ5_DS_DFE_EN_APIf,
			     para_save);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DSAPI_CSR5r, TQ5_DS_DFE_EN_APIf, para_save)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// Only an enable that reads 1 needs the pause. With another value the scan can go on at once,
	// and the recover call later writes that same value back.
	if (*para_save != 1) {
		return 0;
	}
	/* As tavsd_pause_dfe_tq7 does, but with this class's API words, poll time and steps. */
	ret = tavsd_reg_write_ensure(chip_info, ds_id, DSAPI_CSR5r,
				     TQ5_DS_DFE_EN_APIf, SERDES_DISABLE);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_reg_write_ensure(chip_info, ds_id, DSAPI_CSR5r, TQ5_DS_DFE_EN_APIf, SERDES_DISABLE)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// Clearing the enable does not show that a running adaptation has ended, so its done status is
	// awaited before the monitor is used.
	ret = tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR12r,
				   TQ5_DS_ADAPT_DONE_STATUS_APIf, 0x1,
				   LOOP_CNT_1K, TIMEOUT_50US);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR12r, TQ5_DS_ADAPT_DONE_STATUS_APIf, 0x1, "
			"LOOP_CNT_1K, TIMEOUT_50US)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}

// Pairs with tavsd_eye_mcu_cfg_tq5r2 and must get the value saved there for the same lane: a saved
// 1 turns adaptation on again, a saved 0 leaves it off. With the MCU held it returns 0 without a
// write.
u32 tavsd_eye_mcu_cfg_recover_tq5r2(CTX_S *chip_info, u32 ds_id, u32 para_save)
{
	bool held = true;
	u32 ret;

	ret = tavsd_eye_mcu_held_tq5r2(chip_info, __func__, 1, &held);
	if (ret != 0 || held) {
		return ret;
	}
	ret = tavsd_reg_write_ensure(chip_info, ds_id, DSAPI_CSR5r,
				     TQ5_DS_DFE_EN_APIf, para_save);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_reg_write_ensure(chip_info, ds_id, DSAPI_CSR5r, TQ5_DS_DFE_EN_APIf, para_save)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

/* The end of a scan run with adaptation paused: adaptation is restored whatever the scan gave; a
 * failed restore ends with step 3, else a failed scan (scan_text) with scan_step, each logged as
 * func's. */
u32 tavsd_eye_scan_end_tq5r2(CTX_S *chip_info, u32 ds_id, u32 para_save,
			     const char *func, u32 scan, const char *scan_text,
			     u32 scan_step)
{
	u32 ret;

	ret = tavsd_eye_mcu_cfg_recover_tq5r2(chip_info, ds_id, para_save);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(
			func, __LINE__,
			"tavsd_eye_mcu_cfg_recover_tq5r2(chip_info, ds_id, para_save)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	if (scan != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__, scan_text, scan);
		return SERDES_STEP(scan, scan_step);
	}
	return 0;
}

// Both offsets must lie within -128 to 127 to fit the 8-bit fields: phase -5 is written as 251, or
// 0xFB. The voltage is written even if the phase write failed, and the two codes are OR-ed.
static u32 tavsd_eye_offsets_tq5r2(CTX_S *chip_info, u32 ds_id, int32 phase,
				   int32 voltage)
{
	u32 ret;

	ret = tavsd_reg_write_ensure(
		chip_info, ds_id, DS_RX_CSR16r, TQ5_MPHSOFSTf,
		tavsd_comple_signed_to_unsigned(phase, TQ5_EYE_OFST_WIDTH));
	ret |= tavsd_reg_write_ensure(
		chip_info, ds_id, DS_RX_CSR16r, TQ5_MVOLOFSTf,
		tavsd_comple_signed_to_unsigned(voltage, TQ5_EYE_OFST_WIDTH));
	return ret;
}

// One read takes both corners, so they come from the same measurement. Each is then turned into a
// signed number by the width of its own field.
static u32 tavsd_eye_corners_tq5r2(CTX_S *chip_info, u32 ds_id, int32 *cor0,
				   int32 *cor1)
{
	u32 word = 0;
	u32 ret = tavsd_read_reg(chip_info, ds_id, DS_RX_CSR19r,
				 TQ5_DS_RX_CSR19_ALLf, &word);

	*cor0 = tavsd_comple_get_filed_signed(
		chip_info, tavsd_get_field(chip_info, word, TQ5_EYECOR0f),
		TQ5_EYECOR0f);
	*cor1 = tavsd_comple_get_filed_signed(
		chip_info, tavsd_get_field(chip_info, word, TQ5_EYECOR1f),
		TQ5_EYECOR1f);
	return ret;
}

/* One pass of the four-point measurement; step_* are the failure steps of its waits and reads. */
static u32 tavsd_four_eye_pass_tq5r2(CTX_S *chip_info, u32 ds_id, u32 vertical,
				     u32 writes, int32 *sum0, int32 *sum1)
{
	int32 cor0 = 0;
	int32 cor1 = 0;
	u32 ret;

	// Write errors gather in writes and are looked at only after the corners are read, so a failed
	// wait is reported first. Errors handed in by the caller count as well.
	writes |= tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR15r,
					 TQ5_EYESCANSTARTf, 0);
	writes |= tavsd_eye_offsets_tq5r2(chip_info, ds_id, 0, 0);
	ret = tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR15r, TQ5_EMREADYf,
				   0x1, LOOP_CNT_100, TIMEOUT_2US);
	if (ret != 0) {
		if (vertical != 0) {
			SERDES_CHK_ERR(
				"tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR15r, TQ5_EMREADYf, 0x1, LOOP_CNT_100, "
				"TIMEOUT_2US)",
				ret);
			return SERDES_STEP(ret, 4);
		}
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR15r, TQ5_EMREADYf, 1, LOOP_CNT_100, "
			"TIMEOUT_2US)",
			ret);
		return SERDES_STEP(ret, 8);
	}
	// A vertical pass runs with coarse alignment off, and after that change the monitor must
	// report ready a second time before the start. The horizontal passes run with alignment on and
	// need only the first wait.
	if (vertical != 0) {
		writes |= tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR45r,
						 TQ5_MCOARSEALIGNENf, 0);
		writes |= tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR16r,
						 TQ5_MPHSOFSTf, 0);
		ret = tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR15r,
					   TQ5_EMREADYf, 0x1, LOOP_CNT_100,
					   TIMEOUT_2US);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR15r, TQ5_EMREADYf, 0x1, LOOP_CNT_100, "
				"TIMEOUT_2US)",
				ret);
			return SERDES_STEP(ret, 5);
		}
	}
	(void)tavsd_write_reg(chip_info, ds_id, DS_RX_CSR15r, TQ5_EYESCANSTARTf,
			      1);
	// The start bit also signals completion: it reads 0 again once the measurement has ended, and
	// reading the corners before that could give old values.
	ret = tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR15r,
				   TQ5_EYESCANSTARTf, 0x0, LOOP_CNT_10K,
				   TIMEOUT_100US);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR15r, TQ5_EYESCANSTARTf, 0x0, LOOP_CNT_10K, "
			"TIMEOUT_100US)",
			ret);
		return SERDES_STEP(ret, (vertical != 0) ? 6U : 9U);
	}
	// The caller's sums grow only after this check, so they hold nothing from a pass that failed.
	ret = writes | tavsd_eye_corners_tq5r2(chip_info, ds_id, &cor0, &cor1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, (vertical != 0) ? 7U : 10U);
	}
	*sum0 += cor0;
	*sum1 += cor1;
	return 0;
}

/* The receiver's rate mode: from the PCIe/SAS pins' data rate when they drive the lane. */
static u32 tavsd_four_eye_rate_mode_tq5r2(CTX_S *chip_info, u32 ds_id,
					  u32 pin_en, u32 *rate_mode)
{
	u32 pin_rate = 0;
	u32 ret;

	if (pin_en != 1) {
		return tavsd_read_reg(chip_info, ds_id, DS_RX_CSR10r,
				      TQ5_RXRATEMODEf, rate_mode);
	}
	ret = tavsd_read_reg(chip_info, ds_id, DS_TX_CSR57r, TQ5_PIN_DATA_RATEf,
			     &pin_rate);
	*rate_mode = g_tq5_pin_rate_mode[pin_rate & 7U];
	return ret;
}

// Vertical passes come first, then horizontal ones, each direction summing three into its own
// pair. The directions differ in scan mode and coarse alignment, so the registers are switched
// between the loops. Steps 4 to 7 point to a vertical pass and 8 to 10 to a horizontal one.
static u32 tavsd_four_eye_scan_process_tq5r2(CTX_S *chip_info, u32 ds_id,
					     TAVIX_EYE_RESULT_S *rslt)
{
	static const TAVSD_FIELD_VALUE_S setup[] = {
		{ DS_RX_CSR45r, TQ5_MCOARSEALIGNENf, 1 },
		{ DS_RX_CSR61r, TQ5_REMOTETXf, 0 },
		{ DS_RX_CSR15r, TQ5_EYESCANMODEf, 1 },
		{ DS_RX_CSR15r, TQ5_EYESCANWINf, 15 },
		{ DS_RX_CSR15r, TQ5_EYEMONPWRDBf, 1 },
	};
	static const TAVSD_FIELD_VALUE_S horizontal[] = {
		{ DS_RX_CSR45r, TQ5_MCOARSEALIGNENf, 1 },
		{ DS_RX_CSR15r, TQ5_EYESCANMODEf, 0 },
	};
	int32 v0 = 0, v1 = 0, h0 = 0, h1 = 0;
	u32 pin_en = 0;
	u32 rate_mode = 0;
	u32 writes;
	u32 ret;
	u32 i;

	ret = tavsd_read_reg(chip_info, ds_id, DS_TX_CSR48r,
			     TQ5_PCIE_SAS_PIN_ENf, &pin_en);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DS_TX_CSR48r, TQ5_PCIE_SAS_PIN_ENf, &pin_en)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_four_eye_rate_mode_tq5r2(chip_info, ds_id, pin_en,
					     &rate_mode);
	ret |= tavsd_ensure_field_set(chip_info, ds_id, setup,
				      TAVSD_SET_NUM(setup));
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	for (i = 0; i < TQ5_EYE_PASSES; i++) {
		ret = tavsd_four_eye_pass_tq5r2(chip_info, ds_id, 1, 0, &v0,
						&v1);
		if (ret != 0) {
			return ret;
		}
	}
	// Errors from this switch are not checked here; the first horizontal pass takes them in and
	// ends with step 10 if its waits succeed.
	writes = tavsd_ensure_field_set(chip_info, ds_id, horizontal,
					TAVSD_SET_NUM(horizontal));
	for (i = 0; i < TQ5_EYE_PASSES; i++) {
		ret = tavsd_four_eye_pass_tq5r2(chip_info, ds_id, 0, writes,
						&h0, &h1);
		if (ret != 0) {
			return ret;
		}
	}
	// Scaling the sums before the division by 3 keeps the remainder: a sum of 32 in rate mode 2
	// becomes 64 and then 21, where dividing first would give 20. The factor 4 is reached only
	// through the register, as the pin table holds no 3.
	if (rate_mode == 2) {
		h0 *= 2;
		h1 *= 2;
	} else if (rate_mode == 3) {
		h0 *= 4;
		h1 *= 4;
	}
	// The offsets go back to 0 and the monitor must be ready once more before it is powered down,
	// so the next user does not start from old offsets.
	writes = tavsd_eye_offsets_tq5r2(chip_info, ds_id, 0, 0);
	ret = tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR15r, TQ5_EMREADYf,
				   1, LOOP_CNT_100, TIMEOUT_2US);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR15r, TQ5_EMREADYf, 1, LOOP_CNT_100, "
			"TIMEOUT_2US)",
			ret);
		return SERDES_STEP(ret, 11);
	}
	writes |= tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR15r,
					 TQ5_EYEMONPWRDBf, 0);
	if (writes != 0) {
		SERDES_CHK_ERR("ret", writes);
		return SERDES_STEP(writes, 12);
	}
	// Without a result record the averages are only printed and 13 is returned, which the caller
	// handles like any other non-zero scan code.
	if (rslt == NULL) {
		osal_printf(" low:%d, \r\n", v0 / 3);
		osal_printf(" top:%d, \r\n", v1 / 3);
		osal_printf(" left:%d, \r\n", h0 / 3);
		osal_printf(" right:%d  \r\n", h1 / 3);
		return 13;
	}
	rslt->iVn = v0 / 3;
	rslt->iVp = v1 / 3;
	rslt->iPn = h0 / 3;
	rslt->iPp = h1 / 3;
	return 0;
}

// data_rate_k is only tested for 0; the scan takes its rate mode from the registers, and chnl_sel
// has no effect. The scan code goes through tavsd_eye_scan_end_tq5r2 instead of being returned at
// once, so adaptation is put back after a failure too.
u32 tavsd_eye_online_scan_tq5r2(CTX_S *chip_info, u32 ds_id,
				TAVIX_EYE_RESULT_S *rslt, u32 data_rate_k,
				u32 chnl_sel)
{
	u32 para_save = 0;
	u32 scan;
	u32 ret;

	(void)chnl_sel;
	if (data_rate_k == 0) {
		osal_printf(" please enter data rate(khz)\n");
		return 1;
	}
	ret = tavsd_eye_mcu_cfg_tq5r2(chip_info, ds_id, &para_save);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_eye_mcu_cfg_tq5r2(chip_info, ds_id, &para_save)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	scan = tavsd_four_eye_scan_process_tq5r2(chip_info, ds_id, rslt);
	return tavsd_eye_scan_end_tq5r2(
		chip_info, ds_id, para_save, __func__, scan,
		"tavsd_four_eye_scan_process_tq5r2(chip_info, ds_id, rslt)", 3);
}

/* One eye-monitor measurement at a phase and voltage offset. */
u32 tavsd_eye_scan_phase_tq5r2(CTX_S *chip_info, u32 ds_id, u32 scan_mode,
			       u32 scan_win, int32 phase, int32 voltage,
			       int32 *cor0, int32 *cor1)
{
	// A known starting state: no measurement started, both offsets 0 and the monitor powered, so
	// that the ready wait does not depend on the previous point.
	static const TAVSD_FIELD_VALUE_S ready[] = {
		{ DS_RX_CSR45r, TQ5_MCOARSEALIGNENf, 1 },
		{ DS_RX_CSR15r, TQ5_EYESCANSTARTf, 0 },
		{ DS_RX_CSR16r, TQ5_MPHSOFSTf, 0 },
		{ DS_RX_CSR16r, TQ5_MVOLOFSTf, 0 },
		{ DS_RX_CSR15r, TQ5_EYEMONPWRDBf, 1 },
	};
	u32 ret;

	ret = tavsd_ensure_field_set(chip_info, ds_id, ready,
				     TAVSD_SET_NUM(ready));
	ret |= tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR15r,
				    TQ5_EMREADYf, 1, LOOP_CNT_100,
				    TIMEOUT_10US);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	// Mode, window and offsets are changed with the monitor powered down. It is then powered up
	// and must report ready again before the start bit is set, or the measurement could begin on a
	// monitor that has not settled.
	ret = tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR15r,
				     TQ5_EYEMONPWRDBf, 0);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR15r,
				      TQ5_EYESCANMODEf, scan_mode);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR15r,
				      TQ5_EYESCANWINf, scan_win);
	ret |= tavsd_eye_offsets_tq5r2(chip_info, ds_id, phase, voltage);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR15r,
				      TQ5_EYEMONPWRDBf, 1);
	ret |= tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR15r,
				    TQ5_EMREADYf, 1, LOOP_CNT_100,
				    TIMEOUT_10US);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	(void)tavsd_write_reg(chip_info, ds_id, DS_RX_CSR15r, TQ5_EYESCANSTARTf,
			      1);
	ret = tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR15r,
				   TQ5_EYESCANSTARTf, 0, LOOP_CNT_1K,
				   TIMEOUT_1MS);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	// *cor0 and *cor1 are written only from here on, so after steps 1 to 3 they still hold the
	// caller's values.
	ret = tavsd_eye_corners_tq5r2(chip_info, ds_id, cor0, cor1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 9);
	}
	return 0;
}
