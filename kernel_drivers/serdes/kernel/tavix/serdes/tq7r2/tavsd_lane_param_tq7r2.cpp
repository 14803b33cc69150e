/* TX and RX analog settings of one 30G-class lane: FIR taps and swing, CTLE fields, DFE taps, CDR,
 * termination results and RX termination floating. Set operations other than the FIR write
 * without range checks; the field write cuts each value to its field. */
#include "tavsd_tq7r2.h"

/* CTLE record members in the order they are written and read. */
static const TAVSD_CTLE_MEMBER_S g_ctle_fields_tq7[] = {
	{ DS_RX_CSR1r, TQ7_CTLEBOOSTC1f, TAVSD_CTLE_AT(CTLEBST1) },
	{ DS_RX_CSR2r, TQ7_CTLEBOOSTC2f, TAVSD_CTLE_AT(CTLEBST2) },
	{ DS_RX_CSR3r, TQ7_CTLEBOOSTC3f, TAVSD_CTLE_AT(CTLEBST3) },
	{ DS_RX_CSR1r, TQ7_CTLEACTGN1f, TAVSD_CTLE_AT(CTLEACTGN1) },
	{ DS_RX_CSR2r, TQ7_CTLEACTGN2f, TAVSD_CTLE_AT(CTLEACTGN2) },
	{ DS_RX_CSR3r, TQ7_CTLEACTGN3f, TAVSD_CTLE_AT(CTLEACTGN3) },
	{ DS_RX_CSR1r, TQ7_CTLEZA1f, TAVSD_CTLE_AT(CTLEZA1) },
	{ DS_RX_CSR2r, TQ7_CTLEZA2f, TAVSD_CTLE_AT(CTLEZA2) },
	{ DS_RX_CSR3r, TQ7_CTLEZA3f, TAVSD_CTLE_AT(CTLEZA3) },
	{ DS_RX_CSR1r, TQ7_CTLERMBAND1f, TAVSD_CTLE_AT(CTLERMBAND1) },
	{ DS_RX_CSR2r, TQ7_CTLERMBAND2f, TAVSD_CTLE_AT(CTLERMBAND2) },
	{ DS_RX_CSR3r, TQ7_CTLERMBAND3f, TAVSD_CTLE_AT(CTLERMBAND3) },
	{ DS_RX_CSR1r, TQ7_CTLECMBAND1f, TAVSD_CTLE_AT(CTLECMBAND1) },
	{ DS_RX_CSR2r, TQ7_CTLECMBAND2f, TAVSD_CTLE_AT(CTLECMBAND2) },
	{ DS_RX_CSR3r, TQ7_CTLECMBAND3f, TAVSD_CTLE_AT(CTLECMBAND3) },
	{ DS_RX_CSR1r, TQ7_CTLESQH1f, TAVSD_CTLE_AT(CTLESQH1) },
	{ DS_RX_CSR2r, TQ7_CTLESQH2f, TAVSD_CTLE_AT(CTLESQH2) },
	{ DS_RX_CSR3r, TQ7_CTLESQH3f, TAVSD_CTLE_AT(CTLESQH3) },
	{ DS_RX_CSR1r, TQ7_CTLEHFZEN1f, TAVSD_CTLE_AT(CTLEHFZEN1) },
	{ DS_RX_CSR2r, TQ7_CTLEHFZEN2f, TAVSD_CTLE_AT(CTLEHFZEN2) },
	{ DS_RX_CSR3r, TQ7_CTLEHFZEN3f, TAVSD_CTLE_AT(CTLEHFZEN3) },
	{ DS_RX_CSR0r, TQ7_CTLEPASSGNf, TAVSD_CTLE_AT(CTLEPASSGN) },
	{ DS_RX_CSR44r, TQ7_CTLEREFSELf, TAVSD_CTLE_AT(RXCTLEREFSEL) },
};

