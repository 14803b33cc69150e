/* Use-mode switches: rewrite the lanes' init records for the new use, write the macro's reuse and
 * clock registers and re-initialise the macro. */
#include "chip0_ids.h"
#include <safemem.h>

#include "chip0_lane_ops.h"

#define CHIP0_MACRO4 4U
#define CHIP0_MACRO5 5U
#define CHIP0_MACRO6 6U
#define CHIP0_MACRO9 9U
// Distance between the address windows of two chips. The ULL suffix makes chip_id * stride a
// 64-bit product; in 32 bits it would be lost.
#define CHIP0_CHIP_STRIDE_CS 0x200000000000ULL
/* SoC register that routes the SAS controller to macro 5 (0) or macro 9 (1). */
#define CHIP0_SAS_SEL_BLOCK 0x140070000ULL
#define CHIP0_SAS_SEL_BLOCK_SIZE 0x10000ULL
#define CHIP0_SAS_SEL_OFFSET 0x2100U
#define CHIP0_SAS_CLK_REG 0x510U
#define CHIP0_SAS_CLK_VALUE 0xFFU

/* A switch's register set of one chip; until a switch runs the chip uses the module's defaults. */
static CHIP_SERDES_REUSE_CLK_CFG_S
	g_chip0_chip_reuse_cfg[CHIP0_CHIP_NUM][CHIP0_SERDES_ALL_MACRO_NUM];
// Nonzero when the matching entry of the register set array is in use. The entry's contents mean
// nothing while the flag is 0.
static u8 g_chip0_chip_reuse_set[CHIP0_CHIP_NUM][CHIP0_SERDES_ALL_MACRO_NUM];

// Returns every macro of the chip to the module's defaults by dropping the flags; the old copies
// stay in memory but are no longer selected. No register is written, and chip_id must already be
// in range.
void chip0_serdes_reuse_cfg_reset(u32 chip_id)
{
	u32 macro_id;

	for (macro_id = 0; macro_id < CHIP0_SERDES_ALL_MACRO_NUM; macro_id++) {
		g_chip0_chip_reuse_set[chip_id][macro_id] = 0;
	}
}

// The result is either the chip's own copy or the default entry that all chips share, so writing
// through the pointer may affect other chips. Both ids must be in range, as they are not checked
// here.
CHIP_SERDES_REUSE_CLK_CFG_S *chip0_serdes_reuse_cfg_get(u32 chip_id,
							u32 macro_id)
{
	if (g_chip0_chip_reuse_set[chip_id][macro_id] != 0) {
		return &g_chip0_chip_reuse_cfg[chip_id][macro_id];
	}
	return &g_chip0_serdes_reuse_cfg[macro_id];
}

// Writes a register set to the macro, either the one given or, for NULL, the one currently in
// force for this chip. A failed write does not stop the sequence; the statuses are combined with
// OR.
u32 chip0_serdes_clock_init(u32 chip_id, u32 tavix_id,
			    CHIP_SERDES_REUSE_CLK_CFG_S *cfg)
{
	u32 ret = 0;
	u32 i;

	if (chip_id >= CHIP0_CHIP_NUM) {
		SERDES_PARA_ERR("chip_id >= CHIP0_CHIP_NUM");
		return 1;
	}
	if (tavix_id >= CHIP0_SERDES_ALL_MACRO_NUM) {
		SERDES_PARA_ERR("tavix_id >= CHIP0_SERDES_ALL_MACRO_NUM");
		return 2;
	}
	if (cfg == NULL) {
		cfg = chip0_serdes_reuse_cfg_get(chip_id, tavix_id);
	}
	// The reuse registers are written only if the set asks for it, and before the clock registers,
	// which are written in either case.
	if (cfg->reuse_flag != 0) {
		for (i = 0; i < 3; i++) {
			ret |= chip0_reg_rw_process(chip_id, tavix_id,
						    cfg->resue_cfg[i].addr,
						    &cfg->resue_cfg[i].value,
						    CHIP_TAVIX_CFG_REG,
						    CHIP_REG_WRITE);
		}
	}
	for (i = 0; i < 3; i++) {
		ret |= chip0_reg_rw_process(chip_id, tavix_id,
					    cfg->clk_cfg[i].addr,
					    &cfg->clk_cfg[i].value,
					    CHIP_TAVIX_CFG_REG, CHIP_REG_WRITE);
	}
	return ret;
}

