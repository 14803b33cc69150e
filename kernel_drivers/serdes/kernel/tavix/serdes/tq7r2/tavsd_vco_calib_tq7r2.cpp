/* VCO calibration by the clock slice's own calibration machine, used when a running macro gets a
 * new PLL plan: converter and timer set-up, the start of the calibration, and the frequency search
 * with the lock detector that moves the VCO by at most two half steps toward a smaller error. */
#include "tavsd_tq7r2.h"

// Register and field of one PLL. The tables below hold PLL0 at index 0 and PLL1 at index 1, so one
// code path serves both PLLs; both rows of a table must name the same function.
typedef struct {
	u32 reg_id;
	u32 field_id;
} TQ7_PLL_FIELD_S;

/* Charge-pump calibration reset level by 3-bit DPM temperature code. */
static const u8 VtuneLookupTable[8] = { 3, 3, 4, 4, 5, 5, 6, 6 };

static const TQ7_PLL_FIELD_S g_itank_compvref[2] = {
	{ CS_DEBUG_CSR50r, TQ7_PLL0_ITANK_COMPVREFf },
	{ CS_DEBUG_CSR50r, TQ7_PLL1_ITANK_COMPVREFf }
};
static const TQ7_PLL_FIELD_S g_vco_bandsel[2] = {
	{ CS_CSR12r, TQ7_PLL0VCOBANDSELf },
	{ CS_CSR21r, TQ7_PLL1VCOBANDSELf }
};
// The whole-step frequency code. Calibration starts it at 28, and the later search moves it by at
// most 1.
static const TQ7_PLL_FIELD_S g_vco_freqcal[2] = {
	{ CS_CSR12r, TQ7_PLL0VCOFREQCALf },
	{ CS_CSR21r, TQ7_PLL1VCOFREQCALf }
};
static const TQ7_PLL_FIELD_S g_itank_calmode[2] = {
	{ CS_CSR15r, TQ7_PLL0ITANKCALMODEf },
	{ CS_CSR24r, TQ7_PLL1ITANKCALMODEf }
};
static const TQ7_PLL_FIELD_S g_freq_calmode[2] = {
	{ CS_CSR15r, TQ7_PLL0FREQCALMODEf },
	{ CS_CSR24r, TQ7_PLL1FREQCALMODEf }
};
// Written 0 while the search runs and 1 when it is over.
static const TQ7_PLL_FIELD_S g_cp_calrstb[2] = {
	{ CS_CSR9r, TQ7_PLL0CPCALRSTBf },
	{ CS_CSR18r, TQ7_PLL1CPCALRSTBf }
};
static const TQ7_PLL_FIELD_S g_cp_calrstlvl[2] = {
	{ CS_CSR9r, TQ7_PLL0CPCALRSTLVLf },
	{ CS_CSR18r, TQ7_PLL1CPCALRSTLVLf }
};
// Bit 1 works as an added half step in the frequency search, while bit 0 is carried through
// unchanged.
static const TQ7_PLL_FIELD_S g_vcodiv_spare[2] = {
	{ CS_CSR13r, TQ7_PLL0VCODIVSPAREf },
	{ CS_CSR22r, TQ7_PLL1VCODIVSPAREf }
};
// The low three bits receive the outcome of the search, a code from 0 to 4.
static const TQ7_PLL_FIELD_S g_pll_spare[2] = { { CS_CSR16r, TQ7_PLL0SPAREf },
						{ CS_CSR25r, TQ7_PLL1SPAREf } };
static const TQ7_PLL_FIELD_S g_vcoreg_filshort[2] = {
	{ CS_CSR12r, TQ7_PLL0VCOREGFILSHORTENf },
	{ CS_CSR21r, TQ7_PLL1VCOREGFILSHORTENf }
};
// Polled for 0 at the very end, as the proof that the PLL locks with the chosen setting.
static const TQ7_PLL_FIELD_S out_of_lock[2] = {
	{ CS_CSR2r, TQ7_PLL0OUTOFLOCKf },
	{ CS_CSR5r, TQ7_PLL1OUTOFLOCKf }
};