/* DFE taps as tap_value entries 0 to 15. */
static const TAVSD_REG_FIELD_S g_rx_taps_tq7[16] = {
	{ DS_RX_CSR51r, TQ7_DFEFXTAP1CENf },
	{ DS_RX_CSR51r, TQ7_DFEFXTAP1EDGf },
	{ DS_RX_CSR6r, TQ7_DFEFXTAP2f },
	{ DS_RX_CSR7r, TQ7_DFEFXTAP3f },
	{ DS_RX_CSR7r, TQ7_DFEFXTAP4f },
	{ DS_RX_CSR8r, TQ7_DFEFXTAP5f },
	{ DS_RX_CSR8r, TQ7_DFEFXTAP6f },
	{ DS_RX_CSR8r, TQ7_DFEFXTAP7f },
	{ DS_RX_CSR9r, TQ7_DFEFXTAP8f },
	{ DS_RX_CSR9r, TQ7_DFEFXTAP9f },
	{ DS_RX_CSR10r, TQ7_DFEMVTAP1f },
	{ DS_RX_CSR10r, TQ7_DFEMVTAP2f },
	{ DS_RX_CSR10r, TQ7_DFEMVTAP3f },
	{ DS_RX_CSR11r, TQ7_DFEMVTAP4f },
	{ DS_RX_CSR11r, TQ7_DFEMVTAP5f },
	{ DS_RX_CSR11r, TQ7_DFEMVTAP6f },
};

// Stops at the first value out of range and returns 1 to 5 for the member at fault, before any
// register is written.
static u32 tavsd_set_tx_fir_input_check(const TAVIX_TX_FIR_PARA_S *ds_pre_post)
{
	if ((ds_pre_post->fir_pre2 > 15) || (ds_pre_post->fir_pre2 < -15)) {
		SERDES_PARA_ERR(
			"((ds_pre_post->fir_pre2 > 15) || (ds_pre_post->fir_pre2 < -15))");
		return 1;
	}
	if ((ds_pre_post->fir_pre1 > 15) || (ds_pre_post->fir_pre1 < -15)) {
		SERDES_PARA_ERR(
			"((ds_pre_post->fir_pre1 > 15) || (ds_pre_post->fir_pre1 < -15))");
		return 2;
	}
	// An upper bound is enough here, as the main tap is unsigned.
	if (ds_pre_post->fir_main > 63) {
		SERDES_PARA_ERR("(ds_pre_post->fir_main > 63)");
		return 3;
	}
	// The limit is 30 because the post-cursor is spread over two fields that take up to 15 each.
	if ((ds_pre_post->fir_post1 > 30) || (ds_pre_post->fir_post1 < -30)) {
		SERDES_PARA_ERR(
			"((ds_pre_post->fir_post1 > 30) || (ds_pre_post->fir_post1 < -30))");
		return 4;
	}
	// No register is written for this member, so a nonzero request is refused instead of being
	// silently lost.
	if (ds_pre_post->fir_post2 != 0) {
		SERDES_PARA_ERR("(ds_pre_post->fir_post2 != 0)");
		return 5;
	}
	return 0;
}