/* The chip's own copy of a switch's register set, so that one chip's switch leaves the others'
 * registers alone. */
static CHIP_SERDES_REUSE_CLK_CFG_S *
chip0_reuse_cfg_set(u32 chip_id, u32 macro_id,
		    const CHIP_SERDES_REUSE_CLK_CFG_S *set)
{
	// The whole set is copied, so an edit made for an earlier switch, such as a zeroed clock
	// value, does not carry over into this one.
	g_chip0_chip_reuse_cfg[chip_id][macro_id] = *set;
	g_chip0_chip_reuse_set[chip_id][macro_id] = 1;
	return &g_chip0_chip_reuse_cfg[chip_id][macro_id];
}

// Sized for the largest macro. Only the first lane_num records are filled; the rest are
// uninitialised and must not be read.
typedef struct {
	TAVIX_API_SERDES_INIT_S info[CHIP_MACRO_DS_MAX];
	u32 lane_num;
} CHIP0_USE_MODE_RECORDS_S;

/* Work done at the SoC before the register set is written. */
typedef u32 (*CHIP0_USE_MODE_PRE_WRITE)(u32 chip_id, u32 macro_id,
					CHIP_VER_E chip_ver_e);

/* The caller's records of the macro's lanes, copied so that the switch can rewrite them. */
static u32 chip0_use_mode_copy(u32 chip_id, u32 macro_id,
			       const TAVIX_API_SERDES_INIT_S *serdes_use_info,
			       CHIP0_USE_MODE_RECORDS_S *rec, u32 copy_err)
{
	u32 phy_sds_id = 0;
	u32 ret;

	// Supplies the lane count that bounds the copy, and rejects a bad macro id with its own
	// status.
	ret = chip0_serdes_get_macro_2_phy_and_num(chip_id, macro_id,
						   &phy_sds_id, &rec->lane_num);
	if (ret != 0) {
		return ret;
	}
	// The caller must provide one record per lane of the macro, in lane order. The NULL and size
	// tests come first, so the copy runs only with a source and a count that fits. Failure returns
	// copy_err, because the switches number their statuses differently.
	if (serdes_use_info == NULL || rec->lane_num > CHIP_MACRO_DS_MAX ||
	    memcpy_s(rec->info, sizeof(rec->info), serdes_use_info,
		     sizeof(rec->info[0]) * rec->lane_num) != EOK) {
		SERDES_PARA_ERR("res != EOK");
		return copy_err;
	}
	return 0;
}

/* Checks the rewritten records, then writes the register set and re-initialises the macro. A record
 * the bring-up would refuse stops the switch before any register is written, with the status the
 * re-init would give. */