static u32 tavsd_pll_write_tq7(CTX_S *chip_info, const TQ7_PLL_FIELD_S *f,
			       u32 value)
{
	// Clock-slice registers exist once for the macro and not per lane, hence the fixed id 0.
	return tavsd_write_reg(chip_info, 0, f->reg_id, f->field_id, value);
}

static u32 tavsd_pll_read_tq7(CTX_S *chip_info, const TQ7_PLL_FIELD_S *f,
			      u32 *value)
{
	return tavsd_read_reg(chip_info, 0, f->reg_id, f->field_id, value);
}

// Works in units of 10 kHz. For a 156250 kHz reference without halving, m = 15625, k = 0 and c =
// 15625; both timers become 15625 / 20 + 1 = 782 and the converter predivider 15625 / 640 + 1 =
// 25. The + 1 keeps a divider from ever being 0.
u32 tavsd_cs_set_time_value_tq7(CTX_S *chip_info)
{
	const CHIP_MACRO_INFO_S *macro =
		&chip_info->chip_info->chip_macro_info[chip_info->macro_id];
	TAVIX_TOP_CORECLK_CFG_S cfg = {};
	u32 div2 = 0;
	u32 refclk;
	u32 m;
	u32 k;
	u32 c;
	u32 ret;

	ret = tavsd_get_top_coreclk_cfg_tq7(chip_info, &cfg);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_top_coreclk_cfg_tq7(chip_info, &top_coreclk_cfg)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	refclk = (cfg.lifeClk2DigSelPin == 1) ? cfg.refclk1_khz :
						cfg.refclk0_khz;
	ret = 0;
	// On these macros the reference may be halved on its way in. The select bit serves directly as
	// the shift count: 0 keeps the rate, 1 halves it.
	if (macro->ss_macro_flag != 0) {
		if (cfg.lifeClk2DigSelPin == 1) {
			ret |= tavsd_read_reg(chip_info, 0, CS_CSR34r,
					      TQ7_SSREFCLK1DIV2SELf, &div2);
		} else {
			ret |= tavsd_read_reg(chip_info, 0, CS_CSR34r,
					      TQ7_SSREFCLK0DIV2SELf, &div2);
		}
		m = (refclk >> div2) / 10;
	} else {
		m = refclk / 10;
	}
	// k is the shift that the digital clock divider applies. Below 200 MHz it is 0; a 312500 kHz
	// reference gives m = 31250, k = 1 and c = 15625, so the timers see the same rate as with
	// 156250 kHz.
	k = m / 20000;
	c = m >> k;
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR6r, TQ7_CORECLKSELf, 0);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR6r, TQ7_LIFECLK2DIGDIVf, k);
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR48r,
			       TQ7_MISC_CALIB_TIMER_DIV_VALUEf, 3);
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR48r,
			       TQ7_MISC_CALIB_TIMER_VALUEf, c / 20 + 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR18r,
			       TQ7_CS_TIMER_DIV_VALUEf, 3);
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR18r,
			       TQ7_CS_TIMER_VALUEf, c / 20 + 1);
	// Uses m and not c: the predivider is computed from the rate before the digital clock divider.
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR49r, TQ7_ADCCOMPCLKPREDIVf,
			       m / 640 + 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR49r, TQ7_CSADCCLKDIVf, 7);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR49r, TQ7_CSCOMPCLKDIVf, 5);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR52r, TQ7_SSADCCLKDIVf, 4);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR52r, TQ7_SSCOMPCLKDIVf, 5);
	// Tells the firmware the divided clock in units of 10 kHz, the same c the timers were computed
	// from, so both must be updated together.
	ret |= tavsd_write_reg(chip_info, 0, CSAPI_CSR10r,
			       TQ7_CORECLK_FREQM100_APIf, c);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