// Checks the request, splits the post-cursor, writes the taps and their power mask, then toggles
// the switch bit and waits for the mapping to finish. The mode argument has no effect. ds_pre_post
// is read before anything else, so it must not be null.
u32 tavsd_set_tx_fir_tq7(CTX_S *chip_info, u32 ds_id,
			 TAVIX_SERDES_FIR_MODE_E mode,
			 const TAVIX_TX_FIR_PARA_S *ds_pre_post)
{
	int32 post1 = ds_pre_post->fir_post1;
	int32 post1x = 0;
	// The high four bits are set in each case; the low four depend on which taps are in use. With
	// pre1 = -3 and post1 = 22 the mask becomes 0xF0 | 0x01 | 0x0C = 0xFD.
	u32 mask = 0xF0;
	u32 ret;

	(void)mode;
	ret = tavsd_set_tx_fir_input_check(ds_pre_post);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_set_tx_fir_input_check(ds_pre_post)",
			       ret);
		return SERDES_STEP(ret, 1);
	}
	/* A post-cursor beyond one field's range spills into the second post-cursor field. */
	if (ds_pre_post->fir_post1 > 15) {
		// A request of 22 is split into 15 here and 7 in the second field.
		post1 = 15;
		post1x = ds_pre_post->fir_post1 - 15;
	} else if (ds_pre_post->fir_post1 < -15) {
		// The negative side mirrors this: -20 becomes -15 and -5, so both parts carry the same
		// sign and add up to the request.
		post1 = -15;
		post1x = ds_pre_post->fir_post1 + 15;
	}
	if (ds_pre_post->fir_pre2 != 0) {
		mask |= 0x02;
	}
	if (ds_pre_post->fir_pre1 != 0) {
		mask |= 0x01;
	}
	// A spill implies that the first field is at its limit, so both post-cursor bits go on
	// together; without a spill only the first is needed, and a zero post-cursor leaves both off.
	if (post1x != 0) {
		mask |= 0x0C;
	} else if (post1 != 0) {
		mask |= 0x04;
	}
	// The value is 2 whatever mode the caller asked for.
	ret = tavsd_write_reg(chip_info, ds_id, DS_TX_CSR15r,
			      TQ7_TXTERMCALMODEf, 2);
	ret |= tavsd_write_reg_with_sign(chip_info, ds_id, DS_TX_CSR0r,
					 TQ7_TXFIRPRE2f, ds_pre_post->fir_pre2);
	ret |= tavsd_write_reg_with_sign(chip_info, ds_id, DS_TX_CSR0r,
					 TQ7_TXFIRPRE1f, ds_pre_post->fir_pre1);
	ret |= tavsd_write_reg_with_sign(chip_info, ds_id, DS_TX_CSR1r,
					 TQ7_TXFIRPOST1f, post1);
	ret |= tavsd_write_reg_with_sign(chip_info, ds_id, DS_TX_CSR1r,
					 TQ7_TXFIRPOST1Xf, post1x);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR11r, TQ7_TXTAPPWRDBf,
			       mask);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR1r, TQ7_TXFIRMAINf,
			       ds_pre_post->fir_main);
	// Writing 0 first makes the following 1 a real change even if an earlier call left the bit
	// set. The pair comes after the taps and the mask, so that these are in place when the bit
	// rises.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR13r, TQ7_TXDRVSWCTRLf,
			       0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR13r, TQ7_TXDRVSWCTRLf,
			       1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// By this point each register has been written, so a step 3 failure leaves the new values in
	// the lane with the mapping unconfirmed.
	ret = tavsd_wait_reg_value(chip_info, ds_id, DS_TX_CSR27r,
				   TQ7_TXTAPMAPDONEf, 1, LOOP_CNT_100,
				   TIMEOUT_2US);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, ds_id, DS_TX_CSR27r, TQ7_TXTAPMAPDONEf, 1, LOOP_CNT_100, "
			"TIMEOUT_2US)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}

/* The two post-cursor fields hold one post-cursor: they are read back as one, so a saved value
 * passes the set's checks again. */
u32 tavsd_get_tx_fir_tq7(CTX_S *chip_info, u32 ds_id,
			 TAVIX_SERDES_FIR_MODE_E *mode,
			 TAVIX_TX_FIR_PARA_S *ds_pre_post)
{
	int32 pre2 = 0;
	int32 pre1 = 0;
	int32 post1 = 0;
	int32 post1x = 0;
	u32 value = 0;
	u32 main_tap = 0;
	u32 ref_lvl = 0;
	u32 ret = 0;

	// The only argument check; it returns a plain 1 before the lane is read.
	if (ds_pre_post == NULL) {
		SERDES_PARA_ERR("ds_pre_post == NULL");
		return 1;
	}
	// The mode is optional, and callers that do not need it pass NULL.
	if (mode != NULL) {
		ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR15r,
				      TQ7_TXTERMCALMODEf, &value);
		*mode = (TAVIX_SERDES_FIR_MODE_E)value;
	}
	ret |= tavsd_read_reg_with_sign(chip_info, ds_id, DS_TX_CSR0r,
					TQ7_TXFIRPRE2f, &pre2);
	ret |= tavsd_read_reg_with_sign(chip_info, ds_id, DS_TX_CSR0r,
					TQ7_TXFIRPRE1f, &pre1);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR1r, TQ7_TXFIRMAINf,
			      &main_tap);
	ret |= tavsd_read_reg_with_sign(chip_info, ds_id, DS_TX_CSR1r,
					TQ7_TXFIRPOST1f, &post1);
	ret |= tavsd_read_reg_with_sign(chip_info, ds_id, DS_TX_CSR1r,
					TQ7_TXFIRPOST1Xf, &post1x);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR0r, TQ7_TXDRVCAPENf,
			      &ref_lvl);
	// The record is filled even if a read failed. The locals start at 0, so the status must be
	// checked before a zero is taken for a real setting.
	ds_pre_post->fir_pre2 = (s16)pre2;
	ds_pre_post->fir_pre1 = (s16)pre1;
	ds_pre_post->fir_main = (u16)main_tap;
	// Undoes the split made by the set: 15 and 7 give 22 again, -15 and -5 give -20.
	ds_pre_post->fir_post1 = (s16)(post1 + post1x);
	ds_pre_post->fir_post2 = 0;
	// Read for information only; tavsd_set_tx_fir_tq7 does not write this field back.
	ds_pre_post->reg_ref_lvl = (u8)ref_lvl;
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