static u32 chip0_use_mode_finish(u32 chip_id, u32 macro_id,
				 CHIP0_USE_MODE_RECORDS_S *rec,
				 const CHIP_SERDES_REUSE_CLK_CFG_S *set,
				 CHIP_VER_E chip_ver_e,
				 CHIP0_USE_MODE_PRE_WRITE pre_write)
{
	CHIP_SERDES_REUSE_CLK_CFG_S *cfg;
	u32 ret;

	ret = chip0_serdes_init_info_chk(chip_id, rec->lane_num, rec->info);
	if (ret != 0) {
		ret = SERDES_STEP(SERDES_STEP(ret, 4), 4);
		CHIP0_CHK_ERR(
			"chip_serdes_macro_reinit(chip_id, macro_id, serdes_use_info)",
			ret);
		return ret;
	}
	// Runs after the record check, so refused records leave the SoC routing untouched as well. A
	// failure here is kept in the status, but the register writes and the re-init still follow.
	if (pre_write != NULL) {
		ret |= pre_write(chip_id, macro_id, chip_ver_e);
	}
	cfg = chip0_reuse_cfg_set(chip_id, macro_id, set);
	/* The lite chip has no clock of its own for this use. */
	if ((set == &g_chip0_reuse_cfg_sata || set == &g_chip0_reuse_cfg_sas) &&
	    chip_ver_e == CHIP_VER_CS_LITE) {
		// Changes the chip's copy and not the shared set, and has to come before the clock
		// registers are written.
		cfg->clk_cfg[0].value = 0;
	}
	// NULL selects the copy installed just above, including the lite-chip change. The clocks are
	// written first, so the re-init runs with the new settings in place.
	ret |= chip0_serdes_clock_init(chip_id, macro_id, NULL);
	ret |= chip0_serdes_macro_reinit(chip_id, macro_id, rec->info);
	return ret;
}

// Adds the SSC flag as bit 3 of the use mode. Only bit 0 of ssc_en counts: 1 adds 8, while 2 adds
// nothing.
static u32 chip0_use_mode_ssc(u32 use_mode, u32 ssc_en)
{
	return use_mode | ((ssc_en & 1U) << 3);
}

/* Every lane of the macro on the same two plans, PLL, reference clock and use mode. */
static void chip0_use_mode_fill(CHIP0_USE_MODE_RECORDS_S *rec, u32 rate0,
				u32 rate1, u32 use_cs_id, u32 refclk_sel,
				u32 use_mode)
{
	u32 i;

	for (i = 0; i < rec->lane_num; i++) {
		rec->info[i].serdes_rate_type[0] = rate0;
		rec->info[i].serdes_rate_type[1] = rate1;
		rec->info[i].use_cs_id = use_cs_id;
		rec->info[i].refclk_sel = refclk_sel;
		rec->info[i].use_mode = (TAVIX_USE_MODE_E)use_mode;
	}
}

// Splits macro 4 between PCIe and SATA. The caller's rate for PLL 0 is kept and only the rate for
// PLL 1 is replaced, so the records passed in must already hold a suitable PCIe rate.
u32 chip0_serdes_set_sata_mode(u32 chip_id, u32 macro_id,
			       TAVIX_API_SERDES_INIT_S *serdes_use_info,
			       u32 ssc_en)
{
	CHIP0_USE_MODE_RECORDS_S rec;
	CHIP_VER_E chip_ver_e = CHIP_VER_END;
	u32 ret;
	u32 i;

	if (macro_id != CHIP0_MACRO4) {
		SERDES_PARA_ERR("macro_id != MACRO4");
		return 1;
	}
	ret = chip0_use_mode_copy(chip_id, macro_id, serdes_use_info, &rec, 2);
	if (ret != 0) {
		return ret;
	}
	// A failed version query does not stop the switch; its status is merged into the final result.
	ret = chip0_serdes_get_chip_ver(&chip_ver_e);
	/* Lanes 0 and 2 stay PCIe on PLL 0; lanes 1 and 3 carry SATA on PLL 1. */
	for (i = 0; i < rec.lane_num; i++) {
		rec.info[i].serdes_rate_type[1] = E17_TQ5_SAS_SATA_1500000;
		rec.info[i].refclk_sel = (chip_ver_e == CHIP_VER_CS_LITE) ? 0 :
									    1;
		// Lanes 0 to 3 get PLL 0, 1, 0, 1. The use mode below follows the same parity, so the two
		// must change together. The SSC flag goes on the PCIe lanes as well as the SATA lanes.
		rec.info[i].use_cs_id = i % 2;
		rec.info[i].use_mode = (TAVIX_USE_MODE_E)chip0_use_mode_ssc(
			((i % 2) == 0) ? TAVIX_USE_MODE_PCIE :
					 TAVIX_USE_MODE_SATA,
			ssc_en);
	}
	return ret | chip0_use_mode_finish(chip_id, macro_id, &rec,
					   &g_chip0_reuse_cfg_sata, chip_ver_e,
					   NULL);
}

