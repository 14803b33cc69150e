/* Calibration work lists for the MCU firmware: which clock-slice and lane calibrations each case
 * skips (1) or runs (0). */
#include "tavsd_tq7r2.h"

/* (band_gap_en, pll_bit_map, switch_flag) -> case. */
const TAVIX_CS_API_CASE_S g_tavix_cs_api_case_tq7[TQ7_CS_API_CASE_NUM] = {
	{ 1, 3, 0, 1 }, { 1, 0, 0, 2 }, { 0, 3, 0, 3 },
	{ 0, 1, 1, 4 }, { 0, 2, 1, 5 }, { 0, 3, 1, 6 },
};

/* CSAPI_CSR3 bypass fields in the order they are written; columns are cases 1 to 6. */
const TAVIX_CS_BYPASS_S g_tavix_cs_bypass_cfg_tq7[TQ7_CS_BYPASS_NUM] = {
	{ TQ7_PLL1VCODIVVREGCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ TQ7_PLL1CPVREFCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ TQ7_PLL1DLFVREGCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ TQ7_PLL1PLLVREGCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ TQ7_PLL1VCOCALBYPASS_APIf, { 0, 1, 0, 1, 0, 0 } },
	{ TQ7_PLL0VCODIVVREGCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ TQ7_PLL0CPVREFCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ TQ7_PLL0DLFVREGCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ TQ7_PLL0PLLVREGCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ TQ7_PLL0VCOCALBYPASS_APIf, { 0, 1, 0, 0, 1, 0 } },
	{ TQ7_CSVREFGENCALBYPASS_APIf, { 0, 1, 0, 1, 1, 1 } },
	{ TQ7_CSRXTERMCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ TQ7_CSBANDGAPCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ TQ7_CSGETDPMINFOBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
};

/* Lane bypass fields of DSAPI_CSR2 and DSAPI_CSR3 in the order they are written; cases 1 to 6. */
const TAVIX_DS_BYPASS_S g_tavix_ds_bypass_cfg_tq7[TQ7_DS_BYPASS_NUM] = {
	{ DSAPI_CSR2r, TQ7_DSCLKVREFGENCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_DSCLKVREGCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_RXCTLEVREGCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_RXOPAMPOFSTCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_RXSUMLOADRESCALBYPASS_APIf, { 1, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_RXCLKVREGCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_RXDATAVREGCALBYPASS_APIf, { 0, 1, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_RXSIGDETOFSTCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_RXCTLEOFSTCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_RXSUMOFSTCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_RXLATCHOFSTCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_RXALFGENOFSTCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_TXDRVREGCALBYPASS_APIf, { 0, 1, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_TXPREDRVREGCALBYPASS_APIf, { 0, 1, 1, 1, 1, 1 } },
	{ DSAPI_CSR2r, TQ7_TXRXSERLPBKOFSTCALBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR3r, TQ7_TXDCDCALIBBYPASS_APIf, { 0, 0, 0, 1, 0, 1 } },
	{ DSAPI_CSR3r, TQ7_RXCTLEREFCALIBBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR3r, TQ7_RXCTLECURRENTCALIBBYPASS_APIf, { 1, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR3r, TQ7_LPBKDCDCALIBBYPASS_APIf, { 1, 1, 1, 1, 1, 0 } },
	{ DSAPI_CSR2r, TQ7_TXCENTERPABYPASS_APIf, { 0, 0, 0, 0, 1, 1 } },
	{ DSAPI_CSR3r,
	  TQ7_RXALFGENSTEPSIZECALIBBYPASS_APIf,
	  { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR3r, TQ7_RXCTLEREFMINTHBYPASS_APIf, { 0, 0, 1, 1, 1, 1 } },
	{ DSAPI_CSR3r, TQ7_MONSTEPSIZECALIBBYPASS_APIf, { 1, 1, 1, 1, 1, 1 } },
};