// The status is passed through as it is, with no step code and no log line here.
u32 tavsd_set_tx_swing_tq7(CTX_S *chip_info, u32 ds_id, u32 amp_ctl)
{
	return tavsd_write_reg(chip_info, ds_id, DS_TX_CSR13r,
			       TQ7_TXDRVAMPCTRLf, amp_ctl);
}

u32 tavsd_get_tx_swing_tq7(CTX_S *chip_info, u32 ds_id, u32 *amp_ctl)
{
	return tavsd_read_reg(chip_info, ds_id, DS_TX_CSR13r, TQ7_TXDRVAMPCTRLf,
			      amp_ctl);
}

u32 tavsd_get_tx_impedance_tq7(CTX_S *chip_info, u32 ds_id,
			       TAVIX_SERDES_TX_IMPEDANCE_S *impd)
{
	u32 reg_value = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DS_TX_CSR25r, TQ7_TXPHSVALf,
			     &reg_value);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DS_TX_CSR25r, TQ7_TXPHSVALf, &reg_value)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// Reached only after a good read, so on failure the caller's record keeps its old content.
	impd->txphsval = (u8)reg_value;
	return 0;
}

// Covers the registers of all 16 entries in g_rx_taps_tq7. Except for CSR6, where only the tap
// field is written, whole registers are zeroed, so any other field placed in them would be cleared
// too.
u32 tavsd_clr_rx_tap_tq7(CTX_S *chip_info, u32 ds_id)
{
	u32 ret = 0;

	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR51r,
			       TQ7_DS_RX_CSR51_ALLf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR6r, TQ7_DFEFXTAP2f,
			       0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR7r,
			       TQ7_DS_RX_CSR7_ALLf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR8r,
			       TQ7_DS_RX_CSR8_ALLf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR9r,
			       TQ7_DS_RX_CSR9_ALLf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR10r,
			       TQ7_DS_RX_CSR10_ALLf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR11r,
			       TQ7_DS_RX_CSR11_ALLf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

// Writes the CTLE record and then zeroes the DFE taps, so taps found under the old CTLE setting do
// not stay on top of the new one. If the CTLE write fails, the taps are left as they were.
u32 tavsd_set_rx_para_tq7(CTX_S *chip_info, u32 ds_id,
			  const TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg)
{
	u32 ret;

	ret = tavsd_write_ctle_members(chip_info, ds_id, g_ctle_fields_tq7,
				       TAVSD_SET_NUM(g_ctle_fields_tq7),
				       ctle_cfg);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_clr_rx_tap_tq7(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

// Reads the table members, then the values handled separately. The record is filled in even when a
// read fails, with the status telling so.
u32 tavsd_get_rx_para_tq7(CTX_S *chip_info, u32 ds_id,
			  TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg)
{
	u32 value;
	u32 ret;

	ret = tavsd_read_ctle_members(chip_info, ds_id, g_ctle_fields_tq7,
				      TAVSD_SET_NUM(g_ctle_fields_tq7),
				      ctle_cfg);
	// The table has no fourth gain for this lane type; the 0 keeps a stale value out of the
	// record.
	ctle_cfg->CTLEACTGN4 = 0;
	value = 0;
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR0r, TQ7_CTLEPASSGNf,
			      &value);
	ctle_cfg->CTLEPASSGN = (u8)value;
	value = 0;
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR44r, TQ7_CTLEREFSELf,
			      &value);
	ctle_cfg->RXCTLEREFSEL = (u8)value;
	// The bias tune is missing from the table, so it is read here and tavsd_set_rx_para_tq7 does
	// not write it back.
	value = 0;
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR36r,
			      TQ7_RXCTLEIBIASTUNEf, &value);
	ctle_cfg->RXCTLEIBIASTUNE = (u8)value;
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

// The requested taps are ignored and all of them are zeroed. Saving taps with the get and passing
// them here does not restore them.
u32 tavsd_set_rx_tap_tq7(CTX_S *chip_info, u32 ds_id,
			 TAVIX_SERDES_RX_TAP_S *tap_cfg)
{
	(void)tap_cfg;
	return tavsd_clr_rx_tap_tq7(chip_info, ds_id);
}

// Fills tap_value entries 0 to 15 in table order, so entry 0 is the first fixed tap's centre value
// and entry 10 the first moving tap.
u32 tavsd_get_rx_tap_tq7(CTX_S *chip_info, u32 ds_id,
			 TAVIX_SERDES_RX_TAP_S *tap_cfg)
{
	int32 value;
	u32 ret = 0;
	u32 i;

	for (i = 0; i < ARRAY_SIZE(g_rx_taps_tq7); i++) {
		// Reset on each pass, so that a failed read cannot repeat the previous tap's value; the
		// loop goes on to the remaining taps.
		value = 0;
		ret |= tavsd_read_reg_with_sign(chip_info, ds_id,
						g_rx_taps_tq7[i].reg_id,
						g_rx_taps_tq7[i].field_id,
						&value);
		tap_cfg->tap_value[i] = value;
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

// Takes the record by value. The four writes are independent, and a failure in one does not hold
// back the others, so the lane may be left partly updated.
u32 tavsd_set_cdr_cfg_tq7(CTX_S *chip_info, u32 ds_id,
			  const TAVIX_SERDES_CDR_S cdr_cfg)
{
	u32 ret = 0;

	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR14r, TQ7_CPHSOFSTf,
			       cdr_cfg.cphsofst);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR14r, TQ7_EPHSOFSTf,
			       cdr_cfg.ephsofst);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR13r, TQ7_PHSGNf,
			       cdr_cfg.phsgn);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR13r, TQ7_FREQGNf,
			       cdr_cfg.freqgn_cdrmode);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

