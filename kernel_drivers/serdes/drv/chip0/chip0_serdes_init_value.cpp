/* The product's per-lane init values, one row per chip and lane; every chip starts from the same
 * rows and module load merges each chip's saved state into its own. */
#include "chip0_serdes.h"

// clang-format off
/* TX taps: FIR_B on lanes 8 to 11, FIR_A on all others. */
#define FIR_A {											\
	.fir_pre2 = 0, .fir_pre1 = -10, .fir_main = 53,						\
	.fir_post1 = 0, .fir_post2 = 0, .reg_ref_lvl = 0,					\
}
// Moves the whole budget to the main tap. FIR_A spends 10 on fir_pre1 and 53 on fir_main, FIR_B 0
// and 63, so the magnitudes add up to 63 in both. Lanes 4 to 7 sit on the same macro as lanes 8 to
// 11 but take FIR_A, so the tap set is a choice per lane and not per macro. The text expands to a
// braced initialiser inside a row, so each line but the last needs its backslash, and the
// designators must keep the order in which the members are declared.
#define FIR_B {											\
	.fir_pre2 = 0, .fir_pre1 = 0, .fir_main = 63,						\
	.fir_post1 = 0, .fir_post2 = 0, .reg_ref_lvl = 0,					\
}
/* RX CTLE sets: CTLE_A on lanes 0 to 7 and 12 to 27, CTLE_B on lanes 8 to 11, CTLE_C on the PCIe
 * lanes, CTLE_D on the SAS lanes. Each set is written out whole, though pairs differ in a few
 * fields, so that a lane's values read in one place. */