u32 tavsd_cs_calib_init_tq7(CTX_S *chip_info)
{
	u32 ret = 0;

	// Fine tuning must not move the VCO while it is being calibrated; tavsd_cs_calib_adjust_tq7
	// turns it on again.
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR58r, TQ7_DPMFINETUNEENf, 0);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR7r, TQ7_ADCPWRDBf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR26r, TQ7_ADCVCMCTRLf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR50r, TQ7_CSDECMFACTORf, 2);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR50r, TQ7_CSADCCONVMODEf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR52r, TQ7_CSDFAUTOTIMERVALUEf,
			       0);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR26r, TQ7_ADCABSMEASENf, 1);
	// From here the second converter gets the same settings as the first.
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR35r, TQ7_SSADCPWRDBf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR39r, TQ7_SSADCVCMCTRLf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR53r, TQ7_SSDECMFACTORf, 2);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR53r, TQ7_SSADCCONVMODEf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR52r, TQ7_SSDFAUTOTIMERVALUEf,
			       0);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR39r, TQ7_SSADCABSMEASENf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR2r, TQ7_PLL0LOLMODEf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR5r, TQ7_PLL1LOLMODEf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR27r, TQ7_COMPCALMUXCTRLf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	// A start bit still at 1 means an earlier calibration request is pending, and a new one must
	// not be set up on top of it.
	ret = tavsd_wait_reg_value(chip_info, 0, CS_CSR58r,
				   TQ7_CSTOPFSM_CAL_STARTf, 0, LOOP_CNT_1K,
				   TIMEOUT_10US);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, 0, CS_CSR58r, TQ7_CSTOPFSM_CAL_STARTf, 0, LOOP_CNT_1K, "
			"TIMEOUT_10US)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

static u32 tavsd_vco_hw_calib_init_set_vtun(CTX_S *chip_info, u32 pll_id,
					    u32 temperature)
{
	u32 ret = 0;

	// Both modes are 0 while the hardware calibrates; tavsd_vco_hw_calib_adjust switches them to 1
	// for its own search.
	ret |= tavsd_pll_write_tq7(chip_info, &g_itank_calmode[pll_id], 0);
	ret |= tavsd_pll_write_tq7(chip_info, &g_freq_calmode[pll_id], 0);
	ret |= tavsd_pll_write_tq7(chip_info, &g_vcodiv_spare[pll_id], 0);
	// The mask keeps the index inside the eight entries: code 5 selects level 5, code 6 selects
	// level 6.
	ret |= tavsd_pll_write_tq7(chip_info, &g_cp_calrstlvl[pll_id],
				   VtuneLookupTable[temperature & 7U]);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

static u32 tavsd_vco_hw_calib_init_set_target(CTX_S *chip_info, u32 pll_id)
{
	u32 ret = 0;

	ret |= tavsd_pll_write_tq7(chip_info, &g_itank_compvref[pll_id], 12);
	// Points the shared calibration machine at this PLL, so only one PLL can be calibrated at a
	// time.
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR28r, TQ7_LCVCOCALSELf,
			       pll_id);
	ret |= tavsd_pll_write_tq7(chip_info, &g_vco_bandsel[pll_id], 0);
	// The hardware starts from code 28, near the upper limit of 30 set by the caller.
	ret |= tavsd_pll_write_tq7(chip_info, &g_vco_freqcal[pll_id], 28);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

u32 tavsd_vco_hw_calib_init(CTX_S *chip_info, u32 pll_id)
{
	u32 temp1 = 0;
	u32 temp2 = 0;
	u32 changes = 0;
	u32 ret = 0;

	// Calibration mode, kept until the end of tavsd_vco_hw_calib_adjust, which writes it back to
	// 0.
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR28r, TQ7_CSCALMODEf, 3);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR26r, TQ7_DPMDETTASKSELf, 0);
	// Limits the result to codes 1 to 30, which leaves room on both sides for the later search: f0
	// - 1 cannot fall below 0.
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR7r,
			       TQ7_CS_CTRL_CODE_MAX_FREQCALf, 30);
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR7r,
			       TQ7_CS_CTRL_CODE_MIN_FREQCALf, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_read_reg(chip_info, 0, CS_CSR56r, TQ7_DPMTEMPERATUREf,
			     &temp1);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, 0, CS_CSR56r, TQ7_DPMTEMPERATUREf, &temp1)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	/* The code must read the same twice running before it is trusted. */
	for (;;) {
		ret = tavsd_read_reg(chip_info, 0, CS_CSR56r,
				     TQ7_DPMTEMPERATUREf, &temp2);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_read_reg(chip_info, 0, CS_CSR56r, TQ7_DPMTEMPERATUREf, &temp2)",
				ret);
			return SERDES_STEP(ret, 3);
		}
		if (temp2 == temp1) {
			break;
		}
		// Nine changes are tolerated and the tenth gives up with result 4. Readings 5, 6, 6 count
		// one change and go on with 6; the newer value becomes the reference each time.
		changes++;
		if (changes >= 10) {
			osal_printf(
				"\nchip%u macro_id%u DPMTEMPERATURE changes all the time!!! temp1 %x temp2 %x  ",
				chip_info->chip_id, chip_info->macro_id, temp1,
				temp2);
			return 4;
		}
		temp1 = temp2;
	}
	ret = tavsd_vco_hw_calib_init_set_vtun(chip_info, pll_id, temp2);
	ret |= tavsd_vco_hw_calib_init_set_target(chip_info, pll_id);
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR0r,
			       TQ7_CS_CALIB_ENABLEf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR28r, TQ7_TOPVCOFSMBYPASSf,
			       1);
	// One task bit per PLL: 0x800 for PLL0 and 0x1000 for PLL1.
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR58r,
			       TQ7_CSTOPFSM_CAL_TASK_SELf, 0x800U << pll_id);
	// Writing 0 before 1 produces a fresh start even if the bit had been left at 1.
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR58r, TQ7_CSTOPFSM_CAL_STARTf,
			       0);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR58r, TQ7_CSTOPFSM_CAL_STARTf,
			       1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 5);
	}
	return 0;
}