// Mirrors the set field by field, so a record read here can be written back with
// tavsd_set_cdr_cfg_tq7.
u32 tavsd_get_cdr_cfg_tq7(CTX_S *chip_info, u32 ds_id,
			  TAVIX_SERDES_CDR_S *cdr_cfg)
{
	u32 v[4] = { 0, 0, 0, 0 };
	u32 ret = 0;

	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR14r, TQ7_CPHSOFSTf,
			      &v[0]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR14r, TQ7_EPHSOFSTf,
			      &v[1]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR13r, TQ7_PHSGNf,
			      &v[2]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR13r, TQ7_FREQGNf,
			      &v[3]);
	cdr_cfg->cphsofst = (u8)v[0];
	cdr_cfg->ephsofst = (u8)v[1];
	cdr_cfg->phsgn = (u8)v[2];
	cdr_cfg->freqgn_cdrmode = (u8)v[3];
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

// Unlike the TX counterpart, it stores both results before checking the status, so a failed read
// can leave zeros in the record.
u32 tavsd_get_rx_impedance_tq7(CTX_S *chip_info, u32 ds_id,
			       TAVIX_SERDES_RX_IMPEDANCE_S *impd)
{
	u32 cal = 0;
	u32 dir = 0;
	u32 ret = 0;

	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR31r, TQ7_RXTERMCALf,
			      &cal);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR31r, TQ7_RXTERMCALDIRf,
			      &dir);
	impd->rxtermcal = (u8)cal;
	impd->rxtermcaldir = (u8)dir;
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

u32 tavsd_set_rxterm_floating_tq7(CTX_S *chip_info, u32 ds_id, u32 floating)
{
	u32 ret;

	// Any nonzero request is turned into 1, so a value such as 2 cannot lose its set bit when it
	// is cut to the field.
	ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR32r,
			      TQ7_RXTERMFLOATINGf, floating ? 1 : 0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_write_reg(chip_info, ds_id, DS_RX_CSR32r, TQ7_RXTERMFLOATINGf, floating ? 1 : 0)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}
