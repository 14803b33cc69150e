/* Transmit parameters of a 16G-class lane: FIR taps, swing and the impedance calibration read. */
#include "tavsd_tq5r2.h"

// Programs and reads back a lane's transmit FIR taps, swing and impedance calibration offsets.
// Setting the taps is a sequence: range check, driver preparation, tap fields filtered by the
// lane's rate mode, then a trigger and a wait for the mapping to finish. Reading them picks
// between the driver's fields and the training fields by the pin enable field. The FIR and swing
// setters share TQ5_TXTERMCALMODEf, one writing 0 and the other 3, so the later call decides its
// value, which the FIR getter returns as the mode.
#define TQ5_FIR_TAP_MAX 15
#define TQ5_FIR_MAIN_MAX 63U

// Returns 0 when all taps are in range, otherwise a number from 1 to 5 naming the first bad tap in
// the order post1, post2, main, pre1, pre2. The caller checks this before its first register
// write, so a refused set leaves the lane unchanged.
static u32
tavsd_set_tx_fir_input_check_tq5r2(const TAVIX_TX_FIR_PARA_S *ds_pre_post)
{
	// TQ5_FIR_TAP_MAX has to stay a signed constant. With a U suffix a tap of -1 would be compared
	// as a huge unsigned number and be rejected.
	if ((ds_pre_post->fir_post1 > TQ5_FIR_TAP_MAX) ||
	    (ds_pre_post->fir_post1 < -TQ5_FIR_TAP_MAX)) {
		SERDES_PARA_ERR(
			"(ds_pre_post->fir_post1 > 15) || (ds_pre_post->fir_post1 < -15)");
		return 1;
	}
	if ((ds_pre_post->fir_post2 > TQ5_FIR_TAP_MAX) ||
	    (ds_pre_post->fir_post2 < -TQ5_FIR_TAP_MAX)) {
		SERDES_PARA_ERR(
			"(ds_pre_post->fir_post2 > 15) || (ds_pre_post->fir_post2 < -15)");
		return 2;
	}
	if (ds_pre_post->fir_main > TQ5_FIR_MAIN_MAX) {
		SERDES_PARA_ERR("(ds_pre_post->fir_main > 63)");
		return 3;
	}
	if ((ds_pre_post->fir_pre1 > TQ5_FIR_TAP_MAX) ||
	    (ds_pre_post->fir_pre1 < -TQ5_FIR_TAP_MAX)) {
		SERDES_PARA_ERR(
			"(ds_pre_post->fir_pre1 > 15) || (ds_pre_post->fir_pre1 < -15)");
		return 4;
	}
	if ((ds_pre_post->fir_pre2 > TQ5_FIR_TAP_MAX) ||
	    (ds_pre_post->fir_pre2 < -TQ5_FIR_TAP_MAX)) {
		SERDES_PARA_ERR(
			"(ds_pre_post->fir_pre2 > 15) || (ds_pre_post->fir_pre2 < -15)");
		return 5;
	}
	return 0;
}

