/* Slot 15: a PLL's lock state, its divider words and the high-speed clock they give, with the
 * master clock and VCO of its saved frequency plan. */
#include "tavsd_sink.h"
#include "tavsd_tq5r2.h"

// Reads the two divider words of one PLL, decodes them through small lookup tables into a clock
// record and prints the result as a worked formula. The getter reads the registers before any text
// is written, so a read error leaves the output untouched. The calculation gets raw words and
// keeps no state, and its tables are indexed by two-bit selectors taken from those words. The
// saved plan id, which the bring-up stores per PLL, links the report to the master clock and VCO
// figures.
static const u32 g_tq5_na_div[4] = { 1, 2, 3, 2 };
static const u32 g_tq5_ka[4] = { 10, 15, 20, 20 };
// Selector 3 gives 0, which the calculation must catch before it divides by Kb.
static const u32 g_tq5_kb[4] = { 1, 2, 3, 0 };
static const u32 g_tq5_m[4] = { 1, 1, 2, 3 };
static const u32 g_tq5_j40b[4] = { 10, 20, 8, 16 };
static const u32 g_tq5_j32b[4] = { 8, 16, 10, 20 };

/* csr_a: CS_CSR0 or CS_CSR3; csr_b: CS_CSR1 or CS_CSR4. n, j, mclk_32b and Nc are left as given. */
void tavsd_clk_calc_tq5r2(CTX_S *chip_info, u32 pll_id, u32 csr_a, u32 csr_b,
			  u32 refclk_khz, TAVIX_CLK_RLT_VAL_S *r)
{
	// PLL0 holds its reference divider from bit 5 of the second word, PLL1 from bit 13 of the
	// first; the higher bits are masked off at the lookup.
	u32 refdiv = (pll_id == 0) ? (csr_b >> 5) : (csr_a >> 13);
	u32 plan_id = 0;

	r->Na_div = g_tq5_na_div[(csr_a >> 11) & 3U];
	r->ka = g_tq5_ka[(csr_a >> 9) & 3U];
	r->kb = g_tq5_kb[(csr_b >> 10) & 3U];
	r->m = g_tq5_m[refdiv & 3U];
	r->j40b = g_tq5_j40b[(csr_b >> 2) & 3U];
	r->j32b = g_tq5_j32b[csr_b & 3U];
	// With 15 in bits 4 to 8 and 0 in the low four bits, Nb is 4 * 15 + 0 + 6 = 66.
	r->Nb = 4 * ((csr_a >> 4) & 0x1FU) + (csr_a & 0xFU) + 6;
	r->S = 1;
	// Returning here avoids a division by zero and leaves hsclk, mclk and flcvco as the caller set
	// them, which is 0 for the report.
	if (r->ka == 0 || r->kb == 0 || r->m == 0 || r->j40b == 0 ||
	    r->j32b == 0) {
		return;
	}
	// The factor 10 keeps one decimal through the integer division: 156250 kHz with Na_div 1, Nb
	// 66, Kb 1 and M 1 gives 103125000, printed as 10312500.
	r->hsclk = refclk_khz * r->Na_div * r->Nb * 10 / (r->kb * r->m);
	// The bound keeps a saved id from indexing past the plan table; if the lookup fails, both plan
	// clocks stay unchanged.
	if (tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID,
				  pll_id, &plan_id) == 0 &&
	    plan_id < chip_info->chip_info->chip_serdes_plan_num) {
		r->mclk = chip_info->chip_info->chip_serdes_plan[plan_id]
				  .info.mclk_khz;
		r->flcvco = chip_info->chip_info->chip_serdes_plan[plan_id]
				    .info.vco_freq_khz;
	}
}

u32 tavsd_get_clk_cfg_tq5r2(CTX_S *chip_info, u32 pll_id, u32 ref_clk_rate_khz,
			    char *out_str, u32 str_len, u32 *str_offset)
{
	TAVIX_CLK_RLT_VAL_S r = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
	u32 csr_a = 0, csr_b = 0, out_of_lock = 0, refclk_sel = 0;
	TAVSD_SINK_S sink;
	u32 ret = 0;

	if (pll_id == 0) {
		ret |= tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR0r,
				      TQ5_CS_CSR0_ALLf, &csr_a);
		ret |= tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR1r,
				      TQ5_CS_CSR1_ALLf, &csr_b);
		ret |= tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR2r,
				      TQ5_PLL0OUTOFLOCKf, &out_of_lock);
		ret |= tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR0r,
				      TQ5_PLL0REFCLKSELf, &refclk_sel);
	} else {
		ret |= tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR3r,
				      TQ5_CS_CSR3_ALLf, &csr_a);
		ret |= tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR4r,
				      TQ5_CS_CSR4_ALLf, &csr_b);
		ret |= tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR5r,
				      TQ5_PLL1OUTOFLOCKf, &out_of_lock);
		ret |= tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR3r,
				      TQ5_PLL1REFCLKSELf, &refclk_sel);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	// Without a buffer or an offset nothing is printed, and the call succeeds once the registers
	// have been read.
	if (out_str == NULL || str_offset == NULL) {
		tavsd_clk_calc_tq5r2(chip_info, pll_id, csr_a, csr_b,
				     ref_clk_rate_khz, &r);
		return 0;
	}
	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	tavsd_sink_printf(&sink,
			  (out_of_lock == 1) ? "\npll%u is out of lock  " :
					       "\npll%u is locked  ",
			  pll_id);
	/* The plan's clocks are looked up only after the lock state is shown. */
	if (tavsd_sink_overflow(&sink)) {
		return 1;
	}
	tavsd_clk_calc_tq5r2(chip_info, pll_id, csr_a, csr_b, ref_clk_rate_khz,
			     &r);
	tavsd_sink_printf(&sink,
			  (pll_id == 0) ? "\nCS_CSR0:0x%04x  CS_CSR1:0x%04x" :
					  "\nCS_CSR3:0x%04x  CS_CSR4:0x%04x",
			  csr_a, csr_b);
	tavsd_sink_printf(&sink, "\nHSCLK = REF%u * Na_div * Nb / (S * M * Kb)",
			  refclk_sel);
	tavsd_sink_printf(&sink, "\n      = %u(khz) * %u * %u / (%u * %u * %u)",
			  ref_clk_rate_khz, r.Na_div, r.Nb, r.S, r.m, r.kb);
	// Drops the extra decimal digit again, so the figure is in kHz like the reference clock above
	// it.
	tavsd_sink_printf(&sink, "\n      = %u", r.hsclk / 10);
	tavsd_sink_printf(&sink, "\n mclk = %u(khz) vco = %u(khz)", r.mclk,
			  r.flcvco);
	tavsd_sink_printf(&sink, "\nSerial clk= HSCLK * MODE");
	return tavsd_sink_overflow(&sink) ? 1 : 0;
}
