/* Clock-slice half of a 16G-class bring-up: the PLL divider words, spread-spectrum or plain loop
 * settings and ADC clocks before the firmware calibrates (step 0), and the check of its answer with
 * the clocks after calibration (step 1). A first bring-up configures an unused PLL with the other
 * PLL's record so that both calibrate together. */
#include "tavsd_tq5r2.h"

// Configures the PLLs of a macro, starts their calibration and, in a second call, checks the
// result and switches the clocks over. The first call saves the reference clock choice, writes the
// divider words and loop settings per PLL and hands a PLL bit map to the calibration start. The
// second call saves the plan ids, waits for the firmware, holds the MCU again and withdraws the
// calibration requests. Both read the same init record: a rate type of 0 marks an unused PLL, and
// macro_initialized_flag 0 marks a first bring-up. Both return at once when macro_cs_init_flag is
// 0.
#define TQ5_USE_MODE_PCIE_SSC 9U
#define TQ5_USE_MODE_SATA_SSC 10U
#define TQ5_USE_MODE_SAS_SSC 12U
// The three modes above have this bit set: 9, 10 and 12 are 8 plus 1, 2 and 4.
#define TQ5_SSC_BIT 3U

static const CHIP_MACRO_INFO_S *tavsd_cs_macro_tq5r2(CTX_S *chip_info)
{
	return &chip_info->chip_info->chip_macro_info[chip_info->macro_id];
}

// Tests bits, not equality, so a mode that carries extra bits still finds its factor. PCIe is
// tested first and wins if several bits are set; modes with none of these bits get 100. The lane
// ADC divider below is scaled by the result.
u32 tavsd_adc_prediv_factor_tq5r2(u32 use_mode)
{
	if ((use_mode & TAVIX_USE_MODE_PCIE) != 0) {
		return 500;
	}
	if ((use_mode & (TAVIX_USE_MODE_SATA | TAVIX_USE_MODE_SAS)) != 0) {
		return 375;
	}
	return 100;
}

// These counts size the arrays and also drive the writes. An initialiser with fewer rows would
// leave zeroed entries that are still written, so change both together.
#define TQ5_SSC_BEFORE_NUM 3U
#define TQ5_SSC_AFTER_NUM 5U

/* The spread-spectrum depth of a use mode; a PLL's last row serves every other mode. */
typedef struct {
	// Left at 0 in the last row, which the search never compares.
	u32 use_mode;
	u32 freq;
	u32 att;
	u32 camp;
} TQ5_SSC_PPM_S;

// The row without a use mode must stay last, because the loop setup takes the last row as its
// default.
static const TQ5_SSC_PPM_S g_tq5_pll0_ppm[] = {
	{ .use_mode = TQ5_USE_MODE_PCIE_SSC, .freq = 50, .att = 1, .camp = 31 },
	{ .freq = 47, .att = 2, .camp = 33 },
};

// SAS and SATA have their own depth here, while on PLL0 they fall to the default row.
static const TQ5_SSC_PPM_S g_tq5_pll1_ppm[] = {
	{ .use_mode = TQ5_USE_MODE_SAS_SSC, .freq = 53, .att = 3, .camp = 29 },
	{ .use_mode = TQ5_USE_MODE_SATA_SSC, .freq = 42, .att = 1, .camp = 38 },
	{ .freq = 16, .att = 2, .camp = 101 },
};

/* A PLL's spread-spectrum setup: its loop settings before and after the depth. */
typedef struct {
	TAVSD_FIELD_VALUE_S before[TQ5_SSC_BEFORE_NUM];
	// Needs at least one row, since the default is read at index ppm_num - 1.
	const TQ5_SSC_PPM_S *ppm;
	u32 ppm_num;
	TAVSD_FIELD_VALUE_S after[TQ5_SSC_AFTER_NUM];
} TQ5_PLL_SSC_S;

