/* Core clock of a 30G-class clock slice: the SoC pins and reference clocks gathered for the
 * firmware, and the rate-up from the reference clock to a PLL word clock before the adaptation
 * image runs. */
#include "tavsd_tq7r2.h"

// Gathers the clock inputs of one macro and then raises its core clock. The first function fills
// the caller's configuration from saved reference frequencies and top-level pin settings and
// mirrors the pins into the CSAPI registers. The rate-up takes that filled structure, so it must
// run second. It also needs the plan ids saved per PLL by the clock-slice check, because the word
// clock candidates come from those plans. Frequencies compared with each other are kept in 10 kHz
// units.
u32 tavsd_get_top_coreclk_cfg_tq7(CTX_S *chip_info,
				  TAVIX_TOP_CORECLK_CFG_S *cfg)
{
	u32 match_flag = 0;
	u32 ret = 0;

	ret |= tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0,
				     &cfg->refclk0_khz);
	ret |= tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_REFCLK_KHZ, 1,
				     &cfg->refclk1_khz);
	ret |= tavsd_get_top_set_uint32(chip_info,
					TAVIX_TOP_SET_CORE_CLK_SELEXT_PIN, 0,
					&match_flag, &cfg->coreClkSelextPin);
	ret |= tavsd_get_top_set_uint32(chip_info,
					TAVIX_TOP_SET_CORE_CLK_SEL_PIN, 0,
					&match_flag, &cfg->coreClkSelPin);
	ret |= tavsd_get_top_set_uint32(chip_info,
					TAVIX_TOP_SET_LIFECLK2DIG_SEL_PIN, 0,
					&match_flag, &cfg->lifeClk2DigSelPin);
	// Register selection is enabled unless the external-select pin is 1, in which case the pin
	// decides.
	cfg->coreClkSelEn = (cfg->coreClkSelextPin != 1) ? 1 : 0;
	// The reference that feeds the life clock must have a known frequency. This test comes before
	// the first register write, so a rejected configuration changes nothing in hardware.
	if ((cfg->lifeClk2DigSelPin == 0 && cfg->refclk0_khz == 0) ||
	    (cfg->lifeClk2DigSelPin == 1 && cfg->refclk1_khz == 0)) {
		osal_printf(
			"lifeClk2DigSelPin=%u,refclk0_khz=%u,lifeClk2DigSelPin=%u,refclk1_khz=%u\n",
			cfg->lifeClk2DigSelPin, cfg->refclk0_khz,
			cfg->lifeClk2DigSelPin, cfg->refclk1_khz);
		return 1;
	}
	ret |= tavsd_write_reg(chip_info, 0, CSAPI_CSR0r,
			       TQ7_CORE_CLK_SELEXT_PIN_APIf,
			       cfg->coreClkSelextPin);
	ret |= tavsd_write_reg(chip_info, 0, CSAPI_CSR0r,
			       TQ7_CORE_CLK_SEL_PIN_APIf, cfg->coreClkSelPin);
	ret |= tavsd_write_reg(chip_info, 0, CSAPI_CSR0r,
			       TQ7_LIFECLK2DIG_SEL_PIN_APIf,
			       cfg->lifeClk2DigSelPin);
	ret |= tavsd_write_reg(chip_info, 0, CSAPI_CSR4r,
			       TQ7_CORECLK_SEL_EN_APIf, cfg->coreClkSelEn);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

/* Life clock of one reference clock in 10 kHz units; the shared-sensor macro may halve it. */
static u32 tavsd_lifeclk_tq7(CTX_S *chip_info,
			     const TAVIX_TOP_CORECLK_CFG_S *cfg, u32 refclk_khz,
			     u32 div2sel_field, u32 *lifeclk)
{
	u32 div2sel = 0;
	u32 ret;

	// Without a shared sensor there is no divider to consider: 156250 kHz gives 15625.
	if (chip_info->chip_info->chip_macro_info[chip_info->macro_id]
		    .ss_macro_flag == 0) {
		*lifeclk = refclk_khz / 10;
		return 0;
	}
	// The field is used as a shift count, so 1 halves the clock: 156250 kHz becomes 78125, then
	// 7812 after truncation.
	ret = tavsd_read_reg(chip_info, 0, CS_CSR34r, div2sel_field, &div2sel);
	*lifeclk = (refclk_khz >> div2sel) / 10;
	osal_printf("[%s][%d]top_coreclk_cfg[%u][%u][%u][%u],\r\n",
		    "tavsd_coreclk_rate_up_tq7", __LINE__, cfg->refclk0_khz,
		    cfg->refclk1_khz, div2sel, *lifeclk);
	return ret;
}

