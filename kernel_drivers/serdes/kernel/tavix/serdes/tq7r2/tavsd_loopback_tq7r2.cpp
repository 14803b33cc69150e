/* Loopbacks of one 30G-class lane: parallel TX to RX, parallel RX to TX and serial pre-driver TX to
 * RX. Switching always passes through the disable path of the current loopback; the serial one
 * overwrites TX FIR and CTLE and its disable restores them from the saved items. */
#include <safemem.h>

#include "tavsd_tq7r2.h"

// Puts a lane into or out of its loopbacks by rewriting the TX data and clock selects, the
// loopback enables and the CDR freeze. A request enters at tavsd_set_loopback_tq7, which compares
// it with the type decoded from the registers, takes down an active loopback and then runs the new
// one through a table of paths. There is no software record of the active loopback; the register
// bits are the state. The serial path further depends on the saved TX FIR and CTLE records being
// filled before it is disabled. A failed step returns without rolling back earlier writes.
#define TQ7_LPBK_SIGDET_THRS3_IDLE 0x20U

// Waits for the firmware to report that the lane's soft reset has taken effect, within the limits
// given by the count and the interval. The request bit in DSAPI_CSR0 must be set beforehand.
static u32 tavsd_wait_soft_reset_lpbk_tq7(CTX_S *chip_info, u32 ds_id)
{
	return tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r,
				    TQ7_DS_SOFT_RESET_STATUS_APIf, 1,
				    LOOP_CNT_1K, TIMEOUT_10US);
}

/* The TX path back to normal data and clock, both loopback enables and the CDR off. */
static u32 tavsd_lpbk_tx_normal_tq7(CTX_S *chip_info, u32 ds_id)
{
	u32 ret = 0;

	// Data select and clock select go back to 0 as a pair, undoing the 1 and 1 that the RX to TX
	// loopback sets.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r, TQ7_TXDATASELf,
			       0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r, TQ7_TXCLKSELf, 0);
	// Both enables are cleared whichever loopback was running, which lets the disable paths of all
	// three loopbacks share this helper.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r,
			       TQ7_TXRXPARLPBKENf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR35r,
			       TQ7_TXRXSERLPBKENf, 0);
	// Releases the freeze set by the parallel TX to RX loopback. A freeze requested separately
	// through tavsd_set_cdr_freeze_en_tq7 is cleared too.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_CDRFREEZEf,
			       0);
	return ret;
}

/* The firmware stays in soft reset while the loopback runs; its disable releases it. */
u32 tavsd_set_loopback_tx2rx_parallel_process_tq7(CTX_S *chip_info, u32 ds_id,
						  u32 loopback_type)
{
	u32 ret = 0;

	// Soft reset is requested for both enabling and disabling, so the firmware is held while the
	// data path is switched.
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_SOFT_RESET_APIf, 1);
	ret |= tavsd_wait_soft_reset_lpbk_tq7(chip_info, ds_id);
	if (loopback_type != 0) {
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ7_TXALIGNMODEf, 0);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ7_TXDATASELf, 0);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ7_TXCLKSELf, 0);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r,
				       TQ7_TXRXPARLPBKENf, 1);
		// The serial enable is cleared beside setting the parallel one, so that the registers
		// describe a single loopback when tavsd_get_loopback_tq7 decodes them.
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR35r,
				       TQ7_TXRXSERLPBKENf, 0);
		// The receiver takes its data from the lane's own transmitter here, so the CDR is frozen
		// and does not follow the line input.
		ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r,
				       TQ7_CDRFREEZEf, 1);
		// tavsd_set_loopback_disable_tq7 writes the idle threshold back. Calling this function
		// directly with 0 does not.
		ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR43r,
				       TQ7_SIGDETTHRS3f, 0);
	} else {
		ret |= tavsd_lpbk_tx_normal_tq7(chip_info, ds_id);
		// Released last, once the TX path is back to normal, so the firmware does not resume on a
		// half-switched lane.
		ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
				       TQ7_DS_SOFT_RESET_APIf, 0);
	}
	// Statuses are collected and tested once at the end: a timeout of the reset wait is reported,
	// but it does not keep the writes after it from being tried.
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 5);
	}
	return 0;
}