/* One lock-detector measurement. Failed register updates of the previous pass (*pending) end the
 * search here; a failed read of the result joins them for the finish. */
static u32 tavsd_lld_measure_tq7(CTX_S *chip_info, u32 *pending, u32 *sign,
				 u32 *err)
{
	// Bit 12 of the result is the sign and the low 12 bits are the size of the error: 0x1005 means
	// sign 1 with error 5, and 0x005 means sign 0 with the same error.
	u32 diff = 0;
	u32 ret = *pending;

	// Gives the VCO time to settle after the setting changed by the previous pass; measuring at
	// once would judge the old frequency.
	osal_us_delay(TIMEOUT_100US);
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR0r, TQ7_CS_LLD_STARTf,
			       0);
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR0r, TQ7_CS_LLD_STARTf,
			       1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		// Results 4 and 5 are shared by the passes, so the code alone does not tell which pass
		// failed.
		return SERDES_STEP(ret, 4);
	}
	ret = tavsd_wait_reg_value(chip_info, 0, CS_DEBUG_CSR31r,
				   TQ7_CS_LLD_DONEf, 1, LOOP_CNT_1K,
				   TIMEOUT_10US);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, 0, CS_DEBUG_CSR31r, TQ7_CS_LLD_DONEf, 1, LOOP_CNT_1K, "
			"TIMEOUT_10US)",
			ret);
		return SERDES_STEP(ret, 5);
	}
	*pending = tavsd_read_reg(chip_info, 0, CS_DEBUG_CSR31r,
				  TQ7_CS_LLD_DIFF_FREQf, &diff);
	*sign = (diff >> 12) & 1U;
	*err = diff & 0xFFFU;
	return 0;
}

