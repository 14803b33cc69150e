/* Lane bring-up of a 30G-class macro: step 2 configures each lane and hands the lane work lists to
 * the MCU, step 3 checks them, records the lanes and starts the adaptation image. The same work
 * list serves a single-lane re-calibration, used by the lane power-up (slot 3). */
#include <safemem.h>

#include "tavsd_tq7r2.h"

/* Signal detection on, in the order the receiver needs it. */
static const TAVSD_FIELD_VALUE_S g_alos_enable_tq7[] = {
	{ DS_RX_CSR38r, TQ7_RXDIGDETCLKBUFENf, 1 },
	{ DS_RX_CSR38r, TQ7_RXSIGDETCLKDIVf, 3 },
	{ DS_RX_CSR38r, TQ7_RXSIGDETCLKDLYSELf, 0 },
	{ DS_RX_CSR39r, TQ7_RXSIGDETHYSTf, 2 },
	{ DS_RX_CSR39r, TQ7_RXSIGDETVTHRESf, 2 },
	{ DS_RX_CSR40r, TQ7_SIGDETWINf, 6 },
	{ DS_RX_CSR43r, TQ7_SIGDETTHRS3f, 0x20 },
	{ DS_RX_CSR40r, TQ7_SIGDETTXRXSTATf, 1 },
	{ DS_RX_CSR40r, TQ7_SIGDETPMAMODEf, 0 },
	{ DS_RX_CSR40r, TQ7_SIGDETMANUALf, 0 },
	{ DS_RX_CSR40r, TQ7_SIGDETTHRSELMANf, 0 },
	{ DS_RX_CSR41r, TQ7_SIGDETTHRCFGSELf, 0 },
	{ DS_RX_CSR38r, TQ7_RXSIGDETCALPWRDBf, 1 },
	{ DS_RX_CSR38r, TQ7_RXSIGDETPWRDBf, 1 },
	{ DS_RX_CSR40r, TQ7_SIGDETENf, 1 },
	{ DS_RXEXT_CSR14r, TQ7_RXTXEEEENf, 1 },
};

// The result points into the chip's own table and is not a copy. macro_id is used directly as the
// index, so it must already name an entry of chip_macro_info.
static const CHIP_MACRO_INFO_S *tavsd_ds_macro_info_tq7(CTX_S *chip_info)
{
	return &chip_info->chip_info->chip_macro_info[chip_info->macro_id];
}

// Writes g_alos_enable_tq7 to the lane from top to bottom, so the power and enable fields near the
// end follow the thresholds. Reordering the table changes the hardware sequence. los_type has no
// effect on what is written.
u32 tavsd_set_alos_enable_tq7(CTX_S *chip_info, u32 ds_id, u32 los_type)
{
	u32 ret;

	(void)los_type;
	ret = tavsd_write_field_set(chip_info, ds_id, g_alos_enable_tq7,
				    TAVSD_SET_NUM(g_alos_enable_tq7));
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

// Applies one column of the bypass table to a lane. case_id counts from 1: case 1 (first
// calibration) reads value[0] and case 3 (re-calibration) reads value[2]. A failed write stops the
// loop, and the entries before it stay written.
u32 tavsd_ds_calib_bypass_cfg_tq7(CTX_S *chip_info, u32 ds_id, u32 case_id)
{
	// For case_id 0 this wraps to the largest u32. The test below rejects it before the index is
	// used.
	u32 case_index_tmp = case_id - 1;
	u32 ret;
	u32 i;

	if (case_id == 0 || case_index_tmp >= TQ7_CALIB_CASE_NUM) {
		SERDES_PARA_ERR(
			"case_index_tmp >= sizeof(bypass_cfg[0]) / sizeof(bypass_cfg[0][0])");
		return 2;
	}
	for (i = 0; i < TQ7_DS_BYPASS_NUM; i++) {
		ret = tavsd_write_reg(
			chip_info, ds_id, g_tavix_ds_bypass_cfg_tq7[i].reg_id,
			g_tavix_ds_bypass_cfg_tq7[i].field_id,
			g_tavix_ds_bypass_cfg_tq7[i].value[case_index_tmp]);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_write_reg(chip_info, ds_id, bypass_cfg[i][0], bypass_cfg[i][1], "
				"bypass_cfg[i][case_index_tmp])",
				ret);
			return SERDES_STEP(ret, 1);
		}
	}
	return 0;
}