/* By PLL id; the two PLLs' rows differ in registers and order, so each keeps its own. */
static const TQ5_PLL_SSC_S g_tq5_pll_ssc[] = {
	{
		.before = { { CS_DEBUG_CSR60r, TQ5_PLL0_SSC_PWRDBf, 1 },
			    { CS_DEBUG_CSR58r, TQ5_PLL0_SSC_CLKSELf, 0 },
			    { CS_CSR11r, TQ5_PLL0DLFCINTSELf, 21 } },
		.ppm = g_tq5_pll0_ppm,
		.ppm_num = TAVSD_SET_NUM(g_tq5_pll0_ppm),
		.after = { { CS_DEBUG_CSR58r, TQ5_PLL0_CP_I_PROPCHP_TUNEf, 0 },
			   { CS_CSR10r, TQ5_PLL0CPPROPCRNTSELf, 0 },
			   { CS_DEBUG_CSR58r, TQ5_PLL0_CP_I_INTCHP_TUNEf, 1 },
			   { CS_CSR10r, TQ5_PLL0CPINTCRNTSELf, 0 },
			   { CS_DEBUG_CSR57r, TQ5_PLL0_SSC_BYPASSBf, 1 } },
	},
	{
		.before = { { CS_DEBUG_CSR63r, TQ5_PLL1_SSC_PWRDBf, 1 },
			    { CS_DEBUG_CSR62r, TQ5_PLL1_SSC_CLKSELf, 0 },
			    { CS_CSR20r, TQ5_PLL1DLFCINTSELf, 21 } },
		.ppm = g_tq5_pll1_ppm,
		.ppm_num = TAVSD_SET_NUM(g_tq5_pll1_ppm),
		.after = { { CS_DEBUG_CSR62r, TQ5_PLL1_CP_I_PROPCHP_TUNEf, 0 },
			   { CS_CSR19r, TQ5_PLL1CPINTCRNTSELf, 0 },
			   { CS_DEBUG_CSR62r, TQ5_PLL1_CP_I_INTCHP_TUNEf, 1 },
			   { CS_CSR19r, TQ5_PLL1CPPROPCRNTSELf, 0 },
			   { CS_DEBUG_CSR61r, TQ5_PLL1_SSC_BYPASSBf, 1 } },
	},
};

/* The PLL's loop: with spread spectrum its setup for the use mode, else the plain settings given. */
static u32 tavsd_cs_loop_cfg_tq5r2(CTX_S *chip_info, u32 pll_id, u32 use_mode,
				   u32 ssc_en, const TAVSD_FIELD_VALUE_S *plain,
				   u32 plain_num)
{
	// Indexed without a check, so pll_id must be 0 or 1.
	const TQ5_PLL_SSC_S *ssc = &g_tq5_pll_ssc[pll_id];
	const TQ5_SSC_PPM_S *ppm = &ssc->ppm[ssc->ppm_num - 1];
	u32 ret = 0;
	u32 i;

	// The plain set also turns spread spectrum off, so a PLL that used it before is brought back
	// to the plain loop.
	if (ssc_en == 0) {
		return tavsd_ensure_field_set(chip_info, TAVIX_MCU_ID, plain,
					      plain_num);
	}
	// Stops before the last row, which is already chosen. For PLL0 in mode 12 just the row for
	// mode 9 is compared, nothing matches, and 47, 2 and 33 are used.
	for (i = 0; i + 1 < ssc->ppm_num; i++) {
		if (ssc->ppm[i].use_mode == use_mode) {
			ppm = &ssc->ppm[i];
			break;
		}
	}
	// The order matters: the spread-spectrum block is powered and its clock selected, then the
	// depth is set, and the bypass field is written at the very end of the last set. A failure
	// does not skip the later writes; it shows in the ORed result.
	ret |= tavsd_ensure_field_set(chip_info, TAVIX_MCU_ID, ssc->before,
				      TQ5_SSC_BEFORE_NUM);
	ret |= tavsd_set_ssc_ppm_tq5r2(chip_info, pll_id, ppm->freq, ppm->att,
				       ppm->camp, 0);
	ret |= tavsd_ensure_field_set(chip_info, TAVIX_MCU_ID, ssc->after,
				      TQ5_SSC_AFTER_NUM);
	return ret;
}