// Compares the error at the calibrated point, one half step away and, if that was no worse, two
// half steps away, then keeps the best. With f0 = 20 and sign 1 it tries 20, 19.5 and 19; with
// sign 0 it tries 20, 20.5 and 21, where .5 stands for bit 1 of the divider spare field.
u32 tavsd_vco_hw_calib_adjust(CTX_S *chip_info, u32 pll_id)
{
	u32 sign = 0;
	u32 sign_n = 0;
	u32 e0 = 0;
	u32 e1 = 0;
	u32 e2 = 0;
	u32 f0 = 0;
	u32 f1 = 0;
	u32 v = 0;
	u32 code;
	u32 status;
	u32 ret;

	// pll_id indexes the two-entry tables, so it has to be refused before the first use.
	if (pll_id >= 2) {
		SERDES_PARA_ERR("(pll_id >= 2)");
		return 1;
	}
	// Single measurements for the duration of the search, so each start yields one result; set
	// back to 0 at the end.
	ret = tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR19r, TQ7_CS_LLD_ONCEf,
			      1);
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR20r,
			       TQ7_CS_LLD_REF_CNT_DVf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR21r,
			       TQ7_CS_LLD_FB_CNT_DVf, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// Both modes go to 1 and the charge pump reset is asserted, so that only the codes written
	// here move the frequency while it is measured.
	ret = tavsd_pll_write_tq7(chip_info, &g_itank_calmode[pll_id], 1);
	ret |= tavsd_pll_write_tq7(chip_info, &g_freq_calmode[pll_id], 1);
	ret |= tavsd_pll_write_tq7(chip_info, &g_cp_calrstb[pll_id], 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	/* Pass 0: the first sign decides the direction of the whole search. */
	ret = 0;
	status = tavsd_lld_measure_tq7(chip_info, &ret, &sign, &e0);
	if (status != 0) {
		return status;
	}
	ret |= tavsd_pll_read_tq7(chip_info, &g_vcodiv_spare[pll_id], &v);
	// Setting bit 1 adds half a step. This counts on the bit being 0 beforehand, which
	// tavsd_vco_hw_calib_init_set_vtun ensures by clearing the field.
	ret |= tavsd_pll_write_tq7(chip_info, &g_vcodiv_spare[pll_id], v | 2U);
	ret |= tavsd_pll_read_tq7(chip_info, &g_vco_freqcal[pll_id], &f0);
	// Going down, one whole step less plus the half step just added makes a net half step down: 20
	// becomes 19.5.
	if (sign == 1) {
		ret |= tavsd_pll_write_tq7(chip_info, &g_vco_freqcal[pll_id],
					   f0 - 1);
	}
	/* Pass 1. */
	status = tavsd_lld_measure_tq7(chip_info, &ret, &sign_n, &e1);
	if (status != 0) {
		return status;
	}
	// The first move made it worse, so bit 1 is cleared and f0 restored. An equal error counts as
	// no worse and lets the search go on.
	if (e1 > e0) {
		ret |= tavsd_pll_read_tq7(chip_info, &g_vcodiv_spare[pll_id],
					  &v);
		ret |= tavsd_pll_write_tq7(chip_info, &g_vcodiv_spare[pll_id],
					   v & 1U);
		ret |= tavsd_pll_write_tq7(chip_info, &g_vco_freqcal[pll_id],
					   f0);
		code = 2;
	} else {
		ret |= tavsd_pll_read_tq7(chip_info, &g_vcodiv_spare[pll_id],
					  &v);
		ret |= tavsd_pll_write_tq7(chip_info, &g_vcodiv_spare[pll_id],
					   v & 1U);
		ret |= tavsd_pll_read_tq7(chip_info, &g_vco_freqcal[pll_id],
					  &f1);
		// Completes the second half step. With bit 1 now clear, going up needs one whole step more
		// (20.5 to 21), while going down is already there (19.5 to 19).
		if (sign == 0) {
			ret |= tavsd_pll_write_tq7(
				chip_info, &g_vco_freqcal[pll_id], f1 + 1);
		}
		/* Pass 2. */
		status = tavsd_lld_measure_tq7(chip_info, &ret, &sign_n, &e2);
		if (status != 0) {
			return status;
		}
		// The second move made it worse, so the setting of pass 1 returns: bit 1 set again and the
		// whole-step code f1.
		if (e2 > e1) {
			ret |= tavsd_pll_read_tq7(chip_info,
						  &g_vcodiv_spare[pll_id], &v);
			ret |= tavsd_pll_write_tq7(
				chip_info, &g_vcodiv_spare[pll_id], v | 2U);
			ret |= tavsd_pll_write_tq7(chip_info,
						   &g_vco_freqcal[pll_id], f1);
			// The code minus 2 is the net move in half steps: 1 is one down, 3 is one up, 2 is
			// unchanged, and 0 and 4 are two down and two up.
			code = (sign == 1) ? 1U : 3U;
		} else {
			code = (sign == 1) ? 0U : 4U;
		}
	}
	ret |= tavsd_pll_write_tq7(chip_info, &g_cp_calrstb[pll_id], 1);
	ret |= tavsd_pll_read_tq7(chip_info, &g_pll_spare[pll_id], &v);
	// Replaces bits 0 to 2 with the outcome and keeps bits 3 to 15.
	ret |= tavsd_pll_write_tq7(chip_info, &g_pll_spare[pll_id],
				   (v & 0xFFF8U) | code);
	ret |= tavsd_pll_write_tq7(chip_info, &g_vcoreg_filshort[pll_id], 0);
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR19r, TQ7_CS_LLD_ONCEf,
			       0);
	// Restarts the lock detector, this time with the single-measurement mode switched off.
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR0r, TQ7_CS_LLD_STARTf,
			       0);
	ret |= tavsd_write_reg(chip_info, 0, CS_DEBUG_CSR0r, TQ7_CS_LLD_STARTf,
			       1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR28r, TQ7_CSCALMODEf, 0);
	// Also catches a failed result read or register update of the last pass, which no later
	// measurement would report.
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 6);
	}
	ret = tavsd_wait_reg_value(chip_info, 0, out_of_lock[pll_id].reg_id,
				   out_of_lock[pll_id].field_id, 0, LOOP_CNT_1K,
				   TIMEOUT_10US);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, 0, out_of_lock[pll_id].reg_id, out_of_lock[pll_id].field_id, "
			"0, LOOP_CNT_1K, TIMEOUT_10US)",
			ret);
		return SERDES_STEP(ret, 7);
	}
	return 0;
}