// Work list for a first calibration: power mode, bypass case 1, then the calibration enable. The
// enable comes last so that the request is not raised over a half-written bypass set.
static u32 tavsd_ds_api_cfg_tq7(CTX_S *chip_info, u32 ds_id)
{
	u32 ret;
	u32 bypass_ret;

	/* The two API writes are judged together, after the second. */
	ret = tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			      TQ7_DS_POWER_MODE_APIf, 3);
	// Kept in its own variable so that the power mode write's status in ret survives until the
	// final check. A bypass failure returns here, before the enable is written.
	bypass_ret = tavsd_ds_calib_bypass_cfg_tq7(chip_info, ds_id, 1);
	if (bypass_ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ds_calib_bypass_cfg_tq7(chip_info, ds_id, 1)",
			bypass_ret);
		return SERDES_STEP(bypass_ret, 1);
	}
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_CALIB_EN_APIf, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

// Work list for a macro that was calibrated earlier. It uses bypass case 3, leaves the power mode
// alone and clears the soft reset request. It does not wait for the result:
// tavsd_macro_chk_ds_calib_tq7 polls the lane's done flag later.
static u32 tavsd_ds_api_re_cfg_tq7(CTX_S *chip_info, u32 ds_id)
{
	u32 ret;

	ret = tavsd_ds_calib_bypass_cfg_tq7(chip_info, ds_id, 3);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ds_calib_bypass_cfg_tq7(chip_info, ds_id, 3)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// The calibration is requested before the soft reset field is cleared, so the request is
	// already in place when the lane leaves reset. The single-lane re-calibration below keeps the
	// same order.
	ret = tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			      TQ7_DS_CALIB_EN_APIf, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_SOFT_RESET_APIf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 5);
	}
	return 0;
}

/* Starts as the re-configuration above does, but waits for the done flag even after a failed start
 * write and judges both together, so the two stay apart. */
u32 tavsd_ds_api_dcd_re_calib_cfg_tq7(CTX_S *chip_info, u32 ds_id, u32 case_id)
{
	u32 ret;

	// The lane goes through its reset before the bypass values change. The soft reset field is
	// written back to 0 further down, once the new values and the enable are in place.
	ret = tavsd_reset_ds_clr_adapt(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_reset_ds_clr_adapt(chip_info, ds_id)",
			       ret);
		return SERDES_STEP(ret, 6);
	}
	// case_id is 1-based here too and is range-checked by the callee. The lane power-up passes 3.
	ret = tavsd_ds_calib_bypass_cfg_tq7(chip_info, ds_id, case_id);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ds_calib_bypass_cfg_tq7(chip_info, ds_id, case_id)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			      TQ7_DS_CALIB_EN_APIf, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_SOFT_RESET_APIf, 0);
	// Blocks until the lane reports done or the LOOP_CNT_1K polls run out. A timeout and a failed
	// start write both come back as step 3.
	ret |= tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r,
				    TQ7_DS_CALIB_DONE_STATUS_APIf, 1,
				    LOOP_CNT_1K, TIMEOUT_1MS);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	// The request is withdrawn only after the done flag was seen. A failed start or a timeout has
	// already returned, with the enable still as written above.
	ret = tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			      TQ7_DS_CALIB_EN_APIf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_CALIB_EN_APIf, 0)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

/* The RX output clock divider of each 16b/32b ratio; ratio 0 runs without that clock. */
static const struct {
	// Lookup key, compared for an exact match with the lane's rxo_16b32b.
	u32 rxo_16b32b;
	// Code for TQ7_RXAUXCLKDIVf. It does not grow with the ratio (4 gives 3, but 8 gives 0), so it
	// has to be looked up and cannot be computed by a shift.
	u32 div;
} g_rxo_div_tq7[] = {
	{ .rxo_16b32b = 4, .div = 3 },
	{ .rxo_16b32b = 8, .div = 0 },
	{ .rxo_16b32b = 16, .div = 1 },
	{ .rxo_16b32b = 32, .div = 2 },
};