static u32 tavsd_cs_cfg_before_calib_pll0_tq5r2(CTX_S *chip_info,
						const TAVIX_CS_USE_S *cs_info,
						u32 ssc_en)
{
	u32 csr0 = cs_info->cs_div_csr0;
	// An exact match, unlike the bit test for the ADC factor; it influences just the plain
	// settings.
	u32 pcie = (cs_info->use_mode == TAVIX_USE_MODE_PCIE) ? 1 : 0;
	u32 ret = 0;
	// PCIe takes 3 and 10 where other modes take 20 and 15. The set is built in any case but
	// written just when ssc_en is 0.
	const TAVSD_FIELD_VALUE_S plain[] = {
		{ CS_DEBUG_CSR58r, TQ5_PLL0_SSC_CLKSELf, 1 },
		{ CS_DEBUG_CSR57r, TQ5_PLL0_SSC_BYPASSBf, 0 },
		{ CS_CSR11r, TQ5_PLL0DLFCINTSELf, (pcie != 0) ? 3U : 20U },
		{ CS_DEBUG_CSR58r, TQ5_PLL0_CP_I_PROPCHP_TUNEf, 0 },
		{ CS_DEBUG_CSR58r, TQ5_PLL0_CP_I_INTCHP_TUNEf, 0 },
		{ CS_CSR10r, TQ5_PLL0CPPROPCRNTSELf, (pcie != 0) ? 10U : 15U },
		{ CS_CSR10r, TQ5_PLL0CPINTCRNTSELf, 1 },
		{ CS_DEBUG_CSR60r, TQ5_PLL0_SSC_PWRDBf, 0 },
	};

	(void)tavsd_set_field(chip_info, &csr0, TQ5_PLL0REFCLKSELf,
			      cs_info->ref_clock_sel);
	// The whole word is written at once, so the reference clock selection is merged into the local
	// copy first and the caller's record stays unchanged.
	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR0r,
				      TQ5_CS_CSR0_ALLf, csr0);
	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR1r,
				      TQ5_CS_CSR1_ALLf, cs_info->cs_div_csr1);
	ret |= tavsd_cs_loop_cfg_tq5r2(chip_info, 0, cs_info->use_mode, ssc_en,
				       plain, TAVSD_SET_NUM(plain));
	return ret;
}

/* The plan's divider words are in PLL0 layout; PLL1 keeps its reference divider in its first word. */
static u32 tavsd_cs_cfg_before_calib_pll1_tq5r2(CTX_S *chip_info,
						const TAVIX_CS_USE_S *cs_info,
						u32 ssc_en)
{
	u32 csr3 = cs_info->cs_div_csr0;
	u32 csr4 = cs_info->cs_div_csr1;
	u32 pcie = (cs_info->use_mode == TAVIX_USE_MODE_PCIE) ? 1 : 0;
	// Must be read before the field is cleared in csr4 below, or the divider would be lost.
	u32 refdiv = tavsd_get_field(chip_info, csr4, TQ5_PLL0REFCLKDIVf);
	u32 ret = 0;
	// PLL1 differs from PLL0 under PCIe: 13 instead of 3 for the integral setting, and 15 in both
	// cases for the proportional current.
	const TAVSD_FIELD_VALUE_S plain[] = {
		{ CS_DEBUG_CSR62r, TQ5_PLL1_SSC_CLKSELf, 1 },
		{ CS_DEBUG_CSR61r, TQ5_PLL1_SSC_BYPASSBf, 0 },
		{ CS_CSR20r, TQ5_PLL1DLFCINTSELf, (pcie != 0) ? 13U : 20U },
		{ CS_DEBUG_CSR62r, TQ5_PLL1_CP_I_PROPCHP_TUNEf, 0 },
		{ CS_DEBUG_CSR62r, TQ5_PLL1_CP_I_INTCHP_TUNEf, 0 },
		{ CS_CSR19r, TQ5_PLL1CPPROPCRNTSELf, 15 },
		{ CS_CSR19r, TQ5_PLL1CPINTCRNTSELf, 1 },
		{ CS_DEBUG_CSR63r, TQ5_PLL1_SSC_PWRDBf, 0 },
	};

	(void)tavsd_set_field(chip_info, &csr3, TQ5_PLL1REFCLKSELf,
			      cs_info->ref_clock_sel);
	(void)tavsd_set_field(chip_info, &csr4, TQ5_PLL0REFCLKDIVf, 0);
	(void)tavsd_set_field(chip_info, &csr3, TQ5_PLL1REFCLKDIVf, refdiv);
	// By now the divider has moved to where the clock report looks for it: selector 2, seen as
	// 0x40 in the second word of PLL0, counts as 0x4000 in the first word of PLL1.
	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR3r,
				      TQ5_CS_CSR3_ALLf, csr3);
	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR4r,
				      TQ5_CS_CSR4_ALLf, csr4);
	ret |= tavsd_cs_loop_cfg_tq5r2(chip_info, 1, cs_info->use_mode, ssc_en,
				       plain, TAVSD_SET_NUM(plain));
	return ret;
}