u32 tavsd_cs_calib_adjust_tq7(CTX_S *chip_info)
{
	u32 ret = 0;

	// Reverses the two DPM settings changed for the calibration: fine tuning was set to 0 by
	// tavsd_cs_calib_init_tq7 and the task selection by tavsd_vco_hw_calib_init.
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR58r, TQ7_DPMFINETUNEENf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR26r, TQ7_DPMDETTASKSELf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR58r,
			       TQ7_CSTOPFSM_CAL_TASK_SELf, 0);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR58r, TQ7_CSTOPFSM_CAL_STARTf,
			       1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

static u32 tavsd_vco_hw_calib_exec(CTX_S *chip_info)
{
	u32 ret;

	// Only waits; the calibration itself was started by tavsd_vco_hw_calib_init. The polling
	// interval is 1 ms here, against 10 us for the other waits, because a whole calibration run
	// has to fit.
	ret = tavsd_wait_reg_value(chip_info, 0, CS_CSR59r,
				   TQ7_CSTOPFSM_CAL_DONEf, 1, LOOP_CNT_1K,
				   TIMEOUT_1MS);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, 0, CS_CSR59r, TQ7_CSTOPFSM_CAL_DONEf, 1, LOOP_CNT_1K, "
			"TIMEOUT_1MS)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

// The order is fixed: the search needs the finished hardware result as its starting point, and
// fine tuning may only return once the search has settled on a frequency. A failure in one step
// ends the sequence, and results carry step 1, 2 or 3.
u32 tavsd_vco_calib_chk_tq7(CTX_S *chip_info, u32 pll_id)
{
	u32 ret;

	ret = tavsd_vco_hw_calib_exec(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_vco_hw_calib_exec(chip_info)", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_vco_hw_calib_adjust(chip_info, pll_id);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_vco_hw_calib_adjust(chip_info, pll_id)",
			       ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_cs_calib_adjust_tq7(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_cs_calib_adjust_tq7(chip_info)", ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}