// Sets the lane's RX auxiliary clock. Ratio 0 powers it down, and a ratio from the table powers it
// up and sets the divider. Another ratio returns 1 before a register is touched, and without a log
// line of its own.
static u32 tavsd_ds_before_calib_rxoclk_tq7(CTX_S *chip_info, u32 ds_id,
					    u32 rxo_16b32b)
{
	u32 ret;
	u32 i;

	if (rxo_16b32b == 0) {
		ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR0r,
				      TQ7_RXAUXCLKPWRDBf, 0);
	} else {
		for (i = 0; i < ARRAY_SIZE(g_rxo_div_tq7); i++) {
			if (g_rxo_div_tq7[i].rxo_16b32b == rxo_16b32b) {
				break;
			}
		}
		// The loop ended without a match, so i is one past the last entry and must not be used as
		// an index below.
		if (i == ARRAY_SIZE(g_rxo_div_tq7)) {
			return 1;
		}
		ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR0r,
				      TQ7_RXAUXCLKPWRDBf, 1);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR0r,
				       TQ7_RXAUXCLKDIVf, g_rxo_div_tq7[i].div);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

/* CTLE zeros and squelch by lane rate; the rest of the record is the caller's. */
static u32 tavsd_set_rx_para_default_tq7(CTX_S *chip_info, u32 ds_id,
					 TAVIX_DS_USE_S *d)
{
	const CHIP_SERDES_INFO_S *topo = chip_info->chip_info;
	// Stays 0 when the rate type lies outside the plan table, which selects the slowest branch
	// below instead of reading past the table.
	u32 rate = 0;
	u32 ret;

	if (d->serdes_rate_type < topo->chip_serdes_plan_num) {
		rate = topo->chip_serdes_plan[d->serdes_rate_type]
			       .info.data_rate_khz;
	}
	d->rx_ctle_cfg.CTLEZA1 = 5;
	// The limits are not alike: 25000000 kHz itself belongs to the fastest class, while exactly
	// 20000000 falls to the next branch down (5 and 2) and exactly 15000000 to the last one (5 and
	// 5).
	if (rate >= 25000000U) {
		d->rx_ctle_cfg.CTLEZA2 = 1;
		d->rx_ctle_cfg.CTLEZA3 = 0;
	} else if (rate > 20000000U) {
		d->rx_ctle_cfg.CTLEZA2 = 2;
		d->rx_ctle_cfg.CTLEZA3 = 0;
	} else if (rate > 15000000U) {
		d->rx_ctle_cfg.CTLEZA2 = 5;
		d->rx_ctle_cfg.CTLEZA3 = 2;
	} else {
		d->rx_ctle_cfg.CTLEZA2 = 5;
		d->rx_ctle_cfg.CTLEZA3 = 5;
	}
	d->rx_ctle_cfg.CTLESQH2 = 1;
	// The values were put into the caller's record and not into a local copy, because
	// tavsd_ds_after_calib_tq7 later saves that same rx_ctle_cfg as the lane's RX parameters.
	ret = tavsd_set_rx_para_tq7(chip_info, ds_id, &d->rx_ctle_cfg);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_rx_para_tq7(chip_info, ds_id, &ds_use_info->rx_ctle_cfg)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}