// Sets up the shared reference clock fields, powers the PLL, writes its words and then sets the
// lane ADC dividers. Power-up and PLL errors return at once; errors of the shared and lane writes
// are collected and reported as step 4.
u32 tavsd_cs_cfg_before_calib_tq5r2(CTX_S *chip_info, u32 pll_id,
				    const TAVIX_CS_USE_S *cs_info)
{
	const CHIP_MACRO_INFO_S *macro = tavsd_cs_macro_tq5r2(chip_info);
	u32 factor = tavsd_adc_prediv_factor_tq5r2(cs_info->use_mode);
	u32 ssc_en = (cs_info->use_mode >> TQ5_SSC_BIT) & 1U;
	u32 ret = 0;
	u32 r;
	u32 ds_id;

	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR34r,
				      TQ5_SSREFCLK0DIV2SELf, 0);
	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR34r,
				      TQ5_SSREFCLK1DIV2SELf, 0);
	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR34r,
				      TQ5_SSREFCLK0CMLDIVPWRDBf, 0);
	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR34r,
				      TQ5_SSREFCLK1CMLDIVPWRDBf, 0);
	// Integer division plus one: 156250 kHz gives 1562500 / 64000 = 24, so 25 is written. The
	// register serves both PLLs, so when both are configured PLL1's reference clock decides, being
	// written last.
	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR49r,
				      TQ5_ADCCOMPCLKPREDIVf,
				      cs_info->refclk_khz * 10 / 64000 + 1);
	r = tavsd_set_pll_power_up_tq5r2(chip_info, pll_id);
	if (r != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_pll_power_up_tq5r2(chip_info, pll_id)", r);
		return SERDES_STEP(r, 1);
	}
	if (pll_id == 0) {
		r = tavsd_cs_cfg_before_calib_pll0_tq5r2(chip_info, cs_info,
							 ssc_en);
		if (r != 0) {
			SERDES_CHK_ERR(
				"tavsd_cs_cfg_before_calib_pll0_tq5r2(chip_info, cs_info, ssc_en)",
				r);
			return SERDES_STEP(r, 2);
		}
	} else {
		r = tavsd_cs_cfg_before_calib_pll1_tq5r2(chip_info, cs_info,
							 ssc_en);
		if (r != 0) {
			SERDES_CHK_ERR(
				"tavsd_cs_cfg_before_calib_pll1_tq5r2(chip_info, cs_info, ssc_en)",
				r);
			return SERDES_STEP(r, 3);
		}
	}
	// A 312500 kHz reference sets the divider and 156250 kHz does not. The setting holds for
	// calibration; the clock setup afterwards writes 0.
	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR6r,
				      TQ5_LIFECLK2DIGDIVf,
				      (cs_info->refclk_khz > 200000) ? 1U : 0U);
	for (ds_id = 0; ds_id < macro->ds_num; ds_id++) {
		// For a factor of 100 and 156250 kHz this is 78125000 / 3200000 = 24, plus 1, so 25. The
		// product is formed in 32 bits before the division.
		ret |= tavsd_reg_write_ensure(
			chip_info, ds_id, DSCLK_CSR19r, TQ5_DSADCCOMPCLKPREDIVf,
			factor * cs_info->refclk_khz * 5 / 3200000 + 1);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

/* Saves what a later lane re-init needs of the PLL, then configures it with the given record. */
static u32 tavsd_cs_save_and_cfg_tq5r2(CTX_S *chip_info, u32 pll_id,
				       const TAVIX_CS_USE_S *cs_info,
				       u32 first_step)
{
	u32 ret;

	ret = tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_REFCLK_SEL,
				    pll_id, cs_info->ref_clock_sel);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_REFCLK_SEL, pll_id, ref_clock_sel)",
			ret);
		return SERDES_STEP(ret, first_step);
	}
	// Stored under the reference clock selection, not the PLL id, so two PLLs on the same
	// reference share one entry.
	ret = tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_REFCLK_KHZ,
				    cs_info->ref_clock_sel,
				    cs_info->refclk_khz);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_REFCLK_KHZ, ref_clock_sel, refclk_khz)",
			ret);
		return SERDES_STEP(ret, first_step + 1);
	}
	ret = tavsd_cs_cfg_before_calib_tq5r2(chip_info, pll_id, cs_info);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_cs_cfg_before_calib_tq5r2(chip_info, pll_id, cs_info)",
			ret);
		return SERDES_STEP(ret, first_step + 2);
	}
	return 0;
}