/* A finished CTLE adaptation is not restarted when the enables are written back. */
u32 tavsd_set_loopback_rx2tx_parallel_process_tq7(CTX_S *chip_info, u32 ds_id,
						  u32 loopback_type)
{
	u32 ctle_en = 0;
	u32 ctle_done = 0;
	u32 dfe_en = 0;
	u32 ret = 0;

	// The adaptation enables are read before the reset below and written back at the end. With the
	// enable at 1, a done flag of 0 writes back 1, while a done flag of 1 writes back 0.
	ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR0r,
			      TQ7_DS_CTLE_EN_APIf, &ctle_en);
	if (ctle_en == 1) {
		ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR14r,
				      TQ7_CTLE_DONE_STATUS_APIf, &ctle_done);
		if (ctle_done != 0) {
			ctle_en = 0;
		}
	}
	ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_DFE_EN_APIf,
			      &dfe_en);
	// Has to follow the reads above, because it resets the lane and clears the adaptation settings
	// they capture.
	ret |= tavsd_reset_ds_clr_adapt(chip_info, ds_id);
	if (loopback_type != 0) {
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ7_TXALIGNMODEf, 0);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ7_TXDATASELf, 1);
		// Code 1 is the one the TX report names "RXDCLK": the looped data is sent with the receive
		// clock it arrived on.
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ7_TXCLKSELf, 1);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r,
				       TQ7_TXRXPARLPBKENf, 0);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR35r,
				       TQ7_TXRXSERLPBKENf, 0);
		// Must be unfrozen, since the transmitter now depends on a receive clock that follows the
		// incoming signal.
		ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r,
				       TQ7_CDRFREEZEf, 0);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR3r,
				       TQ7_TXDEADBANDSELEXTf, 0);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ7_TXDEADBANDSELf, 0);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ7_TXALIGNMODEf, 0);
	} else {
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ7_TXALIGNMODEf, 0);
		ret |= tavsd_lpbk_tx_normal_tq7(chip_info, ds_id);
	}
	// Run for enable and disable alike, after the clock and data selects have changed.
	ret |= tavsd_ds_api_dcd_re_calib_cfg_tq7(chip_info, ds_id, 3);
	// Returning here skips the write-back below, so after a failure CTLE and DFE enables stay as
	// the reset left them.
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_CTLE_EN_APIf, ctle_en);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ7_DS_DFE_EN_APIf, dfe_en);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

