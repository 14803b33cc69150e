/* PRBS generator, user-defined pattern and checker of one 30G-class lane. Starting the checker has
 * to coexist with the lane firmware, which adapts the receiver: its soft reset is held, or its DFE
 * adaptation paused, around the checker change. */
#include "tavsd_tq7r2.h"

// Highest raw pattern code accepted on read-back. The readers add 1 to get the enum value, so
// field value 8 comes back as type 9 and field value 9 is refused.
#define TQ7_PRBS_PAT_MAX 8U /* user-defined pattern, the last pattern code */

// Starts or stops the generator of one lane. The results of the register accesses are ORed
// together, so a failed write does not stop the later ones, and a non-zero result tells that
// something failed but not which write. A refused type returns 1 before any register is touched;
// txclk_sel and txalignmode are accepted but have no effect here.
u32 tavsd_set_tx_prbs_tq7(CTX_S *chip_info, u32 ds_id,
			  SERDES_PRBS_TYPE_E prbs_type, u32 txclk_sel,
			  u32 txalignmode)
{
	u32 ret = 0;

	(void)txclk_sel;
	(void)txalignmode;
	// The cast to u32 turns a negative enum value into a very large number, so this one comparison
	// refuses values outside the range at either end.
	if ((u32)prbs_type >= SERDES_PRBS_END) {
		SERDES_PARA_ERR("prbs_type >= SERDES_PRBS_END");
		return 1;
	}
	if (prbs_type != SERDES_PRBS_DISABLE) {
		// The hardware field counts patterns from 0 while the enum keeps one value for "off": type
		// 1 is written as 0 and type 9 as 8. The getter adds the 1 back, so both sides have to
		// change together.
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR4r,
				       TQ7_PRBSGENPATSELf, (u32)prbs_type - 1);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ7_TXDATASELf, 2);
		ret |= tavsd_write_reg(chip_info, ds_id, DSCLK_CSR0r,
				       TQ7_QOLXENf, 0);
		// The enable comes last, so the generator starts with its pattern and the data selection
		// already in place.
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR4r,
				       TQ7_PRBSGENENf, 1);
	} else {
		// The generator is stopped first and only then is the data selection put back to 0, the
		// reverse of the start order.
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR4r,
				       TQ7_PRBSGENENf, 0);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ7_TXDATASELf, 0);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