// Programs what a lane needs before its calibration is requested: clock source, receiver,
// transmitter, test features off, then the FIR. The record must be writable, as the CTLE defaults
// are stored into it. The first failing group ends the sequence and its step number tells which
// one it was.
u32 tavsd_ds_before_calib_tq7(CTX_S *chip_info, u32 ds_id, TAVIX_DS_USE_S *d)
{
	// Besides enabling the QOLX mode, this flag is used directly as the bit order value of both
	// directions.
	const u32 qolx = (d->use_mode == TAVIX_USE_MODE_QOLX) ? 1U : 0U;
	// Working copies: polarity and bit order are patched into w and t, so the caller's register
	// words stay unchanged when another lane is set up from the same record.
	u32 w = d->rx_cfg_csr;
	u32 t = d->tx_cfg_csr;
	u32 ret;

	ret = tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR0r,
				     TQ7_CLKSPINESELf, d->cs_sel);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR0r, TQ7_CLKSPINESELf, ds_use_info->cs_sel)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_set_field(chip_info, &w, TQ7_RXPOLARITYf, d->rx_pn);
	ret |= tavsd_set_field(chip_info, &w, TQ7_RXBITORDERf, qolx);
	// Writes the whole register from w, so bits outside the two patched fields come from
	// rx_cfg_csr and not from the hardware.
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR12r,
				      TQ7_DS_RX_CSR12_ALLf, w);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	// The threshold falls as the rate mode rises: mode 1 gives 4 and mode 3 gives 2. The mode is
	// taken from w, the word just written, which saves a read back.
	ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR15r, TQ7_TDDTHRf,
			      5 - tavsd_get_field(chip_info, w,
						  TQ7_RXRATEMODEf));
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR32r,
				      TQ7_RXTERMFLOATINGf, d->rxtermfloating);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR55r,
				      TQ7_DFEALPHAGENSTEPSIZEf, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 5);
	}
	// The three results are joined, so a ratio missing from the divider table still lets the CTLE
	// writes run before step 6 is returned.
	ret = tavsd_ds_before_calib_rxoclk_tq7(chip_info, ds_id, d->rxo_16b32b);
	ret |= tavsd_set_rx_para_default_tq7(chip_info, ds_id, d);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR36r,
			       TQ7_RXCTLEIBIASTUNEf, 6);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 6);
	}
	ret = 0;
	// The 26000000 kHz limit is inclusive. QOLX lanes up to it use the external dead band select
	// and clear the one in t. Faster QOLX lanes and lanes in other modes do the reverse.
	if (qolx != 0 && d->serdes_rate_khz <= 26000000U) {
		ret |= tavsd_write_reg(chip_info, ds_id, DSCLK_CSR0r,
				       TQ7_QOLXENf, 1);
		ret |= tavsd_set_field(chip_info, &t, TQ7_TXDEADBANDSELf, 0);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR3r,
				       TQ7_TXDEADBANDSELEXTf, 1);
	} else {
		// A QOLX lane above the limit still needs its enable. Only the dead band choice differs
		// from the branch above.
		if (qolx != 0) {
			ret |= tavsd_write_reg(chip_info, ds_id, DSCLK_CSR0r,
					       TQ7_QOLXENf, 1);
		}
		ret |= tavsd_set_field(chip_info, &t, TQ7_TXDEADBANDSELf, 1);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR3r,
				       TQ7_TXDEADBANDSELEXTf, 0);
	}
	ret |= tavsd_set_field(chip_info, &t, TQ7_TXPOLARITYf, d->tx_pn);
	ret |= tavsd_set_field(chip_info, &t, TQ7_TXCLKSELf, d->txclk_sel);
	ret |= tavsd_set_field(chip_info, &t, TQ7_TXBITORDERf, qolx);
	// t reaches the hardware here in one write, after the dead band, polarity, clock and bit order
	// fields are in place. The dead band change above had no effect on this register until now.
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR2r,
				      TQ7_DS_TX_CSR2_ALLf, t);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 7);
	}
	// Turns off loopback, CDR freeze and the PRBS generator and checker. The parallel loopback and
	// freeze fields sit in DS_RX_CSR12r, so this has to follow the whole-register write of w,
	// which could otherwise set them again.
	ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r,
			      TQ7_TXRXPARLPBKENf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR35r,
			       TQ7_TXRXSERLPBKENf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_CDRFREEZEf,
			       0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR4r, TQ7_PRBSGENENf,
			       0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR16r, TQ7_PRBSCHKENf,
			       0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 8);
	}
	ret = tavsd_set_tx_fir_tq7(chip_info, ds_id,
				   TAVIX_SERDES_FIR_MODE_AUTO_MAPPING_ONLY,
				   &d->ds_pre_post);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_tx_fir_tq7(chip_info, ds_id, TAVIX_SERDES_FIR_MODE_AUTO_MAPPING_ONLY, "
			"&ds_use_info->ds_pre_post)",
			ret);
		return SERDES_STEP(ret, 9);
	}
	return 0;
}

// Declared ahead because the macro step uses it before the table it needs is defined. own_settings
// indexes that two-entry table and must be 0 or 1. func is the caller's name, so that log lines
// appear under the macro step.
static u32 tavsd_ds_prepare_tq7(CTX_S *chip_info, u32 ds_id, TAVIX_DS_USE_S *d,
				u32 initialized, u32 own_settings,
				const char *func);