// Runs before the firmware calibrates and returns without waiting for it;
// tavsd_macro_chk_cs_calib_tq5r2 must follow to collect the answer.
u32 tavsd_macro_cfg_before_cs_calib_tq5r2(CTX_S *chip_info,
					  TAVIX_MACRO_INIT_S *macro_init_info)
{
	const CHIP_MACRO_INFO_S *macro = tavsd_cs_macro_tq5r2(chip_info);
	u32 band_gap_en = 0;
	u32 pll_bit_map = 0;
	u32 pll_id;
	u32 ret;

	if (macro_init_info == NULL) {
		SERDES_PARA_ERR("macro_init_info == NULL");
		return 1;
	}
	if (macro_init_info->macro_cs_init_flag == 0) {
		return 0;
	}
	osal_printf("cfg_before_cs_calib_tq5\n");
	ret = tavsd_set_pll0_bleed_ctrl_tq5r2(chip_info, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_set_pll0_bleed_ctrl_tq5r2(chip_info, 1)",
			       ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_set_pll1_bleed_ctrl_tq5r2(chip_info, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_set_pll1_bleed_ctrl_tq5r2(chip_info, 1)",
			       ret);
		return SERDES_STEP(ret, 3);
	}
	// A macro that is already initialised skips lane power-up and the firmware load, and its band
	// gap is left out of the calibration.
	if (macro_init_info->macro_initialized_flag == 0) {
		ret = tavsd_macro_ds_powerup_tq5r2(chip_info);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_macro_ds_powerup_tq5r2(chip_info)", ret);
			return SERDES_STEP(ret, 2);
		}
		ret = tavsd_load_firmware_tq5r2(chip_info, 1);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_load_firmware_tq5r2(chip_info, 1)", ret);
			return SERDES_STEP(ret, 3);
		}
		band_gap_en = (macro->ss_macro_flag != 0) ? 1 : 0;
	}
	// Without a clock slice there is nothing to calibrate, but lane power-up and the firmware load
	// above have still taken place on a first bring-up.
	if (macro->cs_num == 0) {
		return 0;
	}
	for (pll_id = 0; pll_id < 2; pll_id++) {
		const TAVIX_CS_USE_S *cs = &macro_init_info->cs_info[pll_id];

		osal_printf(
			"serdes_rate_type = %u ,macro_serdes_use_info->cs_info[%u].cs_init_type %u\n",
			cs->serdes_rate_type, pll_id, (u32)cs->cs_init_type);
		// A used PLL is configured from its own record, whether or not the macro was initialised
		// before.
		if (cs->serdes_rate_type != 0) {
			pll_bit_map |= 1U << pll_id;
			ret = tavsd_cs_save_and_cfg_tq5r2(chip_info, pll_id, cs,
							  7);
		} else if (macro_init_info->macro_initialized_flag == 0) {
			// With PLL1 unused, 1 - 1 = 0 selects PLL0's record, and the bit map becomes 3.
			pll_bit_map |= 1U << pll_id;
			ret = tavsd_cs_save_and_cfg_tq5r2(
				chip_info, pll_id,
				&macro_init_info->cs_info[1 - pll_id], 4);
		} else {
			// An unused PLL of a running macro is not touched and gets no bit, so a re-init for
			// one PLL leaves the other alone.
			ret = 0;
		}
		if (ret != 0) {
			return ret;
		}
	}
	// Reached when a re-init names no used PLL; the MCU is then not reset.
	if (pll_bit_map == 0) {
		return 0;
	}
	ret = tavsd_cs_calib_start_tq5r2(chip_info, band_gap_en, pll_bit_map);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_cs_calib_start_tq5r2(chip_info, band_gap_en, pll_bit_map)",
			ret);
		return SERDES_STEP(ret, 10);
	}
	return 0;
}