/* 0 when the enable is off, else the pattern field + 1; the out value is 0 until then. */
static u32 tavsd_get_prbs_pattern_tq7(CTX_S *chip_info, u32 ds_id, u32 reg_id,
				      u32 en_field, u32 pat_field,
				      SERDES_PRBS_TYPE_E *prbs_type,
				      const char *func)
{
	u32 en = 0;
	u32 pat = 0;
	u32 ret;

	*prbs_type = SERDES_PRBS_DISABLE;
	ret = tavsd_read_reg(chip_info, ds_id, reg_id, en_field, &en);
	if (ret != 0) {
		// func is the __func__ of the public getter, so the report carries the transmit or receive
		// entry point instead of this shared helper.
		SERDES_CHK_ERR_AT(
			func, __LINE__,
			"tavsd_read_reg(chip_info, ds_id, reg_id, en_field, &en)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// With the enable off, the pattern field is not read; the caller sees SERDES_PRBS_DISABLE and
	// success, whatever pattern is still set up.
	if (en != 1) {
		return 0;
	}
	ret = tavsd_read_reg(chip_info, ds_id, reg_id, pat_field, &pat);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(
			func, __LINE__,
			"tavsd_read_reg(chip_info, ds_id, reg_id, pat_field, &pat)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// Checked before the cast, so a code without an enum value never reaches the caller: the
	// output stays SERDES_PRBS_DISABLE and the result is 3.
	if (pat > TQ7_PRBS_PAT_MAX) {
		SERDES_PARA_ERR_AT(func, __LINE__,
				   "value >= SERDES_PRBS_END - 1");
		return 3;
	}
	*prbs_type = (SERDES_PRBS_TYPE_E)(pat + 1);
	return 0;
}

u32 tavsd_get_tx_prbs_tq7(CTX_S *chip_info, u32 ds_id,
			  SERDES_PRBS_TYPE_E *prbs_type)
{
	return tavsd_get_prbs_pattern_tq7(chip_info, ds_id, DS_TX_CSR4r,
					  TQ7_PRBSGENENf, TQ7_PRBSGENPATSELf,
					  prbs_type, __func__);
}

// Has the same decoding as the transmit getter, on the checker's register. tavsd_set_rx_prbs_tq7
// relies on it to find out whether the requested pattern is already running.
u32 tavsd_get_rx_prbs_tq7(CTX_S *chip_info, u32 ds_id,
			  SERDES_PRBS_TYPE_E *prbs_type)
{
	return tavsd_get_prbs_pattern_tq7(chip_info, ds_id, DS_RX_CSR16r,
					  TQ7_PRBSCHKENf, TQ7_PRBSCHKPATSELf,
					  prbs_type, __func__);
}

/* The firmware is left in soft reset: the pattern is only taken while it does not drive the lane. */
u32 tavsd_set_prbs_data_tq7(CTX_S *chip_info, u32 ds_id,
			    const TAVIX_PRBS_CUSTOM_DATA_S *custom_data)
{
	// custom_data is read here, before any register access, so it must point to a valid record
	// with at least five words. Word 0 goes to TQ7_TXCUSPAT1f and word 4 to TQ7_TXCUSPAT5f.
	const TAVSD_FIELD_VALUE_S words[] = {
		{ DS_TX_CSR5r, TQ7_TXCUSPAT1f, custom_data->data[0] },
		{ DS_TX_CSR6r, TQ7_TXCUSPAT2f, custom_data->data[1] },
		{ DS_TX_CSR7r, TQ7_TXCUSPAT3f, custom_data->data[2] },
		{ DS_TX_CSR8r, TQ7_TXCUSPAT4f, custom_data->data[3] },
		{ DS_TX_CSR9r, TQ7_TXCUSPAT5f, custom_data->data[4] },
	};
	u32 ret = 0;

	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_SOFT_RESET_APIf, 1);
	// Writing the request is not enough: the status field has to read 1 before the firmware counts
	// as stopped. If the wait runs out, none of the pattern words is written.
	ret |= tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r,
				    TQ7_DS_SOFT_RESET_STATUS_APIf, 1,
				    LOOP_CNT_1K, TIMEOUT_100US);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_write_field_set(chip_info, ds_id, words,
				    TAVSD_SET_NUM(words));
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

/* Kept apart from the 16G checker start, which writes with read-back and logs a failed step. */
u32 tavsd_set_rx_prbs_process_tq7(CTX_S *chip_info, u32 ds_id,
				  SERDES_PRBS_TYPE_E prbs_type)
{
	u32 word = 0;
	u32 ret = 0;

	// Repeated although tavsd_set_rx_prbs_tq7 checks the type too, because this function is
	// exported and can be called directly; type 0 or a type past the end must not reach the
	// subtraction below as a pattern.
	if ((u32)prbs_type >= SERDES_PRBS_END) {
		SERDES_PARA_ERR("prbs_type >= SERDES_PRBS_END");
		return 1;
	}
	// Stopping clears only the enable. Pattern and mode keep their values, and the error counter
	// is not read.
	if (prbs_type == SERDES_PRBS_DISABLE) {
		return tavsd_write_reg(chip_info, ds_id, DS_RX_CSR16r,
				       TQ7_PRBSCHKENf, 0);
	}
	// Pattern and mode are written before the enable, so the checker never starts on the previous
	// pattern. The ORed result goes back without a step number; the callers add theirs.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR16r,
			       TQ7_PRBSCHKPATSELf, (u32)prbs_type - 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR16r, TQ7_PRBSCHKMODEf,
			       0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR16r, TQ7_PRBSCHKENf,
			       1);
	/* The first read after a start clears what the checker counted while it locked. */
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR20r,
			      TQ7_DS_RX_CSR20_ALLf, &word);
	return ret;
}

/* The checker change once the firmware's soft reset has taken: step is the wait's, the next step
 * the change's. */
static u32 tavsd_set_rx_prbs_in_reset_tq7(CTX_S *chip_info, u32 ds_id,
					  SERDES_PRBS_TYPE_E prbs_type,
					  u32 step, const char *func)
{
	u32 ret;

	// The caller must have written the soft reset request, or have read it as already set; this
	// function only waits for the status and neither requests nor releases the reset.
	ret = tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r,
				   TQ7_DS_SOFT_RESET_STATUS_APIf, 1,
				   LOOP_CNT_1K, TIMEOUT_10US);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(
			func, __LINE__,
			"tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r, TQ7_DS_SOFT_RESET_STATUS_APIf, 1, "
			"LOOP_CNT_1K, TIMEOUT_10US)",
			ret);
		return SERDES_STEP(ret, step);
	}
	ret = tavsd_set_rx_prbs_process_tq7(chip_info, ds_id, prbs_type);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(
			func, __LINE__,
			"tavsd_set_rx_prbs_process_tq7(chip_info, ds_id, prbs_type)",
			ret);
		// With step 6 a failed wait is reported as 6 and a failed checker change as 7; with step 8
		// they are 8 and 9. The two callers therefore need starting numbers at least two apart.
		return SERDES_STEP(ret, step + 1);
	}
	return 0;
}