// Step 2 for a macro. It settles whether this is a first calibration or a re-run, prepares the
// lanes and releases the MCU. The decision is left in macro_initialized_flag, which step 3 reads,
// so both steps must get the same record.
u32 tavsd_macro_cfg_before_ds_calib_tq7(
	CTX_S *chip_info, TAVIX_MACRO_INIT_S *macro_serdes_use_info)
{
	const CHIP_MACRO_INFO_S *macro = tavsd_ds_macro_info_tq7(chip_info);
	TAVIX_MACRO_INIT_S *info = macro_serdes_use_info;
	u32 plan = 0;
	u32 last = 0;
	u32 ret;
	u32 l;

	if (info == NULL) {
		SERDES_PARA_ERR("macro_serdes_use_info == NULL");
		return 1;
	}
	// Nothing was requested for this macro. Step 3 has the same exit, so the two are skipped
	// together.
	if (info->macro_ds_init_flag == 0) {
		return 0;
	}
	/* The shared-sensor macro decides the kind of run from what its lanes have saved. */
	if (macro->ss_macro_flag != 0) {
		// Replaces whatever the caller had set. A single lane with a non-zero saved rate plan is
		// enough to treat the macro as calibrated, hence the early break.
		info->macro_initialized_flag = 0;
		for (l = 0; l < macro->ds_num; l++) {
			ret = tavsd_get_save_uint32(
				chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, l,
				&plan);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, ds_id, &plan_id)",
					ret);
				return SERDES_STEP(ret, 8);
			}
			if (plan != 0) {
				info->macro_initialized_flag = 1;
				break;
			}
		}
	}
	osal_printf("[%s][%d]macro_initialized_flag=%u\n", __func__, __LINE__,
		    info->macro_initialized_flag);
	// The second bound protects the ds_info array should ds_num be larger than it. A rate type of
	// 0 marks a lane that was not requested.
	for (l = 0; l < macro->ds_num && l < CHIP_MACRO_DS_MAX; l++) {
		if (info->ds_info[l].serdes_rate_type == 0) {
			continue;
		}
		// Remembers whose settings the other lanes borrow. With lanes 0 and 2 requested out of
		// four, last ends as 2, and lanes 1 and 3 are set up from ds_info[2].
		last = l;
		ret = tavsd_ds_prepare_tq7(chip_info, l, &info->ds_info[l],
					   info->macro_initialized_flag, 1,
					   __func__);
		if (ret != 0) {
			return ret;
		}
	}
	/* A first bring-up calibrates the other lanes too, with the last requested lane's settings. */
	if (info->macro_initialized_flag == 0) {
		for (l = 0; l < macro->ds_num && l < CHIP_MACRO_DS_MAX; l++) {
			if (info->ds_info[l].serdes_rate_type != 0) {
				continue;
			}
			// The zeros ask for a first calibration with borrowed settings. Step 3 powers these
			// lanes down again once the macro has finished.
			ret = tavsd_ds_prepare_tq7(chip_info, l,
						   &info->ds_info[last], 0, 0,
						   __func__);
			if (ret != 0) {
				return ret;
			}
		}
	}
	// The MCU is released last, after the lane work lists are written. An earlier release would
	// let it start on lanes that are not configured yet.
	ret = tavsd_set_mcu_reset_tq7(chip_info, SERDES_UNDO_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_mcu_reset_tq7(chip_info, SERDES_UNDO_RESET)",
			ret);
		return SERDES_STEP(ret, 12);
	}
	return 0;
}

/* A lane's set-up before its calibration: a requested lane and a lane set up with another's
 * settings differ in what their failures log and return. */
typedef struct {
	// Text logged when tavsd_ds_before_calib_tq7 fails.
	const char *before_text;
	// Step number returned for the same failure: 7 for a requested lane, 10 for a lane with
	// borrowed settings.
	u32 before_step;
	// Step number for a failed first-calibration work list. A re-run does not use it and returns
	// step 9 instead.
	u32 api_step;
} TQ7_DS_PREPARE_S;

