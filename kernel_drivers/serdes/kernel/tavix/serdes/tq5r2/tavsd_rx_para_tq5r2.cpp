/* Receive parameters of a 16G-class lane: CTLE, DFE taps, CDR, the impedance calibration read and
 * the lane's spine select, loss-of-signal flag and firmware state. */
#include "tavsd_tq5r2.h"

/* The 20 CTLE members the model uses, in the order it writes them. */
#define TQ5_CTLE(reg, name)                             \
	{                                               \
		reg, TQ5_##name##f, TAVSD_CTLE_AT(name) \
	}

// One row ties a register field to its member's place in the CTLE structure. Setting, reading and
// decoding from raw registers all walk this table, so a new row reaches all three, but the raw
// decode fills it only if its register is among the ten raw ones.
static const TAVSD_CTLE_MEMBER_S g_tq5_ctle_members[] = {
	TQ5_CTLE(DS_RX_CSR1r, CTLEBST1),    TQ5_CTLE(DS_RX_CSR2r, CTLEBST2),
	TQ5_CTLE(DS_RX_CSR3r, CTLEBST3),    TQ5_CTLE(DS_RX_CSR41r, CTLEACTGN1),
	TQ5_CTLE(DS_RX_CSR41r, CTLEACTGN2), TQ5_CTLE(DS_RX_CSR41r, CTLEACTGN3),
	TQ5_CTLE(DS_RX_CSR41r, CTLEACTGN4), TQ5_CTLE(DS_RX_CSR1r, CTLEZA1),
	TQ5_CTLE(DS_RX_CSR2r, CTLEZA2),	    TQ5_CTLE(DS_RX_CSR3r, CTLEZA3),
	TQ5_CTLE(DS_RX_CSR1r, CTLERMBAND1), TQ5_CTLE(DS_RX_CSR2r, CTLERMBAND2),
	TQ5_CTLE(DS_RX_CSR3r, CTLERMBAND3), TQ5_CTLE(DS_RX_CSR1r, CTLECMBAND1),
	TQ5_CTLE(DS_RX_CSR2r, CTLECMBAND2), TQ5_CTLE(DS_RX_CSR3r, CTLECMBAND3),
	TQ5_CTLE(DS_RX_CSR1r, CTLESQH1),    TQ5_CTLE(DS_RX_CSR2r, CTLESQH2),
	TQ5_CTLE(DS_RX_CSR3r, CTLESQH3),    TQ5_CTLE(DS_RX_CSR0r, CTLEPASSGN),
};

#define TQ5_CTLE_MEMBER_NUM TAVSD_SET_NUM(g_tq5_ctle_members)