/* Steps 6 to 8 of the checker start, with the MCU running. */
static u32 tavsd_set_rx_prbs_fw_tq7(CTX_S *chip_info, u32 ds_id,
				    SERDES_PRBS_TYPE_E prbs_type, u32 read_ret)
{
	u32 soft_reset = 0;
	u32 ctle_en = 0;
	u32 ctle_done = 0;
	u32 dfe_en = 0;
	// Starts from the read errors the caller has collected, so they are judged together with the
	// reads made here at the check before the DFE decision.
	u32 ret = read_ret;

	ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR0r,
			      TQ7_DS_SOFT_RESET_APIf, &soft_reset);
	// The reset was already requested before this call, so it is not ours to release: the checker
	// is changed inside it and the reset stays as found.
	if (soft_reset == 1) {
		return tavsd_set_rx_prbs_in_reset_tq7(chip_info, ds_id,
						      prbs_type, 6, __func__);
	}
	ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR0r,
			      TQ7_DS_CTLE_EN_APIf, &ctle_en);
	if (ctle_en == 1) {
		ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR14r,
				      TQ7_CTLE_DONE_STATUS_APIf, &ctle_done);
	}
	// CTLE adaptation is switched on but has not finished. The firmware is put into soft reset for
	// the checker change and let go afterwards.
	if (ctle_en == 1 && ctle_done == 0) {
		u32 inner;

		ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
				       TQ7_DS_SOFT_RESET_APIf, 1);
		inner = tavsd_set_rx_prbs_in_reset_tq7(chip_info, ds_id,
						       prbs_type, 8, __func__);
		if (inner != 0) {
			return inner;
		}
		ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
				       TQ7_DS_SOFT_RESET_APIf, 0);
		return ret;
	}
	// Reached only when CTLE adaptation is off or done, which leaves DFE adaptation as the
	// remaining activity to check.
	ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_DFE_EN_APIf,
			      &dfe_en);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 10);
	}
	// No DFE adaptation to disturb, so the checker is changed directly, with neither reset nor
	// pause.
	if (dfe_en == 0) {
		ret = tavsd_set_rx_prbs_process_tq7(chip_info, ds_id,
						    prbs_type);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_set_rx_prbs_process_tq7(chip_info, ds_id, prbs_type)",
				ret);
			return SERDES_STEP(ret, 15);
		}
		return 0;
	}
	ret = tavsd_pause_dfe_tq7(chip_info, ds_id);
	// The pause reports its own code, which is passed on without a further step number.
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_set_rx_prbs_process_tq7(chip_info, ds_id, prbs_type);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_rx_prbs_process_tq7(chip_info, ds_id, prbs_type)",
			ret);
		return SERDES_STEP(ret, 13);
	}
	// Ends the pause. It has to follow the checker change, otherwise adaptation would run while
	// the checker is being set up.
	ret = tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_DFE_EN_APIf,
			      1);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_DFE_EN_APIf, 1)",
			ret);
		return SERDES_STEP(ret, 14);
	}
	return 0;
}