u32 tavsd_set_tx_fir_tq5r2(CTX_S *chip_info, u32 ds_id,
			   TAVIX_SERDES_FIR_MODE_E mode,
			   const TAVIX_TX_FIR_PARA_S *ds_pre_post)
{
	u32 rate_mode = 0;
	u32 pre2 = 0;
	u32 pre1 = 0;
	u32 post1 = 0;
	u32 post2 = 0;
	u32 ret;

	(void)mode;
	ret = tavsd_set_tx_fir_input_check_tq5r2(ds_pre_post);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_tx_fir_input_check_tq5r2(ds_pre_post)", ret);
		return SERDES_STEP(ret, 1);
	}
	// These fields are put in a known state before any tap is written. The map select is set to 1
	// here, whereas the post-calibration step for PCIe and SAS/SATA lanes sets it to 0.
	ret = tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR14r,
				     TQ5_TXTERMCALMODEf, 0);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR0r,
				      TQ5_TXFIRPAR_DECFS_BYPASSf, 0);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR0r,
				      TQ5_TXFIRPAR_DECFM_BYPASSf, 0);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR12r,
				      TQ5_TXDRVTAPISELf, 0);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR34r,
				      TQ5_TXDRV_MAP_SELf, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	/* the rate mode decides which taps the driver has */
	ret = tavsd_read_reg(chip_info, ds_id, DS_TX_CSR2r, TQ5_TXRATEMODEf,
			     &rate_mode);
	// Rate mode 0 uses all four side taps, mode 1 just pre2 and post2, and higher modes none. With
	// pre2 = -3 and pre1 = 2 in mode 1, pre2 is encoded and pre1 is written as 0. Dropped taps are
	// zeroed, not skipped, so no older value survives.
	if (rate_mode <= 1) {
		pre2 = tavsd_signed_abs_exchange(chip_info, TQ5_TXFIRPRE2f,
						 ds_pre_post->fir_pre2);
		post2 = tavsd_signed_abs_exchange(chip_info, TQ5_TXFIRPOST2f,
						  ds_pre_post->fir_post2);
	}
	if (rate_mode == 0) {
		pre1 = tavsd_signed_abs_exchange(chip_info, TQ5_TXFIRPRE1f,
						 ds_pre_post->fir_pre1);
		post1 = tavsd_signed_abs_exchange(chip_info, TQ5_TXFIRPOST1f,
						  ds_pre_post->fir_post1);
	}
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR0r,
				      TQ5_TXFIRPRE2f, pre2);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR0r,
				      TQ5_TXFIRPRE1f, pre1);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR1r,
				      TQ5_TXFIRMAINf, ds_pre_post->fir_main);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR1r,
				      TQ5_TXFIRPOST1f, post1);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR1r,
				      TQ5_TXFIRPOST2f, post2);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	// The choice looks at the requested outer taps, not at what the rate mode let through: pre2 =
	// 0 and post2 = 0 give 0xF6, anything else 0xFF.
	ret = tavsd_reg_write_ensure(
		chip_info, ds_id, DS_TX_CSR10r, TQ5_TXTAPPWRDBf,
		(ds_pre_post->fir_pre2 != 0 || ds_pre_post->fir_post2 != 0) ?
			0xFF :
			0xF6);
	// The field is still 1 from the previous call, so it is dropped to 0 first; otherwise writing
	// 1 would not be a change. This must come after all tap writes, since the wait below watches
	// for the mapping of those taps.
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR12r,
				      TQ5_TXDRVSWCTRLf, 0);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR12r,
				      TQ5_TXDRVSWCTRLf, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	ret = tavsd_wait_reg_value(chip_info, ds_id, DS_TX_CSR26r,
				   TQ5_TXTAPMAPDONEf, 1, LOOP_CNT_50,
				   TIMEOUT_2US);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, ds_id, DS_TX_CSR26r, TQ5_TXTAPMAPDONEf, 1, LOOP_CNT_50, "
			"TIMEOUT_2US)",
			ret);
		return SERDES_STEP(ret, 5);
	}
	return 0;
}

// Narrows the sign-decoded field to the 16-bit tap type. The local starts at 0 and is stored
// whatever the read returned, so the result has to be checked.
static u32 tavsd_read_signed_tq5r2(CTX_S *chip_info, u32 ds_id, u32 reg_id,
				   u32 field_id, s16 *value)
{
	int32 v = 0;
	u32 ret;

	ret = tavsd_read_reg_with_sign(chip_info, ds_id, reg_id, field_id, &v);
	*value = (s16)v;
	return ret;
}

/* The five taps as the driver holds them, signed fields decoded; every read runs. */
u32 tavsd_read_tx_fir_taps_tq5r2(CTX_S *chip_info, u32 ds_id,
				 TAVIX_TX_FIR_PARA_S *ds_pre_post)
{
	u32 value = 0;
	u32 ret = 0;

	ret |= tavsd_read_signed_tq5r2(chip_info, ds_id, DS_TX_CSR0r,
				       TQ5_TXFIRPRE2f, &ds_pre_post->fir_pre2);
	ret |= tavsd_read_signed_tq5r2(chip_info, ds_id, DS_TX_CSR0r,
				       TQ5_TXFIRPRE1f, &ds_pre_post->fir_pre1);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR1r, TQ5_TXFIRMAINf,
			      &value);
	ds_pre_post->fir_main = (u16)value;
	ret |= tavsd_read_signed_tq5r2(chip_info, ds_id, DS_TX_CSR1r,
				       TQ5_TXFIRPOST1f,
				       &ds_pre_post->fir_post1);
	ret |= tavsd_read_signed_tq5r2(chip_info, ds_id, DS_TX_CSR1r,
				       TQ5_TXFIRPOST2f,
				       &ds_pre_post->fir_post2);
	return ret;
}