#define CTLE_A {										\
	.CTLEACTGN1 = 3, .CTLEACTGN2 = 3, .CTLEACTGN3 = 4, .CTLEACTGN4 = 0,			\
	.CTLEBST1 = 7, .CTLEBST2 = 1, .CTLEBST3 = 0,						\
	.CTLEZA1 = 5, .CTLEZA2 = 2, .CTLEZA3 = 0,						\
	.CTLESQH1 = 2, .CTLESQH2 = 1, .CTLESQH3 = 1,						\
	.CTLECMBAND1 = 2, .CTLECMBAND2 = 1, .CTLECMBAND3 = 1,					\
	.CTLERMBAND1 = 2, .CTLERMBAND2 = 1, .CTLERMBAND3 = 1,					\
	.RXCTLEREFSEL = 0, .CTLEPASSGN = 0,							\
	.CTLEHFZEN1 = 0, .CTLEHFZEN2 = 0, .CTLEHFZEN3 = 0,					\
	.RXCTLEIBIASTUNE = 0,									\
}
// Differs from CTLE_A in two values: CTLEZA2 is 5 instead of 2 and CTLEZA3 is 5 instead of 0,
// which makes the three CTLEZA values equal. The rows that use it are the same four that use
// FIR_B, so these lanes differ from the other Ethernet lanes in both directions, transmit and
// receive. Because the set is a full copy, a change to a value shared with CTLE_A has to be made
// in both places if the lanes are to stay alike.
#define CTLE_B {										\
	.CTLEACTGN1 = 3, .CTLEACTGN2 = 3, .CTLEACTGN3 = 4, .CTLEACTGN4 = 0,			\
	.CTLEBST1 = 7, .CTLEBST2 = 1, .CTLEBST3 = 0,						\
	.CTLEZA1 = 5, .CTLEZA2 = 5, .CTLEZA3 = 5,						\
	.CTLESQH1 = 2, .CTLESQH2 = 1, .CTLESQH3 = 1,						\
	.CTLECMBAND1 = 2, .CTLECMBAND2 = 1, .CTLECMBAND3 = 1,					\
	.CTLERMBAND1 = 2, .CTLERMBAND2 = 1, .CTLERMBAND3 = 1,					\
	.RXCTLEREFSEL = 0, .CTLEPASSGN = 0,							\
	.CTLEHFZEN1 = 0, .CTLEHFZEN2 = 0, .CTLEHFZEN3 = 0,					\
	.RXCTLEIBIASTUNE = 0,									\
}
// Compared with CTLE_A, the four CTLEACTGN values are 7, the CTLEZA values are 7, 4 and 2, the
// CTLESQH values are 6, the second and third CTLECMBAND and CTLERMBAND values rise from 1 to 2,
// and CTLEPASSGN is 1. The CTLEBST values 7, 1 and 0 are the same as in CTLE_A. With 32 rows this
// is the most used set, ahead of CTLE_A with 24, so an edit here reaches lanes on six macros: 4,
// 5, 7, 8, 9 and 10.
#define CTLE_C {										\
	.CTLEACTGN1 = 7, .CTLEACTGN2 = 7, .CTLEACTGN3 = 7, .CTLEACTGN4 = 7,			\
	.CTLEBST1 = 7, .CTLEBST2 = 1, .CTLEBST3 = 0,						\
	.CTLEZA1 = 7, .CTLEZA2 = 4, .CTLEZA3 = 2,						\
	.CTLESQH1 = 6, .CTLESQH2 = 6, .CTLESQH3 = 6,						\
	.CTLECMBAND1 = 2, .CTLECMBAND2 = 2, .CTLECMBAND3 = 2,					\
	.CTLERMBAND1 = 2, .CTLERMBAND2 = 2, .CTLERMBAND3 = 2,					\
	.RXCTLEREFSEL = 0, .CTLEPASSGN = 1,							\
	.CTLEHFZEN1 = 0, .CTLEHFZEN2 = 0, .CTLEHFZEN3 = 0,					\
	.RXCTLEIBIASTUNE = 0,									\
}
// Equals CTLE_C except for two values: CTLEBST2 is 3 instead of 1 and CTLEBST3 is 2 instead of 0.
// It serves the eight lanes of macro 6, which still share FIR_A with the PCIe lanes, so the two
// groups differ in receive equalisation but not in transmit taps. As with the other sets, the
// fields equal to CTLE_C are separate copies and do not follow a change made there.
#define CTLE_D {										\
	.CTLEACTGN1 = 7, .CTLEACTGN2 = 7, .CTLEACTGN3 = 7, .CTLEACTGN4 = 7,			\
	.CTLEBST1 = 7, .CTLEBST2 = 3, .CTLEBST3 = 2,						\
	.CTLEZA1 = 7, .CTLEZA2 = 4, .CTLEZA3 = 2,						\
	.CTLESQH1 = 6, .CTLESQH2 = 6, .CTLESQH3 = 6,						\
	.CTLECMBAND1 = 2, .CTLECMBAND2 = 2, .CTLECMBAND3 = 2,					\
	.CTLERMBAND1 = 2, .CTLERMBAND2 = 2, .CTLERMBAND3 = 2,					\
	.RXCTLEREFSEL = 0, .CTLEPASSGN = 1,							\
	.CTLEHFZEN1 = 0, .CTLEHFZEN2 = 0, .CTLEHFZEN3 = 0,					\
	.RXCTLEIBIASTUNE = 0,									\
}
// Used on lanes 28 to 67, the PCIe and SAS rows. In g_chip0_macro_info these are the lanes of
// macros 4 to 10, the TQ5 macros, so the setting changes exactly where the model class does.
#define TXO_OFF TAVIX_TXOCLK16B32B_MODE_DISABLE
// Used on lanes 0 to 27, the Ethernet and QOLX rows, which lie on the TQ7 macros 0 to 3. The
// setting therefore does not separate the two protocols; use_mode does that.
#define TXO_32B TAVIX_TXOCLK16B32B_MODE_32B
// Ethernet rows come in two kinds. Lanes 0 to 7 have use_cs_id 1, which selects the second
// serdes_rate_type entry, 12; lanes 8 to 11 have use_cs_id 0 and so run from the first entry, 10.
// Macro 2 carries both kinds at once, lanes 4 to 7 on one PLL and lanes 8 to 11 on the other. Each
// of lanes 0 to 7 crosses polarity in exactly one direction, for example lane 0 on transmit and
// lane 1 on receive, while lanes 8 to 11 cross neither. The pattern is not regular, so it must be
// edited lane by lane.
#define MODE_ETH TAVIX_USE_MODE_ETH
// The sixteen QOLX rows are identical apart from phy_sds_id, and they alone set rxtermfloating to
// 1. Their rate pair is { 5, 0 } with use_cs_id 0, so plan 5 is the one in use. The 0 in the
// second entry matters when use_cs_id is changed: chip0_serdes_lane_reinit takes a saved plan of 0
// as a lane that was not initialised, so the second entry needs a plan before a lane is pointed at
// it.
#define MODE_QOLX TAVIX_USE_MODE_QOLX
// The 32 PCIe rows form two blocks with the SAS lanes between them. Their rate pair is { 13, 15 }
// and use_cs_id is 0, so each lane starts on plan 13. Lane 32 is the one exception to otherwise
// equal rows: it sets tx_pn_cross_en to 1. Keep that in mind before folding the rows into a
// repeated pattern. Rows run by lane and not by macro, which is why macro 9 with lanes 32 to 35
// comes between macros 4 and 5.
#define MODE_PCIE TAVIX_USE_MODE_PCIE
// The eight SAS rows fill macro 6 completely and are equal apart from phy_sds_id. The rate pair is
// { 17, 20 } with use_cs_id 0, so the lanes start on plan 17. They set refclk_sel to 1 as the
// Ethernet rows do; the PCIe rows, on the other TQ5 macros, set it to 0.
#define MODE_SAS TAVIX_USE_MODE_SAS