u32 tavsd_set_rx_para_tq5r2(CTX_S *chip_info, u32 ds_id,
			    const TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg)
{
	u32 ret;

	ret = tavsd_ensure_ctle_members(chip_info, ds_id, g_tq5_ctle_members,
					TQ5_CTLE_MEMBER_NUM, ctle_cfg);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

u32 tavsd_get_rx_para_tq5r2(CTX_S *chip_info, u32 ds_id,
			    TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg)
{
	u32 ret;

	ret = tavsd_read_ctle_members(chip_info, ds_id, g_tq5_ctle_members,
				      TQ5_CTLE_MEMBER_NUM, ctle_cfg);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

/* DFE taps: entries 0 to 4 fixed taps, 5 to 10 moving taps. */
static const TAVSD_REG_FIELD_S g_tq5_dfe_taps[] = {
	{ DS_RX_CSR5r, TQ5_DFEFXTAP1f }, { DS_RX_CSR5r, TQ5_DFEFXTAP2f },
	{ DS_RX_CSR6r, TQ5_DFEFXTAP3f }, { DS_RX_CSR6r, TQ5_DFEFXTAP4f },
	{ DS_RX_CSR6r, TQ5_DFEFXTAP5f }, { DS_RX_CSR8r, TQ5_DFEMVTAP1f },
	{ DS_RX_CSR8r, TQ5_DFEMVTAP2f }, { DS_RX_CSR8r, TQ5_DFEMVTAP3f },
	{ DS_RX_CSR9r, TQ5_DFEMVTAP4f }, { DS_RX_CSR9r, TQ5_DFEMVTAP5f },
	{ DS_RX_CSR9r, TQ5_DFEMVTAP6f },
};

// Also the number of entries that tap_value must hold, since the tap loops index both by the same
// i.
#define TQ5_DFE_TAP_NUM ARRAY_SIZE(g_tq5_dfe_taps)

/* A magnitude that reaches the sign bit would be written as the opposite tap. */
static bool tavsd_dfe_tap_fits_tq5r2(CTX_S *chip_info, u32 field_id,
				     int32 value)
{
	// The top bit of the field is the sign, which leaves width - 1 bits for the magnitude. A 6-bit
	// field gives a limit of 32, so -31 to 31 fit. The width must be at least 1 or the shift count
	// wraps.
	u32 limit = 1U << (tavsd_get_reg_info(chip_info, field_id)->width - 1);
	// Negating in unsigned arithmetic keeps the most negative int32 defined: it becomes
	// 0x80000000, which is never below the limit.
	u32 magnitude = (value < 0) ? 0U - (u32)value : (u32)value;

	return magnitude < limit;
}

u32 tavsd_set_rx_tap_tq5r2(CTX_S *chip_info, u32 ds_id,
			   TAVIX_SERDES_RX_TAP_S *tap_cfg)
{
	u32 ret = 0;
	u32 i;

	// All taps are checked before the first write, so one bad value leaves the lane's taps as they
	// were instead of half updated.
	for (i = 0; i < TQ5_DFE_TAP_NUM; i++) {
		if (!tavsd_dfe_tap_fits_tq5r2(chip_info,
					      g_tq5_dfe_taps[i].field_id,
					      tap_cfg->tap_value[i])) {
			SERDES_PARA_ERR(
				"tap_cfg->tap_value[i] does not fit its sign-magnitude field");
			return 1;
		}
	}
	for (i = 0; i < TQ5_DFE_TAP_NUM; i++) {
		// Each tap is converted from a signed number to its field's sign-magnitude form. A failed
		// write does not stop the remaining taps.
		ret |= tavsd_reg_write_ensure(
			chip_info, ds_id, g_tq5_dfe_taps[i].reg_id,
			g_tq5_dfe_taps[i].field_id,
			tavsd_signed_abs_exchange(chip_info,
						  g_tq5_dfe_taps[i].field_id,
						  tap_cfg->tap_value[i]));
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

u32 tavsd_get_ctle_data_cfg_tq5r2(CTX_S *chip_info, u32 ds_id,
				  TAVIX_DS_CTLE_DFE_CFG_S *cfg)
{
	// The row order fixes the word order that tavsd_ctle_raw_word_tq5r2 assumes; moving a row here
	// without changing that function would make the decoders take fields from the wrong register.
	static const TAVSD_REG_FIELD_S regs[] = {
		{ DS_RX_CSR41r, TQ5_DS_RX_CSR41_ALLf },
		{ DS_RX_CSR1r, TQ5_DS_RX_CSR1_ALLf },
		{ DS_RX_CSR2r, TQ5_DS_RX_CSR2_ALLf },
		{ DS_RX_CSR3r, TQ5_DS_RX_CSR3_ALLf },
		{ DS_RX_CSR4r, TQ5_DS_RX_CSR4_ALLf },
		{ DS_RX_CSR5r, TQ5_DS_RX_CSR5_ALLf },
		{ DS_RX_CSR6r, TQ5_DS_RX_CSR6_ALLf },
		{ DS_RX_CSR7r, TQ5_DS_RX_CSR7_ALLf },
		{ DS_RX_CSR8r, TQ5_DS_RX_CSR8_ALLf },
		{ DS_RX_CSR9r, TQ5_DS_RX_CSR9_ALLf },
	};
	u32 ret = 0;
	u32 i;

	// The bound is the shared constant and not the size of the table above, so the two have to
	// change together.
	for (i = 0; i < TQ5_CTLE_DFE_REG_NUM; i++) {
		cfg->reg_value[i] = 0;
		ret |= tavsd_read_reg(chip_info, ds_id, regs[i].reg_id,
				      regs[i].field_id, &cfg->reg_value[i]);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

/* Word of the ten raw registers that holds a register: word 0 is DS_RX_CSR41, word k DS_RX_CSRk for
 * k from 1 to 9; TQ5_CTLE_DFE_REG_NUM for a register not among them. */
static u32 tavsd_ctle_raw_word_tq5r2(u32 reg_id)
{
	// Tested first because this register lies outside the run of consecutive ids handled below.
	if (reg_id == DS_RX_CSR41r) {
		return 0;
	}
	// Relies on the ids of DS_RX_CSR0 to DS_RX_CSR9 being consecutive: DS_RX_CSR5 gives word 5.
	// The strict comparison keeps DS_RX_CSR0 out, since its difference of 0 would name the word of
	// DS_RX_CSR41, and it also stops the unsigned subtraction from wrapping.
	if (reg_id > DS_RX_CSR0r &&
	    reg_id - DS_RX_CSR0r < TQ5_CTLE_DFE_REG_NUM) {
		return reg_id - DS_RX_CSR0r;
	}
	return TQ5_CTLE_DFE_REG_NUM;
}

/* The CTLE members held in the ten raw registers (all but CTLEPASSGN, which stays as it is). */
void tavsd_ctle_from_raw_tq5r2(CTX_S *chip_info,
			       const TAVIX_DS_CTLE_DFE_CFG_S *raw,
			       TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg)
{
	// The table gives each member's place as a byte index, so the structure is filled through a
	// byte pointer and each decoded member takes one byte.
	u8 *bytes = (u8 *)ctle_cfg;
	u32 word;
	u32 i;

	for (i = 0; i < TQ5_CTLE_MEMBER_NUM; i++) {
		word = tavsd_ctle_raw_word_tq5r2(g_tq5_ctle_members[i].reg_id);
		if (word < TQ5_CTLE_DFE_REG_NUM) {
			bytes[g_tq5_ctle_members[i].member] =
				(u8)tavsd_get_field(
					chip_info, raw->reg_value[word],
					g_tq5_ctle_members[i].field_id);
		}
	}
}

/* The eleven DFE taps, signed, from the ten raw registers. */
void tavsd_rx_tap_from_raw_tq5r2(CTX_S *chip_info,
				 const TAVIX_DS_CTLE_DFE_CFG_S *raw,
				 TAVIX_SERDES_RX_TAP_S *tap_cfg)
{
	u32 i;

	// The word is used as an index without a check. That holds because the taps sit in DS_RX_CSR5,
	// 6, 8 and 9; a tap in a register outside the ten would index past the array.
	for (i = 0; i < TQ5_DFE_TAP_NUM; i++) {
		tap_cfg->tap_value[i] = tavsd_signed_abs_value(
			chip_info,
			raw->reg_value[tavsd_ctle_raw_word_tq5r2(
				g_tq5_dfe_taps[i].reg_id)],
			g_tq5_dfe_taps[i].field_id);
	}
}

// Takes one snapshot of the raw registers and decodes the taps from it, so taps that share a
// register come from the same read. On a failed read tap_cfg is left untouched.
u32 tavsd_get_rx_tap_tq5r2(CTX_S *chip_info, u32 ds_id,
			   TAVIX_SERDES_RX_TAP_S *tap_cfg)
{
	TAVIX_DS_CTLE_DFE_CFG_S serdes_ctle_cfg = { { 0 } };
	u32 ret;

	ret = tavsd_get_ctle_data_cfg_tq5r2(chip_info, ds_id, &serdes_ctle_cfg);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_ctle_data_cfg_tq5r2(chip_info, ds_id, &serdes_ctle_cfg)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	tavsd_rx_tap_from_raw_tq5r2(chip_info, &serdes_ctle_cfg, tap_cfg);
	return 0;
}

// Uses plain writes, without the read-back that the CTLE and tap setters use. All four are
// attempted, and the ORed code is returned without a step.
u32 tavsd_set_cdr_cfg_tq5r2(CTX_S *chip_info, u32 ds_id,
			    const TAVIX_SERDES_CDR_S cdr_cfg)
{
	u32 ret;

	ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r, TQ5_CPHSOFSTf,
			      cdr_cfg.cphsofst);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r, TQ5_EPHSOFSTf,
			       cdr_cfg.ephsofst);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR11r, TQ5_CDRPHSGNf,
			       cdr_cfg.phsgn);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR10r, TQ5_CDR_MODEf,
			       cdr_cfg.freqgn_cdrmode);
	return ret;
}

u32 tavsd_get_cdr_cfg_tq5r2(CTX_S *chip_info, u32 ds_id,
			    TAVIX_SERDES_CDR_S *cdr_cfg)
{
	// The reads store 32-bit values while the results are narrowed to bytes, so they land here
	// first.
	u32 value[4] = { 0 };
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DS_RX_CSR12r, TQ5_CPHSOFSTf,
			     &value[0]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR12r, TQ5_EPHSOFSTf,
			      &value[1]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR11r, TQ5_CDRPHSGNf,
			      &value[2]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR10r, TQ5_CDR_MODEf,
			      &value[3]);
	// The members are stored even when a read failed, so the caller must check the code before
	// using them.
	cdr_cfg->cphsofst = (u8)value[0];
	cdr_cfg->ephsofst = (u8)value[1];
	cdr_cfg->phsgn = (u8)value[2];
	cdr_cfg->freqgn_cdrmode = (u8)value[3];
	return ret;
}

u32 tavsd_get_rx_impedance_tq5r2(CTX_S *chip_info, u32 ds_id,
				 TAVIX_SERDES_RX_IMPEDANCE_S *impd)
{
	u32 cal = 0;
	u32 dir = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DS_RX_CSR36r, TQ5_RXTERMCALf,
			     &cal);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR36r, TQ5_RXTERMCALDIRf,
			      &dir);
	// As with the CDR read, both bytes are stored whatever the result, and only a return of 0
	// makes them meaningful.
	impd->rxtermcal = (u8)cal;
	impd->rxtermcaldir = (u8)dir;
	return ret;
}

u32 tavsd_get_ds_spine_sel_tq5r2(CTX_S *chip_info, u32 ds_id,
				 u32 *spine_pll_sel)
{
	return tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, TQ5_CLKSPINESELf,
			      spine_pll_sel);
}

// tavsd_get_prbs_status_tq5r2 also calls this, to report loss of signal next to the error count.
u32 tavsd_get_alos_status_tq5r2(CTX_S *chip_info, u32 ds_id, u32 *alos_status)
{
	return tavsd_read_reg(chip_info, ds_id, DS_RXEXT_CSR15r,
			      TQ5_SIGDET_LOSf, alos_status);
}

u32 tavsd_get_ds_top_status_tq5r2(CTX_S *chip_info, u32 ds_id,
				  TAVIX_DS_TOP_FSM_E *status)
{
	// Read into a plain u32 and then cast, so the result does not depend on the size of the enum.
	// The status is stored even if the read fails.
	u32 value = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DSAPI_CSR11r,
			     TQ5_DS_TOP_FSM_APIf, &value);
	*status = (TAVIX_DS_TOP_FSM_E)value;
	return ret;
}