// Puts every lane of the macro on PLL 0 with reference clock 0, with the 2.5G plan in slot 0 and
// the 8G plan in slot 1.
u32 chip0_serdes_set_pcie_mode(u32 chip_id, u32 macro_id,
			       TAVIX_API_SERDES_INIT_S *serdes_use_info,
			       u32 ssc_en)
{
	CHIP0_USE_MODE_RECORDS_S rec;
	u32 ret;

	// The table has a NULL entry for a macro that cannot run PCIe. The range test must stay first,
	// because it guards the table access.
	if ((macro_id >= CHIP0_SERDES_ALL_MACRO_NUM) ||
	    (p_reuse_cfg_pcie[macro_id] == NULL)) {
		SERDES_PARA_ERR(
			"(macro_id >= CHIP0_SERDES_ALL_MACRO_NUM) || (p_reuse_cfg_pcie[macro_id] == NULL)");
		return 1;
	}
	ret = chip0_use_mode_copy(chip_id, macro_id, serdes_use_info, &rec, 2);
	if (ret != 0) {
		return ret;
	}
	chip0_use_mode_fill(&rec, E13_TQ5_PCIEGEN1_2500000,
			    E15_TQ5_PCIEGEN3_8000000, 0, 0,
			    chip0_use_mode_ssc(TAVIX_USE_MODE_PCIE, ssc_en));
	// CHIP_VER_END serves as "no version": this register set has no version-dependent step, and
	// there is no pre-write work to use it.
	return chip0_use_mode_finish(chip_id, macro_id, &rec,
				     p_reuse_cfg_pcie[macro_id], CHIP_VER_END,
				     NULL);
}

/* Routes the SAS controller to macro 5 or 9 on CS chips, and opens the SAS clocks of macro 5. */
static u32 chip0_sas_pre_write(u32 chip_id, u32 macro_id, CHIP_VER_E chip_ver_e)
{
	u32 clk = CHIP0_SAS_CLK_VALUE;
	u32 ret = 0;

	// The version is tested as a bit mask, so every version that contains the CS bits passes.
	// Macro 6 needs no routing, as the selector chooses only between 5 and 9.
	if (((u32)chip_ver_e & CHIP_VER_CS) != 0 &&
	    (macro_id == CHIP0_MACRO5 || macro_id == CHIP0_MACRO9)) {
		// Maps the selector block of this chip for a single write. Chip 1, for example, is at
		// 0x140070000 + 0x200000000000 = 0x200140070000.
		void __iomem *block = osal_ioremap_nocache(
			CHIP0_SAS_SEL_BLOCK + chip_id * CHIP0_CHIP_STRIDE_CS,
			CHIP0_SAS_SEL_BLOCK_SIZE);

		// A failed mapping is recorded in the status, and the clock write below still takes place.
		if (block == NULL) {
			SERDES_PARA_ERR("sas_sel_addr == NULL");
			ret |= 1;
		} else {
			osal_writel((macro_id == CHIP0_MACRO5) ? 0U : 1U,
				    (u8 __iomem *)block + CHIP0_SAS_SEL_OFFSET);
			osal_iounmap(block);
		}
	}
	// The target is macro 5 whichever macro is being switched, so a switch of macro 6 or 9 also
	// writes this clock register.
	return ret | chip0_reg_rw_process(chip_id, CHIP0_MACRO5,
					  CHIP0_SAS_CLK_REG, &clk,
					  CHIP_TAVIX_CFG_REG, CHIP_REG_WRITE);
}