/* Indexed by whether the lane is set up with its own settings. */
static const TQ7_DS_PREPARE_S g_ds_prepare_tq7[2] = {
	{
		.before_text =
			"tavsd_ds_before_calib_tq7(chip_info, ds_id, &macro_serdes_use_info->ds_info[ds_index])",
		.before_step = 10,
		.api_step = 11,
	},
	{
		.before_text =
			"tavsd_ds_before_calib_tq7(chip_info, ds_id, &macro_serdes_use_info->ds_info[ds_id])",
		.before_step = 7,
		.api_step = 8,
	},
};

/* A macro calibrated before keeps its calibration: the lane's adaptation is cleared and only the
 * lane's own work list runs again. */
static u32 tavsd_ds_prepare_tq7(CTX_S *chip_info, u32 ds_id, TAVIX_DS_USE_S *d,
				u32 initialized, u32 own_settings,
				const char *func)
{
	const TQ7_DS_PREPARE_S *steps = &g_ds_prepare_tq7[own_settings];
	u32 ret;

	// Power comes first, because the reset and register set-up below address this lane.
	ret = tavsd_ds_powerup_woclkdis(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__,
				  "tavsd_ds_powerup_woclkdis(chip_info, ds_id)",
				  ret);
		return SERDES_STEP(ret, 2);
	}
	// Has to precede the set-up and the re-run work list, which later clears the soft reset field.
	if (initialized != 0) {
		ret = tavsd_reset_ds_clr_adapt(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR_AT(
				func, __LINE__,
				"tavsd_reset_ds_clr_adapt(chip_info, ds_id)",
				ret);
			return SERDES_STEP(ret, 6);
		}
	}
	ret = tavsd_ds_before_calib_tq7(chip_info, ds_id, d);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__, steps->before_text, ret);
		return SERDES_STEP(ret, steps->before_step);
	}
	// From here the two kinds of run part: a re-run queues bypass case 3 and a first calibration
	// queues case 1 with the power mode.
	if (initialized != 0) {
		ret = tavsd_ds_api_re_cfg_tq7(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR_AT(
				func, __LINE__,
				"tavsd_ds_api_re_cfg_tq7(chip_info, ds_id)",
				ret);
			return SERDES_STEP(ret, 9);
		}
		return 0;
	}
	ret = tavsd_ds_api_cfg_tq7(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__,
				  "tavsd_ds_api_cfg_tq7(chip_info, ds_id)",
				  ret);
		return SERDES_STEP(ret, steps->api_step);
	}
	return 0;
}

/* Each record is saved from a cleared buffer holding only its own part of the lane's settings;
 * the adaptation record is saved cleared. Returns 5 only when the buffer cannot be cleared (logged
 * as func's); the save's own status is ORed into *save_ret. */
static u32 tavsd_ds_save_record_tq7(CTX_S *chip_info, u32 ds_id,
				    const TAVIX_DS_USE_S *d,
				    TAVIX_SAVE_TYPE_E save_type,
				    const char *func, u32 *save_ret)
{
	const CHIP_SERDES_INFO_S *topo = chip_info->chip_info;
	TAVIX_SAVE_DATA_U data;

	// The union is on the stack and the switch fills at most one member. Without the clear, the
	// remaining bytes handed to the save routine would be undefined.
	if (memset_s(&data, sizeof(data), 0, sizeof(data)) != EOK) {
		SERDES_PARA_ERR_AT(func, __LINE__, "res != EOK");
		return 5;
	}
	switch (save_type) {
	case TAVIX_SAVE_TYPE_DS_RX_PARA:
		data.ctle_data = d->rx_ctle_cfg;
		break;
	case TAVIX_SAVE_TYPE_DS_TX_PARA:
		data.tx_fir = d->ds_pre_post;
		break;
	default:
		break;
	}
	*save_ret |= topo->save_process_ptr(chip_info->chip_id,
					    chip_info->macro_id, TAVIX_WRITE,
					    save_type, ds_id, &data);
	return 0;
}

// Records that go through the union. A type added here also needs a case in
// tavsd_ds_save_record_tq7, or it is saved as zeros.
static const TAVIX_SAVE_TYPE_E g_ds_after_calib_records_tq7[] = {
	TAVIX_SAVE_TYPE_DS_RX_PARA,
	TAVIX_SAVE_TYPE_DS_TX_PARA,
	TAVIX_SAVE_TYPE_DS_ADAPT_API,
};

