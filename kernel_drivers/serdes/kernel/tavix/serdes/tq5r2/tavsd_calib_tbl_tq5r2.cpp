/* The firmware API values that start a clock-slice calibration: which column of values a
 * (band gap, PLL set) pair takes, and the clock-slice and lane bypass words of each column. */
#include "tavsd_calib_tbl_tq5r2.h"

const TQ5_CS_CALIB_SEL_S g_tq5_cs_calib_sel[TQ5_CS_CALIB_SEL_NUM] = {
	/* band_gap_en, pll_bit_map, switch_flag, column */
	{ 1, 3, 0, TQ5_CALIB_COL_A }, { 1, 0, 0, TQ5_CALIB_COL_B },
	{ 0, 3, 0, TQ5_CALIB_COL_C }, { 0, 1, 0, TQ5_CALIB_COL_D },
	{ 0, 2, 0, TQ5_CALIB_COL_E }, { 0, 0, 0, TQ5_CALIB_COL_F },
};

/* A value of 1 bypasses that calibration in the firmware. */
const TQ5_CALIB_API_ROW_S g_tq5_cs_calib_api[TQ5_CS_CALIB_API_NUM] = {
	/* register, field, columns A to F */
	{ CSAPI_CSR1r, TQ5_PLL1VCODIVVREGCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ CSAPI_CSR1r, TQ5_PLL1CPVREFCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ CSAPI_CSR1r, TQ5_PLL1DLFVREGCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ CSAPI_CSR1r, TQ5_PLL1PLLVREGCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ CSAPI_CSR1r, TQ5_PLL1VCOCALBYPASS_APIf, { 0, 1, 0, 1, 0, 1 } },
	{ CSAPI_CSR1r, TQ5_PLL0VCODIVVREGCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ CSAPI_CSR1r, TQ5_PLL0CPVREFCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ CSAPI_CSR1r, TQ5_PLL0DLFVREGCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ CSAPI_CSR1r, TQ5_PLL0PLLVREGCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ CSAPI_CSR1r, TQ5_PLL0VCOCALBYPASS_APIf, { 0, 1, 0, 0, 1, 1 } },
	{ CSAPI_CSR1r, TQ5_CSVREFGENCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ CSAPI_CSR1r, TQ5_CSBANDGAPCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ CSAPI_CSR1r, TQ5_CSGETDPMINFOBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
};

const TQ5_CALIB_API_ROW_S g_tq5_ds_calib_api[TQ5_DS_CALIB_API_NUM] = {
	{ DSAPI_CSR0r, TQ5_DSCLKVREFGENCALBYPASS_APIf, { 0, 1, 0, 1, 1, 0 } },
	{ DSAPI_CSR0r, TQ5_DSCLKVREGCALBYPASS_APIf, { 0, 1, 0, 1, 1, 0 } },
	{ DSAPI_CSR0r, TQ5_DS_DSCLKVREG_MODE_APIf, { 1, 1, 1, 1, 1, 1 } },
	{ DSAPI_CSR1r, TQ5_DS_CLK_CALIB_EN_APIf, { 1, 0, 1, 0, 0, 1 } },
};

u32 tavsd_cs_calib_column_tq5r2(u32 band_gap_en, u32 pll_bit_map, u32 *column)
{
	u32 i;

	for (i = 0; i < TQ5_CS_CALIB_SEL_NUM; i++) {
		const TQ5_CS_CALIB_SEL_S *sel = &g_tq5_cs_calib_sel[i];
		if (sel->band_gap_en == band_gap_en &&
		    sel->pll_bit_map == pll_bit_map && sel->switch_flag == 0) {
			*column = sel->column;
			return 0;
		}
	}
	return 2;
}