// Puts every lane on PLL 0 with the 1.5G plan in slot 0 and the 12G plan in slot 1. The lite chip
// uses reference clock 0, the others 1. The routing and SAS clock work is passed on as the
// pre-write step, so it happens only once the records are accepted.
u32 chip0_serdes_set_sas_mode(u32 chip_id, u32 macro_id,
			      TAVIX_API_SERDES_INIT_S *serdes_use_info,
			      u32 ssc_en)
{
	CHIP0_USE_MODE_RECORDS_S rec;
	CHIP_VER_E chip_ver_e = CHIP_VER_END;
	u32 ret;

	if ((macro_id != CHIP0_MACRO5) && (macro_id != CHIP0_MACRO6) &&
	    (macro_id != CHIP0_MACRO9)) {
		SERDES_PARA_ERR(
			"(macro_id != MACRO5) && (macro_id != MACRO6) && (macro_id != MACRO9)");
		return 1;
	}
	ret = chip0_use_mode_copy(chip_id, macro_id, serdes_use_info, &rec, 2);
	if (ret != 0) {
		return ret;
	}
	ret = chip0_serdes_get_chip_ver(&chip_ver_e);
	chip0_use_mode_fill(&rec, E17_TQ5_SAS_SATA_1500000,
			    E20_TQ5_SAS_12000000, 0,
			    (chip_ver_e == CHIP_VER_CS_LITE) ? 0 : 1,
			    chip0_use_mode_ssc(TAVIX_USE_MODE_SAS, ssc_en));
	return ret | chip0_use_mode_finish(chip_id, macro_id, &rec,
					   &g_chip0_reuse_cfg_sas, chip_ver_e,
					   chip0_sas_pre_write);
}

// Switches a macro of the first class to Ethernet with all lanes on the PLL given by pll_id. A
// rate mode of 0 means "keep the caller's rate", and 1 or 2 is stored as the new rate.
u32 chip0_serdes_set_eth_mode(u32 chip_id, u32 macro_id,
			      TAVIX_API_SERDES_INIT_S *serdes_use_info,
			      u32 pll0_rate_mode, u32 pll1_rate_mode,
			      u32 pll_id)
{
	CHIP0_USE_MODE_RECORDS_S rec;
	u32 ret;
	u32 i;

	if (macro_id >= CHIP0_TQ7_MACRO_NUM) {
		SERDES_PARA_ERR("(macro_id >= CHIP0_TQ7_MACRO_NUM)");
		return 1;
	}
	if ((pll0_rate_mode >= 3) || (pll1_rate_mode >= 3)) {
		SERDES_PARA_ERR(
			"(pll0_rate_mode >= 3) || (pll1_rate_mode >= 3)");
		return 2;
	}
	ret = chip0_use_mode_copy(chip_id, macro_id, serdes_use_info, &rec, 3);
	if (ret != 0) {
		return ret;
	}
	for (i = 0; i < rec.lane_num; i++) {
		// The two rates are independent: with modes 0 and 2, slot 0 keeps the caller's value and
		// slot 1 becomes 2.
		if (pll0_rate_mode != 0) {
			rec.info[i].serdes_rate_type[0] = pll0_rate_mode;
		}
		if (pll1_rate_mode != 0) {
			rec.info[i].serdes_rate_type[1] = pll1_rate_mode;
		}
		rec.info[i].use_cs_id = pll_id;
		rec.info[i].refclk_sel = 1;
		rec.info[i].use_mode = TAVIX_USE_MODE_ETH;
	}
	return chip0_use_mode_finish(chip_id, macro_id, &rec,
				     &g_chip0_reuse_cfg_eth, CHIP_VER_END,
				     NULL);
}