// Writes one fixed CTLE setting for the three stages in place of the lane's tuned values. It does
// not touch the saved CTLE record, and the disable path relies on that record to bring the tuned
// values back.
u32 tavsd_set_loopback_tx2rx_serial_process_tq7_sub(CTX_S *chip_info, u32 ds_id)
{
	static const TAVSD_FIELD_VALUE_S ctle[] = {
		{ DS_RX_CSR1r, TQ7_CTLEACTGN1f, 7 },
		{ DS_RX_CSR2r, TQ7_CTLEACTGN2f, 7 },
		{ DS_RX_CSR3r, TQ7_CTLEACTGN3f, 7 },
		{ DS_RX_CSR1r, TQ7_CTLEBOOSTC1f, 0 },
		{ DS_RX_CSR2r, TQ7_CTLEBOOSTC2f, 0 },
		{ DS_RX_CSR3r, TQ7_CTLEBOOSTC3f, 0 },
		{ DS_RX_CSR1r, TQ7_CTLESQH1f, 1 },
		{ DS_RX_CSR2r, TQ7_CTLESQH2f, 1 },
		{ DS_RX_CSR3r, TQ7_CTLESQH3f, 0 },
		{ DS_RX_CSR1r, TQ7_CTLERMBAND1f, 2 },
		{ DS_RX_CSR2r, TQ7_CTLERMBAND2f, 1 },
		{ DS_RX_CSR3r, TQ7_CTLERMBAND3f, 1 },
		{ DS_RX_CSR1r, TQ7_CTLECMBAND1f, 2 },
		{ DS_RX_CSR2r, TQ7_CTLECMBAND2f, 1 },
		{ DS_RX_CSR3r, TQ7_CTLECMBAND3f, 1 },
	};
	u32 ret;

	ret = tavsd_write_field_set(chip_info, ds_id, ctle,
				    TAVSD_SET_NUM(ctle));
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

// Prepares delays, selector and FIR, switches the loopback on, and finally loads the fixed CTLE
// values. The FIR written here is not saved by this function, so the saved record still holds the
// lane's normal taps for the disable path.
static u32 tavsd_serial_lpbk_enable_tq7(CTX_S *chip_info, u32 ds_id)
{
	TAVIX_TX_FIR_PARA_S fir;
	u32 spare = 0;
	u32 ret;

	// Done first and checked alone, so a failure returns before the loopback registers, FIR or
	// CTLE are changed.
	ret = tavsd_ds_api_dcd_re_calib_cfg_tq7(chip_info, ds_id, 6);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ds_api_dcd_re_calib_cfg_tq7(chip_info, ds_id, 6)",
			ret);
		return SERDES_STEP(ret, 5);
	}
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RXEXT_CSR47r, TQ7_DSSPARE4f,
			      &spare);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR10r, TQ7_TXCPDDLCALf,
			       spare >> 8);
	ret |= tavsd_write_reg(chip_info, ds_id, DSCLK_CSR13r,
			       TQ7_DSCLKTXDLYCTRLIf, (spare >> 4) & 15U);
	ret |= tavsd_write_reg(chip_info, ds_id, DSCLK_CSR13r,
			       TQ7_DSCLKTXDLYCTRLQf, spare & 15U);
	// Selector 0 makes this the pre-driver loopback; tavsd_get_loopback_tq7 reads a selector of 1
	// as the plain serial one.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR35r,
			       TQ7_TXRXSERLPBKSELf, 0);
	(void)memset_s(&fir, sizeof(fir), 0, sizeof(fir));
	// fir was just zeroed, so this sets every tap in the record to 0 for the duration of the
	// loopback.
	ret |= tavsd_set_tx_fir_tq7(chip_info, ds_id,
				    TAVIX_SERDES_FIR_MODE_FULL_AUTO, &fir);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR11r, TQ7_TXTAPPWRDBf,
			       0x80);
	// Switched on after the delays, selector and FIR have been written, so the loop does not start
	// on the lane's old settings.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR35r,
			       TQ7_TXRXSERLPBKENf, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR35r,
			       TQ7_TXRXSERLPBKDPMENf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r,
			       TQ7_TXRXPARLPBKENf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR36r,
			       TQ7_TXRXSERLPBKGN1f, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR36r,
			       TQ7_TXRXSERLPBKGN2f, 0);
	ret |= tavsd_clr_rx_tap_tq7(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 6);
	}
	// Reached when the writes above succeeded. If it fails, the function returns an error with the
	// serial loopback already enabled.
	ret = tavsd_set_loopback_tx2rx_serial_process_tq7_sub(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_loopback_tx2rx_serial_process_tq7_sub(chip_info, ds_id)",
			ret);
		return SERDES_STEP(ret, 7);
	}
	return 0;
}