/* One chip's lanes. The fields not named are 0 on every lane: normal macro and lane init, CS
 * calibration V1, no CDR freeze, TX clock, alignment and PI code selections 0, no DPM or global
 * reset bypass. */
#define CHIP0_INIT_VALUE_LANES									\
	/* lanes 0 to 3: Ethernet on macro 3 */							\
	{ .serdes_rate_type = { 11, 12 }, .phy_sds_id = 0, .use_cs_id = 1, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 1, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 0, .use_mode = MODE_ETH },		\
	{ .serdes_rate_type = { 11, 12 }, .phy_sds_id = 1, .use_cs_id = 1, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 1, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 0, .use_mode = MODE_ETH },		\
	{ .serdes_rate_type = { 11, 12 }, .phy_sds_id = 2, .use_cs_id = 1, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 1, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 0, .use_mode = MODE_ETH },		\
	{ .serdes_rate_type = { 11, 12 }, .phy_sds_id = 3, .use_cs_id = 1, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 1, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 0, .use_mode = MODE_ETH },		\
	/* lanes 4 to 7: Ethernet on macro 2 */							\
	{ .serdes_rate_type = { 10, 12 }, .phy_sds_id = 4, .use_cs_id = 1, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 1, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 0, .use_mode = MODE_ETH },		\
	{ .serdes_rate_type = { 10, 12 }, .phy_sds_id = 5, .use_cs_id = 1, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 1, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 0, .use_mode = MODE_ETH },		\
	{ .serdes_rate_type = { 10, 12 }, .phy_sds_id = 6, .use_cs_id = 1, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 1, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 0, .use_mode = MODE_ETH },		\
	{ .serdes_rate_type = { 10, 12 }, .phy_sds_id = 7, .use_cs_id = 1, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 1, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 0, .use_mode = MODE_ETH },		\
	/* lanes 8 to 11: Ethernet on macro 2, no pre-emphasis */				\
	{ .serdes_rate_type = { 10, 10 }, .phy_sds_id = 8, .use_cs_id = 0, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_B, .rx_ctle_cfg = CTLE_B,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 0, .use_mode = MODE_ETH },		\
	{ .serdes_rate_type = { 10, 10 }, .phy_sds_id = 9, .use_cs_id = 0, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_B, .rx_ctle_cfg = CTLE_B,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 0, .use_mode = MODE_ETH },		\
	{ .serdes_rate_type = { 10, 10 }, .phy_sds_id = 10, .use_cs_id = 0, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_B, .rx_ctle_cfg = CTLE_B,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 0, .use_mode = MODE_ETH },		\
	{ .serdes_rate_type = { 10, 10 }, .phy_sds_id = 11, .use_cs_id = 0, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_B, .rx_ctle_cfg = CTLE_B,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 0, .use_mode = MODE_ETH },		\
	/* lanes 12 to 27: QOLX on macros 1 and 0 */						\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 12, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 13, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 14, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 15, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 16, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 17, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 18, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 19, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 20, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 21, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 22, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 23, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 24, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 25, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 26, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	{ .serdes_rate_type = { 5, 0 }, .phy_sds_id = 27, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_A,	\
	  .txo_16b32b_mode = TXO_32B, .rxtermfloating = 1, .use_mode = MODE_QOLX },		\
	/* lanes 28 to 43: PCIe on macros 4, 9 and 5 */						\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 28, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 29, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 30, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 31, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 32, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 1, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 33, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 34, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 35, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 36, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 37, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 38, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 39, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 40, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 41, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 42, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 43, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	/* lanes 44 to 51: SAS on macro 6 */							\
	{ .serdes_rate_type = { 17, 20 }, .phy_sds_id = 44, .use_cs_id = 0, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_D,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_SAS },		\
	{ .serdes_rate_type = { 17, 20 }, .phy_sds_id = 45, .use_cs_id = 0, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_D,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_SAS },		\
	{ .serdes_rate_type = { 17, 20 }, .phy_sds_id = 46, .use_cs_id = 0, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_D,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_SAS },		\
	{ .serdes_rate_type = { 17, 20 }, .phy_sds_id = 47, .use_cs_id = 0, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_D,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_SAS },		\
	{ .serdes_rate_type = { 17, 20 }, .phy_sds_id = 48, .use_cs_id = 0, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_D,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_SAS },		\
	{ .serdes_rate_type = { 17, 20 }, .phy_sds_id = 49, .use_cs_id = 0, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_D,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_SAS },		\
	{ .serdes_rate_type = { 17, 20 }, .phy_sds_id = 50, .use_cs_id = 0, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_D,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_SAS },		\
	{ .serdes_rate_type = { 17, 20 }, .phy_sds_id = 51, .use_cs_id = 0, .refclk_sel = 1,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_D,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_SAS },		\
	/* lanes 52 to 67: PCIe on macros 7, 8 and 10 */					\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 52, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 53, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 54, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 55, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 56, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 57, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 58, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 59, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 60, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 61, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 62, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 63, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 64, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 65, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 66, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },		\
	{ .serdes_rate_type = { 13, 15 }, .phy_sds_id = 67, .use_cs_id = 0, .refclk_sel = 0,	\
	  .tx_pn_cross_en = 0, .rx_pn_cross_en = 0, .tx_pre_cfg = FIR_A, .rx_ctle_cfg = CTLE_C,	\
	  .txo_16b32b_mode = TXO_OFF, .rxtermfloating = 0, .use_mode = MODE_PCIE },

// Indexed by chip and then by lane. Rows have no index of their own, so a row's position must
// equal its phy_sds_id: entry [2][32] is lane 32 of chip 2, the one with the PCIe transmit
// crossing. The list expands once per chip into separate storage, 68 records each, which lets one
// chip's values change at run time without touching another's. An edit to the list changes the
// start values of all four chips; a chip that needs different ones needs its own list. With a
// larger CHIP0_CHIP_NUM the chips without an initialiser here would start with all-zero records.
TAVIX_API_SERDES_INIT_S g_tavix_serdes_init_value[CHIP0_CHIP_NUM][CHIP0_SERDES_ALL_LANE_NUM] = {
    { CHIP0_INIT_VALUE_LANES },
    { CHIP0_INIT_VALUE_LANES },
    { CHIP0_INIT_VALUE_LANES },
    { CHIP0_INIT_VALUE_LANES },
};
// clang-format on