// Sets the word, life and core clock selections for running after calibration. The values are
// fixed and do not depend on the PLL or its mode.
u32 tavsd_cs_cfg_after_calib_tq5r2(CTX_S *chip_info)
{
	static const TAVSD_FIELD_VALUE_S clocks[] = {
		{ CS_CSR6r, TQ5_WORDCLKSELf, 1 },
		{ CS_CSR6r, TQ5_WORDCLK40BSELf, 0 },
		{ CS_CSR6r, TQ5_WORDCLK32BSELf, 1 },
		{ CS_CSR6r, TQ5_WORDCLK2DIGDIVf, 1 },
		{ CS_CSR6r, TQ5_LIFECLK2DIGDIVf, 0 },
		{ CS_CSR6r, TQ5_CORECLKSELf, 1 },
		{ CS_DEBUG_CSR55r, TQ5_PLL0_SSC_FREEZE_MODEf, 1 },
		{ CS_DEBUG_CSR55r, TQ5_PLL1_SSC_FREEZE_MODEf, 1 },
	};
	u32 match_flag = 0;
	u32 ret;

	// The match flag is needed for the call but not evaluated here; an error is carried into the
	// check after the register writes.
	ret = tavsd_set_top_set_uint32(chip_info,
				       TAVIX_TOP_SET_CORE_CLK_SELEXT_PIN, 0,
				       &match_flag, 0);
	ret |= tavsd_ensure_field_set(chip_info, TAVIX_MCU_ID, clocks,
				      TAVSD_SET_NUM(clocks));
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

u32 tavsd_macro_chk_cs_calib_tq5r2(CTX_S *chip_info,
				   TAVIX_MACRO_INIT_S *macro_init_info)
{
	const CHIP_MACRO_INFO_S *macro;
	u32 pll_bit_map = 0;
	u32 pll_id;
	u32 ds_id;
	u32 ret;

	if (macro_init_info == NULL) {
		SERDES_PARA_ERR("macro_init_info == NULL");
		return 1;
	}
	if (macro_init_info->macro_cs_init_flag == 0) {
		return 0;
	}
	macro = tavsd_cs_macro_tq5r2(chip_info);
	osal_printf("cs_calib_tq5\n");
	// Just PLLs with a rate of their own enter the bit map, so a PLL calibrated with a borrowed
	// record is not checked for lock.
	for (pll_id = 0; pll_id < macro->cs_num && pll_id < 2; pll_id++) {
		u32 rate = macro_init_info->cs_info[pll_id].serdes_rate_type;

		if (rate == 0) {
			continue;
		}
		pll_bit_map |= 1U << pll_id;
		// Saved before the check on purpose: the check clears the id of a PLL that failed, and
		// saving afterwards would undo that.
		ret = tavsd_set_save_uint32(chip_info,
					    TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID,
					    pll_id, rate);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, pll_id, rate)",
				ret);
			return SERDES_STEP(ret, 2);
		}
	}
	ret = tavsd_cs_api_chk_tq5r2(chip_info, pll_bit_map);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_cs_api_chk_tq5r2(chip_info, pll_bit_map)",
			       ret);
		return SERDES_STEP(ret, 3);
	}
	// On a first bring-up PLL1 was powered and calibrated with PLL0's record even if unused, so it
	// is switched off now. A re-init skips this, as it did not touch the unused PLL.
	if (macro_init_info->macro_initialized_flag == 0 &&
	    macro_init_info->cs_info[1].serdes_rate_type == 0) {
		ret = tavsd_set_pll_power_down_tq5r2(chip_info, 1);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_set_pll_power_down_tq5r2(chip_info, 1)",
				ret);
			return SERDES_STEP(ret, 4);
		}
	}
	// The MCU is held before the request bits are cleared, so the firmware is not running while
	// its inputs change.
	ret = tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_RESET)",
			ret);
		return SERDES_STEP(ret, 5);
	}
	ret = tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CSAPI_CSR0r,
				     TQ5_CS_CALIB_EN_APIf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CSAPI_CSR0r, TQ5_CS_CALIB_EN_APIf, 0)",
			ret);
		return SERDES_STEP(ret, 6);
	}
	// Stops at the first lane that fails, unlike the calibration start, which goes through the
	// lanes and collects errors.
	for (ds_id = 0; ds_id < macro->ds_num; ds_id++) {
		ret = tavsd_reg_write_ensure(chip_info, ds_id, DSAPI_CSR1r,
					     TQ5_DS_CLK_CALIB_EN_APIf, 0);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_reg_write_ensure(chip_info, ds_id, DSAPI_CSR1r, TQ5_DS_CLK_CALIB_EN_APIf, 0)",
				ret);
			return SERDES_STEP(ret, 7);
		}
	}
	// Comes last, once the locks are confirmed and the calibration requests withdrawn.
	ret = tavsd_cs_cfg_after_calib_tq5r2(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_cs_cfg_after_calib_tq5r2(chip_info)",
			       ret);
		return SERDES_STEP(ret, 8);
	}
	return 0;
}