/* TX FIR and CTLE come back from the saved items; tap powers, DFE taps and TX delays do not. */
static u32 tavsd_serial_lpbk_disable_tq7(CTX_S *chip_info, u32 ds_id)
{
	TAVIX_SAVE_DATA_U data;
	u32 ret;

	(void)memset_s(&data, sizeof(data), 0, sizeof(data));
	// The record must have been saved earlier, for instance by tavsd_sync_from_hw_tq7r2, as the
	// live FIR registers now hold the loopback's zero taps.
	ret = chip_info->chip_info->save_process_ptr(
		chip_info->chip_id, chip_info->macro_id, TAVIX_READ,
		TAVIX_SAVE_TYPE_DS_TX_PARA, ds_id, &data);
	ret |= tavsd_set_tx_fir_tq7(chip_info, ds_id,
				    TAVIX_SERDES_FIR_MODE_FULL_AUTO,
				    &data.tx_fir);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	(void)memset_s(&data, sizeof(data), 0, sizeof(data));
	ret = chip_info->chip_info->save_process_ptr(
		chip_info->chip_id, chip_info->macro_id, TAVIX_READ,
		TAVIX_SAVE_TYPE_DS_RX_PARA, ds_id, &data);
	ret |= tavsd_set_rx_para_tq7(chip_info, ds_id, &data.ctle_data);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// The enable bits are cleared after FIR and CTLE have been restored. If a restore fails, the
	// registers still show the serial loopback, so another disable request finds it and runs this
	// path again.
	ret = tavsd_lpbk_tx_normal_tq7(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_ds_api_dcd_re_calib_cfg_tq7(chip_info, ds_id, 3);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ds_api_dcd_re_calib_cfg_tq7(chip_info, ds_id, 3)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

// Gives the separate enable and disable routines the one signature that the path table expects.
// Any nonzero loopback_type enables.
u32 tavsd_set_loopback_tx2rx_serial_process_tq7(CTX_S *chip_info, u32 ds_id,
						u32 loopback_type)
{
	return (loopback_type != 0) ?
		       tavsd_serial_lpbk_enable_tq7(chip_info, ds_id) :
		       tavsd_serial_lpbk_disable_tq7(chip_info, ds_id);
}

/* The loopbacks a lane runs, each with its path: loopback_type 1 enables it, 0 disables it. */
static const struct {
	u32 type;
	// The last argument is an on/off switch despite its name; the type itself is matched through
	// the field above.
	u32 (*process)(CTX_S *chip_info, u32 ds_id, u32 loopback_type);
} g_lpbk_path_tq7[] = {
	{ .type = SERDES_LOOPBACK_SERIAL_PRE_DRV_TX_TO_RX,
	  .process = tavsd_set_loopback_tx2rx_serial_process_tq7 },
	{ .type = SERDES_LOOPBACK_PARALLEL_TX_TO_RX,
	  .process = tavsd_set_loopback_tx2rx_parallel_process_tq7 },
	{ .type = SERDES_LOOPBACK_PARALLEL_RX_TO_TX,
	  .process = tavsd_set_loopback_rx2tx_parallel_process_tq7 },
};

/* The enable (on 1) or disable (on 0) path of a loopback; other_ret for a type without one. */
static u32 tavsd_lpbk_path_tq7(CTX_S *chip_info, u32 ds_id, u32 type, u32 on,
			       u32 other_ret)
{
	u32 i;

	for (i = 0; i < ARRAY_SIZE(g_lpbk_path_tq7); i++) {
		if (g_lpbk_path_tq7[i].type == type) {
			return g_lpbk_path_tq7[i].process(chip_info, ds_id, on);
		}
	}
	// Lets the caller decide what a missing path means: disabling passes 0, as there is nothing to
	// undo, while enabling passes 1, as the request cannot be met.
	return other_ret;
}

// Takes down whatever loopback the registers show and ignores the argument, so a caller need not
// know which one is running.
u32 tavsd_set_loopback_disable_tq7(CTX_S *chip_info, u32 ds_id,
				   u32 loopback_type)
{
	// A value outside the known types 0 to 5, replaced when the read-back succeeds.
	SERDES_LOOPBACK_TYPE_E current = (SERDES_LOOPBACK_TYPE_E)6;
	u32 ret;

	(void)loopback_type;
	ret = tavsd_get_loopback_tq7(chip_info, ds_id, &current);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_loopback_tq7(chip_info, ds_id, &current)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// Written before the disable path and even when no loopback is active, which undoes the 0 set
	// by the parallel TX to RX loopback.
	ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR43r, TQ7_SIGDETTHRS3f,
			      TQ7_LPBK_SIGDET_THRS3_IDLE);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_write_reg(chip_info, ds_id, DS_RX_CSR43r, TQ7_SIGDETTHRS3f, 0x20)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// With no loopback active, or with a serial type that has no entry in the table, this does
	// nothing and gives 0.
	ret = tavsd_lpbk_path_tq7(chip_info, ds_id, (u32)current, 0, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}

// Carries out one change without looking for a loopback that is already running.
// tavsd_set_loopback_tq7 clears that first, so a direct caller has to do the same.
u32 tavsd_set_loopback_process_tq7(CTX_S *chip_info, u32 ds_id,
				   SERDES_LOOPBACK_TYPE_E loopback_type)
{
	u32 ret;

	if ((u32)loopback_type == SERDES_LOOPBACL_ALL_DISABLE) {
		ret = tavsd_set_loopback_disable_tq7(chip_info, ds_id, 0);
	} else {
		ret = tavsd_lpbk_path_tq7(chip_info, ds_id, (u32)loopback_type,
					  1, 1);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

/* A refused type (3, 4, above 5) is refused before the current loopback is touched, so a failed
 * request leaves the lane as it was; an equal request still answers 0 first. */
u32 tavsd_set_loopback_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_LOOPBACK_TYPE_E loopback_type, u32 txclk_sel)
{
	SERDES_LOOPBACK_TYPE_E current = (SERDES_LOOPBACK_TYPE_E)6;
	u32 ret;

	(void)txclk_sel;
	// Comes before any register of the lane is examined; its status is returned unchanged, without
	// a step number.
	ret = tavsd_lane_power_guard_tq7(chip_info, ds_id, "loop");
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_get_loopback_tq7(chip_info, ds_id, &current);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_loopback_tq7(chip_info, ds_id, &current)",
			ret);
		return SERDES_STEP(ret, 5);
	}
	// Precedes the type check, so asking for type 3 while the registers already show type 3
	// answers 0 instead of an error.
	if (current == loopback_type) {
		return 0;
	}
	if ((u32)loopback_type == SERDES_LOOPBACK_SERIAL_TX_TO_RX ||
	    (u32)loopback_type == SERDES_LOOPBACK_SERIAL_RX_TO_TX ||
	    (u32)loopback_type > SERDES_LOOPBACK_SERIAL_PRE_DRV_TX_TO_RX) {
		// Reproduces the status the normal route would give: tavsd_set_loopback_process_tq7 turns
		// the missing path's 1 into step 2, and this function adds step 7.
		SERDES_CHK_ERR("ret", 1);
		SERDES_CHK_ERR(
			"tavsd_set_loopback_process_tq7(chip_info, ds_id, loopback_type)",
			SERDES_STEP(1, 2));
		return SERDES_STEP(SERDES_STEP(1, 2), 7);
	}
	// Needed when going from one loopback directly to another. A plain disable request skips this
	// block, because the process call below runs the disable path itself.
	if (loopback_type != SERDES_LOOPBACL_ALL_DISABLE &&
	    current != SERDES_LOOPBACL_ALL_DISABLE) {
		ret = tavsd_set_loopback_disable_tq7(chip_info, ds_id, 0);
		// The new loopback is not attempted on a lane whose old one could not be removed.
		if (ret != 0) {
			SERDES_CHK_ERR("ret", SERDES_STEP(ret, 2));
			SERDES_CHK_ERR(
				"tavsd_set_loopback_disable_tq7(chip_info, ds_id, 0)",
				SERDES_STEP(ret, 2));
			return SERDES_STEP(SERDES_STEP(ret, 2), 6);
		}
	}
	// By this point a former loopback has been taken down, so if enabling fails the lane is not
	// returned to it.
	ret = tavsd_set_loopback_process_tq7(chip_info, ds_id, loopback_type);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_loopback_process_tq7(chip_info, ds_id, loopback_type)",
			ret);
		return SERDES_STEP(ret, 7);
	}
	return 0;
}