// Finishes a requested lane once its calibration is done: signal detection goes on first, then the
// settings in use are saved. If signal detection fails, nothing is saved.
static u32 tavsd_ds_after_calib_tq7(CTX_S *chip_info, u32 ds_id,
				    const TAVIX_DS_USE_S *d)
{
	u32 ret;
	u32 i;

	ret = tavsd_set_alos_enable_tq7(chip_info, ds_id, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_set_alos_enable_tq7(chip_info, ds_id, 1)",
			       ret);
		return SERDES_STEP(ret, 4);
	}
	ret = tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_TX_PN, ds_id,
				    d->tx_pn);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_RX_PN, ds_id,
				     d->rx_pn);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_CDR_FREEZE,
				     ds_id, d->cdr_freeze_en);
	// This slot is indexed by clock source and not by lane. Lanes that share cs_sel write the same
	// slot, and the last one processed remains.
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID,
				     d->cs_sel, d->serdes_rate_type);
	// On a shared-sensor macro, a non-zero value in this slot makes the next step 2 choose a
	// re-run.
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID,
				     ds_id, d->serdes_rate_type);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_TX_CLK_SEL,
				     ds_id, d->txclk_sel);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_ALIGNMODE,
				     ds_id, d->txalignmode);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_PICODE_SEL,
				     ds_id, d->tx_picode_sel);
	for (i = 0; i < ARRAY_SIZE(g_ds_after_calib_records_tq7); i++) {
		// Save failures gather in ret and do not end the loop. The non-zero return tested here
		// means the buffer could not be cleared.
		if (tavsd_ds_save_record_tq7(chip_info, ds_id, d,
					     g_ds_after_calib_records_tq7[i],
					     __func__, &ret) != 0) {
			return 5;
		}
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 5);
	}
	return 0;
}