// All lanes run from PLL 0 at qolx_rate, and the second rate slot is cleared. A rate of 0 is
// refused, since here it cannot mean "keep" as it does for Ethernet.
u32 chip0_serdes_set_qolx_mode(u32 chip_id, u32 macro_id,
			       TAVIX_API_SERDES_INIT_S *serdes_use_info,
			       u32 qolx_rate)
{
	CHIP0_USE_MODE_RECORDS_S rec;
	u32 ret;

	if (macro_id >= CHIP0_TQ7_MACRO_NUM) {
		SERDES_PARA_ERR("(macro_id >= CHIP0_TQ7_MACRO_NUM)");
		return 1;
	}
	if (qolx_rate == 0) {
		SERDES_PARA_ERR("(qolx_rate == 0)");
		return 2;
	}
	ret = chip0_use_mode_copy(chip_id, macro_id, serdes_use_info, &rec, 3);
	if (ret != 0) {
		return ret;
	}
	chip0_use_mode_fill(&rec, qolx_rate, 0, 0, 0, TAVIX_USE_MODE_QOLX);
	return chip0_use_mode_finish(chip_id, macro_id, &rec,
				     &g_chip0_reuse_cfg_qolx, CHIP_VER_END,
				     NULL);
}

// Unpacks the requested mode and its parameters from one packed word and passes the call to the
// matching switch, whose status is returned unchanged.
u32 chip0_serdes_macro_reinit_use_mode(u32 chip_id, u32 macro_id,
				       TAVIX_API_SERDES_INIT_S *serdes_use_info,
				       u64 reuse_param)
{
	TAVIX_REUSE_PARAM_U u_reuse_param;

	// Only the low 32 bits carry parameters; the upper half of the argument is dropped.
	u_reuse_param.val = (u32)reuse_param;
	// SSC is accepted only together with PCIe, SATA and SAS. No case pairs it with the normal,
	// QOLX or Ethernet mode, so such a request is not quietly run without SSC.
	switch (u_reuse_param.st_reuse.reuse_mode) {
	// Re-initialises with the caller's own records, unchanged, and selects no new register set, so
	// a set installed by an earlier switch stays selected for this chip.
	case TAVIX_USE_MODE_NORMAL:
		return chip0_serdes_macro_reinit(chip_id, macro_id,
						 serdes_use_info);
	case TAVIX_USE_MODE_PCIE:
	case TAVIX_USE_MODE_PCIE | TAVIX_USE_MODE_SSC:
		return chip0_serdes_set_pcie_mode(
			chip_id, macro_id, serdes_use_info,
			(u_reuse_param.st_reuse.reuse_mode &
			 TAVIX_USE_MODE_SSC) ?
				1 :
				0);
	case TAVIX_USE_MODE_SATA:
	case TAVIX_USE_MODE_SATA | TAVIX_USE_MODE_SSC:
		return chip0_serdes_set_sata_mode(
			chip_id, macro_id, serdes_use_info,
			(u_reuse_param.st_reuse.reuse_mode &
			 TAVIX_USE_MODE_SSC) ?
				1 :
				0);
	case TAVIX_USE_MODE_SAS:
	case TAVIX_USE_MODE_SAS | TAVIX_USE_MODE_SSC:
		return chip0_serdes_set_sas_mode(
			chip_id, macro_id, serdes_use_info,
			(u_reuse_param.st_reuse.reuse_mode &
			 TAVIX_USE_MODE_SSC) ?
				1 :
				0);
	case TAVIX_USE_MODE_QOLX:
		return chip0_serdes_set_qolx_mode(
			chip_id, macro_id, serdes_use_info,
			u_reuse_param.st_reuse.qolx_rate);
	case TAVIX_USE_MODE_ETH:
		return chip0_serdes_set_eth_mode(
			chip_id, macro_id, serdes_use_info,
			u_reuse_param.st_reuse.pll0_rate,
			u_reuse_param.st_reuse.pll1_rate,
			u_reuse_param.st_reuse.pll_id);
	default:
		osal_printf("line: %d u_reuse_param.val=[%u]\n", __LINE__,
			    u_reuse_param.val);
		return 15;
	}
}