u32 tavsd_get_tx_fir_tq5r2(CTX_S *chip_info, u32 ds_id,
			   TAVIX_SERDES_FIR_MODE_E *mode,
			   TAVIX_TX_FIR_PARA_S *ds_pre_post)
{
	u32 pin_en = 0;
	u32 value = 0;
	u32 ret;

	if (ds_pre_post == NULL) {
		SERDES_PARA_ERR("ds_pre_post == NULL");
		return 1;
	}
	ret = tavsd_read_reg(chip_info, ds_id, DS_TX_CSR48r,
			     TQ5_PCIE_SAS_PIN_ENf, &pin_en);
	if (pin_en == 1) {
		/* the link partner trained the taps: they sit in the training fields */
		ret |= tavsd_read_signed_tq5r2(chip_info, ds_id, DS_TX_CSR28r,
					       TQ5_TX_TRAINING_FIRPRE1f,
					       &ds_pre_post->fir_pre1);
		ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR28r,
				      TQ5_TX_TRAINING_FIRMAINf, &value);
		ds_pre_post->fir_main = (u16)value;
		ret |= tavsd_read_signed_tq5r2(chip_info, ds_id, DS_TX_CSR28r,
					       TQ5_TX_TRAINING_FIRPOST1f,
					       &ds_pre_post->fir_post1);
		// The training register is read for three taps only, so the outer two are reported as 0
		// and not left with the caller's old contents.
		ds_pre_post->fir_pre2 = 0;
		ds_pre_post->fir_post2 = 0;
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 1);
		}
		return 0;
	}
	// Reset first because value is shared with the main tap read of the other branch.
	if (mode != NULL) {
		value = 0;
		ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR14r,
				      TQ5_TXTERMCALMODEf, &value);
		*mode = (TAVIX_SERDES_FIR_MODE_E)value;
	}
	ret |= tavsd_read_tx_fir_taps_tq5r2(chip_info, ds_id, ds_pre_post);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

u32 tavsd_set_tx_swing_tq5r2(CTX_S *chip_info, u32 ds_id, u32 amp_ctl)
{
	u32 ret;

	ret = tavsd_write_reg(chip_info, ds_id, DS_TX_CSR14r,
			      TQ5_TXTERMCALMODEf, 3);
	// For amp_ctl = 45 the range is 45 >> 5 = 1 and the level is 45 & 0x1F = 13.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR35r,
			       TQ5_TXDRVREGVREFRANGEf, amp_ctl >> 5);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR15r, TQ5_TXDRVREGLVLf,
			       amp_ctl & 0x1F);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

u32 tavsd_get_tx_swing_tq5r2(CTX_S *chip_info, u32 ds_id, u32 *amp_ctl)
{
	return tavsd_read_reg(chip_info, ds_id, DS_TX_CSR15r, TQ5_TXDRVREGLVLf,
			      amp_ctl);
}

u32 tavsd_get_tx_impedance_tq5r2(CTX_S *chip_info, u32 ds_id,
				 TAVIX_SERDES_TX_IMPEDANCE_S *impd)
{
	u32 ncaldn = 0;
	u32 ncalup = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DS_TX_CSR35r, TQ5_NCALDN_OFFSETf,
			     &ncaldn);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR35r,
			      TQ5_NCALUP_OFFSETf, &ncalup);
	// Both offsets are cut to eight bits.
	impd->ncaldn = (u8)ncaldn;
	impd->ncalup = (u8)ncalup;
	return ret;
}