// Runs through its guards from cheap to intrusive: the type, receiver and lane power, the pattern
// already running, then the MCU state. Only with a running MCU does it enter the firmware
// handshake. Results 3 to 5 mark steps here, and 6 upwards come from the handshake.
u32 tavsd_set_rx_prbs_tq7(CTX_S *chip_info, u32 ds_id,
			  SERDES_PRBS_TYPE_E prbs_type)
{
	// The getter stores SERDES_PRBS_DISABLE before its first read, so this starting value is never
	// compared with the requested type.
	SERDES_PRBS_TYPE_E current = (SERDES_PRBS_TYPE_E)10;
	SERDES_RESET_TYPE_E mcu = (SERDES_RESET_TYPE_E)2;
	u32 cen = 0;
	u32 pwr = 0;
	u32 word = 0;
	u32 ret = 0;

	/* Refused before the firmware handshake: a set-up refused half-way would leave the DFE
     * adaptation paused or the soft reset held. */
	if ((u32)prbs_type >= SERDES_PRBS_END) {
		SERDES_PARA_ERR("prbs_type >= SERDES_PRBS_END");
		return 1;
	}
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR49r, TQ7_RXCENPWRDBf,
			      &cen);
	if (cen == 0) {
		osal_printf(
			"\nchip_id%u macro_id%u ds_id%u, prbs refuse when RXCENPWRDB power down!",
			chip_info->chip_id, chip_info->macro_id, ds_id);
		return 1;
	}
	ret |= tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, TQ7_DSPWRDBf,
			      &pwr);
	if (pwr == 0) {
		osal_printf(
			"\nchip_id%u macro_id%u ds_id%u, prbs refuse when DSPWRDB power down!",
			chip_info->chip_id, chip_info->macro_id, ds_id);
		return 2;
	}
	{
		u32 inner = tavsd_get_rx_prbs_tq7(chip_info, ds_id, &current);

		if (inner != 0) {
			SERDES_CHK_ERR(
				"tavsd_get_rx_prbs_tq7(chip_info, ds_id, &current)",
				inner);
			return SERDES_STEP(inner, 3);
		}
	}
	// Already in the requested state, running or off. The read only clears the error count, so
	// repeating a request restarts counting without touching the firmware.
	if (current == prbs_type) {
		ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR20r,
				      TQ7_DS_RX_CSR20_ALLf, &word);
		return ret;
	}
	{
		u32 inner = tavsd_get_mcu_reset_tq7(chip_info, &mcu);

		if (inner != 0) {
			SERDES_CHK_ERR(
				"tavsd_get_mcu_reset_tq7(chip_info, &mcu)",
				inner);
			return SERDES_STEP(inner, 4);
		}
	}
	// With the MCU in reset no firmware is working on the lane, so the checker can be written
	// without the handshake.
	if (mcu == SERDES_RESET) {
		u32 inner = tavsd_set_rx_prbs_process_tq7(chip_info, ds_id,
							  prbs_type);

		if (inner != 0) {
			SERDES_CHK_ERR(
				"tavsd_set_rx_prbs_process_tq7(chip_info, ds_id, prbs_type)",
				inner);
			return SERDES_STEP(inner, 5);
		}
		return 0;
	}
	return tavsd_set_rx_prbs_fw_tq7(chip_info, ds_id, prbs_type, ret);
}

/* The error count is a mantissa with an exponent past 2047 errors. */
static u32 tavsd_prbs_err_cnt_tq7(u32 exp, u32 mant)
{
	if (exp == 0) {
		return mant;
	}
	// Above exponent 0 the lowest mantissa bit is dropped and 1024 is added as the implied top
	// bit. Exponent 1 with mantissa 0 gives 1024 << 1 = 2048, the first count after 2047; exponent
	// 3 with mantissa 100 gives (50 + 1024) << 3 = 8592.
	return ((mant >> 1) + 1024U) << exp;
}

// Fills *status only after the reads have all succeeded; on failure the caller's record is left as
// it was.
u32 tavsd_get_prbs_status_tq7(CTX_S *chip_info, u32 ds_id,
			      SERDES_PRBS_STATUS_S *status)
{
	u32 en = 0;
	u32 pat = 0;
	u32 los = 0;
	u32 word = 0;
	u32 ret = 0;

	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR16r, TQ7_PRBSCHKENf,
			      &en);
	// check_type uses the enum numbering, field + 1, and stays 0 when the checker is off.
	if (en != 0) {
		ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR16r,
				      TQ7_PRBSCHKPATSELf, &pat);
		pat += 1;
	}
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR40r, TQ7_SIGDETLOSf,
			      &los);
	// Read once as a whole word, because the read clears the counter: separate reads of flag,
	// exponent and mantissa would not belong to the same sample.
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR20r,
			      TQ7_DS_RX_CSR20_ALLf, &word);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	status->check_en = en;
	status->check_type = pat;
	status->alos_status = los;
	status->error_status = tavsd_get_field(chip_info, word, TQ7_PRBSERRf);
	// With the error flag at 0 the count is reported as 0 and the exponent and mantissa are
	// ignored.
	status->error_cnt =
		(status->error_status == 0) ?
			0 :
			tavsd_prbs_err_cnt_tq7(tavsd_get_field(chip_info, word,
							       TQ7_PRBSCNTEXPf),
					       tavsd_get_field(chip_info, word,
							       TQ7_PRBSCNTf));
	return 0;
}