u32 tavsd_coreclk_rate_up_tq7(CTX_S *chip_info,
			      const TAVIX_TOP_CORECLK_CFG_S *cfg)
{
	const CHIP_SERDES_INFO_S *info = chip_info->chip_info;
	u32 lifeclk0 = 0;
	u32 lifeclk1 = 0;
	u32 plan_id[2] = { 0, 0 };
	u32 best = 0;
	u32 best_pll = 0;
	u32 best_div = 0;
	u32 wordclk;
	u32 lifeclk;
	u32 coreclk;
	u32 coreclk_sel;
	u32 div;
	u32 pll;
	u32 ret;

	ret = tavsd_lifeclk_tq7(chip_info, cfg, cfg->refclk0_khz,
				TQ7_SSREFCLK0DIV2SELf, &lifeclk0);
	ret |= tavsd_lifeclk_tq7(chip_info, cfg, cfg->refclk1_khz,
				 TQ7_SSREFCLK1DIV2SELf, &lifeclk1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID,
				    0, &plan_id[0]);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, &fre_plan_id0)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID,
				    1, &plan_id[1]);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, &fre_plan_id1)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	// The saved ids index the plan table below, so both must be in range, even when just one PLL
	// ends up supplying the clock.
	if (plan_id[0] >= info->chip_serdes_plan_num ||
	    plan_id[1] >= info->chip_serdes_plan_num) {
		return 4;
	}
	ret = tavsd_write_reg(
		chip_info, 0, CSAPI_CSR1r, TQ7_REFCLK0_FREQM100_APIf,
		info->chip_serdes_plan[plan_id[0]].info.hs_freq_khz / 1000);
	ret |= tavsd_write_reg(
		chip_info, 0, CSAPI_CSR2r, TQ7_REFCLK1_FREQM100_APIf,
		info->chip_serdes_plan[plan_id[1]].info.hs_freq_khz / 1000);
	/* The fastest word clock within the core's limit; an earlier candidate wins a tie. */
	for (div = 1; div <= 4; div++) {
		// With a limit of 700000, say, and PLL clocks of 805664 and 644531, divider 1 rejects PLL0
		// and takes PLL1; the halved values then lose.
		for (pll = 0; pll < 2; pll++) {
			u32 candidate = info->chip_serdes_plan[plan_id[pll]]
						.info.mclk32b_khz /
					div;

			if (candidate <= TQ7_CORECLK_MAX_KHZ &&
			    candidate > best) {
				best = candidate;
				best_pll = pll;
				best_div = div;
			}
		}
	}
	// Brought to the life clock's 10 kHz units, so the two can be compared.
	wordclk = best / 10;
	// The field holds the divider minus one; best_div 0 means that no candidate fitted, and the
	// word clock stays deselected.
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR6r, TQ7_WORDCLK2DIGDIVf,
			       (best_div == 0) ? 0 : best_div - 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR6r, TQ7_WORDCLK40BSELf,
			       best_pll);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR6r, TQ7_WORDCLK32BSELf,
			       best_pll);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR6r, TQ7_WORDCLKSELf,
			       (best_div == 0) ? 0 : 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR6r, TQ7_LIFECLK2DIGDIVf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 5);
	}
	lifeclk = (cfg->lifeClk2DigSelPin == 0) ? lifeclk0 : lifeclk1;
	// In pin mode the register follows the pin, and the reported frequency must match that choice.
	if (cfg->coreClkSelextPin == 1) {
		coreclk_sel = cfg->coreClkSelPin;
		coreclk = (cfg->coreClkSelPin == 1) ? wordclk : lifeclk;
	} else if (lifeclk < wordclk && cfg->coreClkSelEn == 1) {
		// Register mode picks the faster clock; a word clock of 0 can't win here.
		coreclk_sel = 1;
		coreclk = wordclk;
	} else {
		coreclk_sel = 0;
		coreclk = lifeclk;
	}
	// The selection is switched last, once the word clock's source and divider are set and its
	// frequency is reported.
	ret = tavsd_write_reg(chip_info, 0, CSAPI_CSR10r,
			      TQ7_CORECLK_FREQM100_APIf, coreclk);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR6r, TQ7_CORECLKSELf,
			       coreclk_sel);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 6);
	}
	return 0;
}