// Step 3 for a macro. Lane by lane it waits for the calibration, saves requested lanes, powers
// down borrowed ones and withdraws the request. Then it exchanges the MCU's image. It relies on
// macro_initialized_flag as step 2 left it, since that picks the flag to wait for.
u32 tavsd_macro_chk_ds_calib_tq7(CTX_S *chip_info,
				 TAVIX_MACRO_INIT_S *macro_serdes_use_info)
{
	const CHIP_MACRO_INFO_S *macro = tavsd_ds_macro_info_tq7(chip_info);
	const TAVIX_MACRO_INIT_S *info = macro_serdes_use_info;
	u32 rate;
	u32 ret;
	u32 l;

	if (info == NULL) {
		SERDES_PARA_ERR("macro_serdes_use_info == NULL");
		return 1;
	}
	if (info->macro_ds_init_flag == 0) {
		return 0;
	}
	for (l = 0; l < macro->ds_num && l < CHIP_MACRO_DS_MAX; l++) {
		rate = info->ds_info[l].serdes_rate_type;
		if (info->macro_initialized_flag == 0) {
			// A first calibration reports through one done flag for the whole macro, so the poll
			// addresses lane 0 whatever l is. Later rounds read the same flag again.
			ret = tavsd_wait_reg_value(chip_info, 0, TOPAPI_CSR0r,
						   TQ7_TOP_FSM_DONE_APIf, 1,
						   LOOP_CNT_1K, TIMEOUT_1MS);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_ds_api_chk_tq7(chip_info, ds_id)",
					SERDES_STEP(ret, 1));
				(void)tavsd_dump_fw_api_diag_log_tq7(chip_info,
								     l);
				// Two step numbers are packed: 1 for the failed wait and 2 for the place in this
				// function. The lane re-check below does the same with 1 and 3.
				return SERDES_STEP(SERDES_STEP(ret, 1), 2);
			}
			// This lane was calibrated only as part of the first bring-up, with another lane's
			// settings, so it is powered down and not recorded.
			if (rate == 0) {
				ret = tavsd_ds_powerdown_woclkdis(chip_info, l);
				if (ret != 0) {
					SERDES_CHK_ERR(
						"tavsd_ds_powerdown_woclkdis(chip_info, ds_id)",
						ret);
					return SERDES_STEP(ret, 6);
				}
			}
		} else if (rate != 0) {
			// On a re-run only requested lanes were given work, so the lane's own done flag is
			// polled and the others are not waited for.
			ret = tavsd_wait_reg_value(
				chip_info, l, DSAPI_CSR14r,
				TQ7_DS_CALIB_DONE_STATUS_APIf, 1, LOOP_CNT_1K,
				TIMEOUT_1MS);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_ds_api_re_chk_tq7(chip_info, ds_id)",
					SERDES_STEP(ret, 1));
				return SERDES_STEP(SERDES_STEP(ret, 1), 3);
			}
		}
		if (rate != 0) {
			ret = tavsd_ds_after_calib_tq7(chip_info, l,
						       &info->ds_info[l]);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_ds_after_calib_tq7(chip_info, ds_id, &macro_serdes_use_info->ds_info[ds_id])",
					ret);
				return SERDES_STEP(ret, 4);
			}
		}
		// Runs for unrequested lanes as well, in both kinds of run, so the request does not stay
		// set after the check.
		ret = tavsd_write_reg(chip_info, l, DSAPI_CSR0r,
				      TQ7_DS_CALIB_EN_APIf, 0);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_CALIB_EN_APIf, 0)",
				ret);
			return SERDES_STEP(ret, 7);
		}
	}
	// The calibration image has finished its work, so the MCU goes back into reset. A re-run skips
	// this.
	if (info->macro_initialized_flag == 0) {
		ret = tavsd_set_mcu_reset_tq7(chip_info, SERDES_RESET);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_set_mcu_reset_tq7(chip_info, SERDES_RESET)",
				ret);
			return SERDES_STEP(ret, 8);
		}
	}
	// With the bypass set, no adaptation image is loaded. After a first bring-up the MCU then
	// stays in the reset applied above.
	if (info->dpm_bypass_en == 0) {
		osal_printf(
			"\n macro %u start load TAVIX_FIRMWARE_RAM_CTLE_DFE!\n",
			chip_info->macro_id);
		ret = tavsd_load_firmware_tq7(chip_info,
					      TAVIX_FIRMWARE_RAM_CTLE_DFE, 0);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_load_firmware_tq7(chip_info, TAVIX_FIRMWARE_RAM_CTLE_DFE, 0)",
				ret);
			return SERDES_STEP(ret, 9);
		}
		// The image was loaded just above, so this release starts the adaptation firmware.
		ret = tavsd_set_mcu_reset_tq7(chip_info, SERDES_UNDO_RESET);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_set_mcu_reset_tq7(chip_info, SERDES_UNDO_RESET)",
				ret);
			return SERDES_STEP(ret, 10);
		}
	}
	return 0;
}

/* Slot 3: the lane's clock stays powered either way. */
u32 tavsd_set_ds_power_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_POWER_TYPE_E power_type)
{
	u32 ret;

	// Power-up ends with a complete re-calibration, so the call returns 0 only after the lane has
	// reported done.
	if (power_type == SERDES_POWER_UP) {
		ret = tavsd_ds_powerup_woclkdis(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_ds_powerup_woclkdis(chip_info, ds_id)",
				ret);
			return SERDES_STEP(ret, 1);
		}
		ret = tavsd_ds_api_dcd_re_calib_cfg_tq7(chip_info, ds_id, 3);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_ds_api_dcd_re_calib_cfg_tq7(chip_info, ds_id, 3)",
				ret);
			return SERDES_STEP(ret, 2);
		}
		return 0;
	}
	// Adaptation is reset while the lane still has power, and the power-down follows.
	if (power_type == SERDES_POWER_DOWN) {
		ret = tavsd_reset_ds_clr_adapt(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_reset_ds_clr_adapt(chip_info, ds_id)",
				ret);
			return SERDES_STEP(ret, 3);
		}
		ret = tavsd_ds_powerdown_woclkdis(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_ds_powerdown_woclkdis(chip_info, ds_id)",
				ret);
			return SERDES_STEP(ret, 4);
		}
		return 0;
	}
	// Another power type is refused before the hardware is touched.
	return 5;
}
