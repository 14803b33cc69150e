/* Load-time synchronisation of the saved state with what the hardware runs, and the merge of the
 * saved state into the per-lane init values. */
#include "chip0_lane_ops.h"

/* The board's two reference clocks; a macro takes either on either of its clock inputs. */
#define REFCLK_156M25_KHZ 156250U
// In kHz because plan lookup compares these values for exact equality with a rate plan's
// refclk_khz; a rounded or differently scaled value would match no plan.
#define REFCLK_100M_KHZ 100000U
/* Configuration register whose value tells which use a macro's lanes were wired for. */
#define CHIP0_CFG_REUSE_REG 0x2000U

// Selects the branch of chip0_sync_one_macro that decides the lanes' use modes. The general kind
// takes the mode from the table; the other three read the reuse register first.
typedef enum {
	SYNC_GENERAL = 0, /* one use mode for every lane */
	SYNC_MACRO2, /* Ethernet when the reuse register is set, else QOLX */
	SYNC_MACRO4, /* lanes 1 and 3 SATA when the reuse register is clear */
	SYNC_MACRO5 /* SAS when the reuse register is set, else PCIe */
} CHIP0_SYNC_KIND_E;

// One row of the sync table: which macro, how its lanes' use modes are found, and what its two
// clock inputs carry.
typedef struct {
	u32 macro_id;
	u32 kind; /* CHIP0_SYNC_KIND_E */
	u32 refclk0freq_khz; /* what the macro's reference clock 0 input runs at */
	u32 refclk1freq_khz; /* and its reference clock 1 input */
	// The other kinds overwrite it in chip0_sync_one_macro, so the TAVIX_USE_MODE_NORMAL in their
	// rows is never stored.
	TAVIX_USE_MODE_E use_mode; /* of the general kind */
	// Only logged, never parsed. In these texts REFCLK1FREQKHZ stands for the 100 MHz value and
	// REFCLK0FREQKHZ for the 156.25 MHz one, so macro 3's text agrees with its row despite the
	// swapped digits.
	const char *call_text; /* the failing call as logged, older names kept */
} CHIP0_SYNC_STEP_S;

/* The macros in the order they are synced; macros 3 and 2 run the 156.25 MHz clock on their clock 1
 * input. */
static const CHIP0_SYNC_STEP_S g_chip0_sync_steps[CHIP0_SERDES_ALL_MACRO_NUM] = {
	{ .macro_id = 3,
	  .kind = SYNC_GENERAL,
	  .refclk0freq_khz = REFCLK_100M_KHZ,
	  .refclk1freq_khz = REFCLK_156M25_KHZ,
	  .use_mode = TAVIX_USE_MODE_ETH,
	  .call_text =
		  "chip0_serdes_software_sync_general(chip_id, 3, REFCLK1FREQKHZ, REFCLK0FREQKHZ, TAVIX_USE_MODE_ETH)" },
	{ .macro_id = 2,
	  .kind = SYNC_MACRO2,
	  .refclk0freq_khz = REFCLK_100M_KHZ,
	  .refclk1freq_khz = REFCLK_156M25_KHZ,
	  .use_mode = TAVIX_USE_MODE_NORMAL,
	  .call_text =
		  "chip0_serdes_software_sync_macro2(chip_id, 2, REFCLK1FREQKHZ, REFCLK0FREQKHZ)" },
	{ .macro_id = 1,
	  .kind = SYNC_GENERAL,
	  .refclk0freq_khz = REFCLK_100M_KHZ,
	  .refclk1freq_khz = REFCLK_100M_KHZ,
	  .use_mode = TAVIX_USE_MODE_QOLX,
	  .call_text =
		  "chip0_serdes_software_sync_general(chip_id, 1, REFCLK1FREQKHZ, REFCLK1FREQKHZ, TAVIX_USE_MODE_QOLX)" },
	{ .macro_id = 0,
	  .kind = SYNC_GENERAL,
	  .refclk0freq_khz = REFCLK_100M_KHZ,
	  .refclk1freq_khz = REFCLK_100M_KHZ,
	  .use_mode = TAVIX_USE_MODE_QOLX,
	  .call_text =
		  "chip0_serdes_software_sync_general(chip_id, 0, REFCLK1FREQKHZ, REFCLK1FREQKHZ, TAVIX_USE_MODE_QOLX)" },
	{ .macro_id = 4,
	  .kind = SYNC_MACRO4,
	  .refclk0freq_khz = REFCLK_100M_KHZ,
	  .refclk1freq_khz = REFCLK_100M_KHZ,
	  .use_mode = TAVIX_USE_MODE_NORMAL,
	  .call_text =
		  "chip0_serdes_software_sync_macro4(chip_id, 4, REFCLK1FREQKHZ, REFCLK1FREQKHZ)" },
	{ .macro_id = 5,
	  .kind = SYNC_MACRO5,
	  .refclk0freq_khz = REFCLK_100M_KHZ,
	  .refclk1freq_khz = REFCLK_100M_KHZ,
	  .use_mode = TAVIX_USE_MODE_NORMAL,
	  .call_text =
		  "chip0_serdes_software_sync_macro5(chip_id, 5, REFCLK1FREQKHZ, REFCLK1FREQKHZ)" },
	{ .macro_id = 6,
	  .kind = SYNC_MACRO5,
	  .refclk0freq_khz = REFCLK_100M_KHZ,
	  .refclk1freq_khz = REFCLK_100M_KHZ,
	  .use_mode = TAVIX_USE_MODE_NORMAL,
	  .call_text =
		  "chip0_serdes_software_sync_macro5(chip_id, 6, REFCLK1FREQKHZ, REFCLK1FREQKHZ)" },
	{ .macro_id = 7,
	  .kind = SYNC_GENERAL,
	  .refclk0freq_khz = REFCLK_100M_KHZ,
	  .refclk1freq_khz = REFCLK_100M_KHZ,
	  .use_mode = TAVIX_USE_MODE_PCIE,
	  .call_text =
		  "chip0_serdes_software_sync_general(chip_id, 7, REFCLK1FREQKHZ, REFCLK1FREQKHZ, TAVIX_USE_MODE_PCIE)" },
	{ .macro_id = 8,
	  .kind = SYNC_GENERAL,
	  .refclk0freq_khz = REFCLK_100M_KHZ,
	  .refclk1freq_khz = REFCLK_100M_KHZ,
	  .use_mode = TAVIX_USE_MODE_PCIE,
	  .call_text =
		  "chip0_serdes_software_sync_general(chip_id, 8, REFCLK1FREQKHZ, REFCLK1FREQKHZ, TAVIX_USE_MODE_PCIE)" },
	{ .macro_id = 9,
	  .kind = SYNC_MACRO5,
	  .refclk0freq_khz = REFCLK_100M_KHZ,
	  .refclk1freq_khz = REFCLK_100M_KHZ,
	  .use_mode = TAVIX_USE_MODE_NORMAL,
	  .call_text =
		  "chip0_serdes_software_sync_macro5(chip_id, 9, REFCLK1FREQKHZ, REFCLK1FREQKHZ)" },
	{ .macro_id = 10,
	  .kind = SYNC_GENERAL,
	  .refclk0freq_khz = REFCLK_100M_KHZ,
	  .refclk1freq_khz = REFCLK_100M_KHZ,
	  .use_mode = TAVIX_USE_MODE_PCIE,
	  .call_text =
		  "chip0_serdes_software_sync_general(chip_id, 10, REFCLK1FREQKHZ, REFCLK1FREQKHZ, TAVIX_USE_MODE_PCIE)" },
};

// Asks the operation table of the macro's model for the clock one PLL runs at. A model without
// that operation gives 14, which goes through chip0_slot_ret like an error from the operation
// itself.
static u32 chip0_serdes_get_cs_clk(const CHIP_SERDES_INFO_ALL_S *chip_info,
				   u32 pll_id, u32 refclk0freq_khz,
				   u32 refclk1freq_khz, u32 *pllhsclkfreq)
{
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = tavsd_cfg_fun_ptr_get(
		chip_info->chip_info->chip_macro_info[chip_info->macro_id]
			.tavix_model);
	u32 ret;

	if (tavix_cfg_func->tavsd_get_cs_clk_freq == NULL) {
		SERDES_NULL_FUNC("tavix_cfg_func->tavsd_get_cs_clk_freq");
		ret = 14;
	} else {
		ret = tavix_cfg_func->tavsd_get_cs_clk_freq(chip_info, pll_id,
							    refclk0freq_khz,
							    refclk1freq_khz,
							    pllhsclkfreq);
	}
	return chip0_slot_ret(__func__, __LINE__, ret, 2);
}

// Turns a PLL's running clock back into a rate plan by searching the chip's plan table, and saves
// the plan's index. *pll_clk receives that index, not a frequency, and is left untouched when no
// plan matches, so the caller must preset it.
u32 chip0_serdes_software_sync_hw_get_csclk(
	const CHIP_SERDES_INFO_ALL_S *chip_info, u32 pll_id,
	u32 refclk0freq_khz, u32 refclk1freq_khz, u32 *pll_clk)
{
	const CHIP_SERDES_INFO_S *chip_serdes_info = chip_info->chip_info;
	TAVIX_SERDES_MODEL_E model =
		chip_serdes_info->chip_macro_info[chip_info->macro_id]
			.tavix_model;
	u32 pllhsclkfreq = 0;
	u32 refclk_sel = 0;
	u32 refclk_khz;
	u32 plan_id;
	u32 ret;

	ret = chip0_serdes_get_cs_clk(chip_info, pll_id, refclk0freq_khz,
				      refclk1freq_khz, &pllhsclkfreq);
	if (ret != 0) {
		CHIP0_CHK_ERR(
			"chip_serdes_get_cs_clk(chip_info, pll_id, refclk0freq_khz, refclk1freq_khz, &pllhsclkfreq)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_REFCLK_SEL,
				    pll_id, &refclk_sel);
	// The saved selector tells which clock input feeds this PLL. For macro 3, selector 0 gives
	// 100000 kHz and any other value gives 156250 kHz.
	refclk_khz = (refclk_sel == 0) ? refclk0freq_khz : refclk1freq_khz;
	for (plan_id = 0; plan_id < chip_serdes_info->chip_serdes_plan_num;
	     plan_id++) {
		const TAVIX_SERDES_PLAN_S *plan =
			&chip_serdes_info->chip_serdes_plan[plan_id];

		// The output clock alone is not enough: the same frequency can be listed for another
		// reference clock or another model, so all three must agree. The first matching entry
		// wins, which makes the table's order significant.
		if (plan->info.hs_freq_khz == pllhsclkfreq &&
		    plan->info.refclk_khz == refclk_khz &&
		    plan->exp_cfg.model == model) {
			// The plan is saved under the PLL's number, where chip0_serdes_get_lane_init_value
			// later reads it for both PLLs.
			ret |= tavsd_set_save_uint32(
				chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID,
				pll_id, plan_id);
			// Indexed by the clock input, not by the PLL: two PLLs fed from the same input write
			// the same entry with the same frequency.
			ret |= tavsd_set_save_uint32(chip_info,
						     TAVIX_SAVE_TYPE_REFCLK_KHZ,
						     refclk_sel, refclk_khz);
			*pll_clk = plan_id;
			return ret;
		}
	}
	/* A clock no plan runs at writes nothing, so there is nothing to report. */
	return 0;
}

// Rebuilds a macro's saved rate plans from the hardware: first the model's own read-back, then a
// plan for each of the two PLLs, then for each lane the plan of the PLL it is fed from.
u32 chip0_serdes_software_sync_hw(u32 chip_id, u32 macro_id,
				  u32 refclk0freq_khz, u32 refclk1freq_khz)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func;
	// Plan 0 is what a PLL keeps when its clock cannot be read or matches no plan;
	// chip0_serdes_get_lane_init_value treats a macro with 0 for both PLLs as having nothing to
	// merge.
	u32 plan[CHIP_MACRO_CS_MAX] = { 0, 0 };
	u32 cs_ret[CHIP_MACRO_CS_MAX];
	u32 spine = 0;
	u32 ds_id;
	u32 ret;

	chip0_macro_ctx(chip_id, macro_id, &chip_info);
	tavix_cfg_func = tavsd_cfg_fun_ptr_get(
		chip_info.chip_info->chip_macro_info[macro_id].tavix_model);
	// Must come before the PLL lookups, which read the saved reference clock selection. If it
	// fails, no plan is saved for the macro.
	ret = CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_sync_from_hw, 1,
			      &chip_info);
	if (ret != 0) {
		return ret;
	}
	// The two results are kept apart because a macro may run on one PLL alone: a single failure is
	// tolerated and that PLL's plan stays as preset.
	cs_ret[0] = chip0_serdes_software_sync_hw_get_csclk(
		&chip_info, 0, refclk0freq_khz, refclk1freq_khz, &plan[0]);
	cs_ret[1] = chip0_serdes_software_sync_hw_get_csclk(
		&chip_info, 1, refclk0freq_khz, refclk1freq_khz, &plan[1]);
	/* Neither PLL runs: nothing of the macro is known. */
	if (cs_ret[0] != 0 && cs_ret[1] != 0) {
		return 0;
	}
	for (ds_id = 0;
	     ds_id < chip_info.chip_info->chip_macro_info[macro_id].ds_num;
	     ds_id++) {
		// A missing operation adds 14 to the result without ending the loop, so the remaining
		// lanes are still visited.
		if (tavix_cfg_func->tavsd_get_spine_sel == NULL) {
			SERDES_NULL_FUNC("tavix_cfg_func->tavsd_get_spine_sel");
			ret |= 14;
		} else {
			ret |= tavix_cfg_func->tavsd_get_spine_sel(
				&chip_info, ds_id, &spine);
		}
		// The lane inherits the plan of the PLL feeding it: with plans 5 and 9, a spine of 0 saves
		// 5 and any other value saves 9.
		ret |= tavsd_set_save_uint32(&chip_info,
					     TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID,
					     ds_id,
					     (spine == 0) ? plan[0] : plan[1]);
	}
	return chip0_slot_ret(__func__, __LINE__, ret, 2);
}

static u32 chip0_sync_use_mode(u32 chip_id, u32 macro_id, u32 ds_id,
			       TAVIX_USE_MODE_E use_mode)
{
	return chip0_set_save_uint32(chip_id, macro_id,
				     TAVIX_SAVE_TYPE_DS_USE_MODE, ds_id,
				     (u32)use_mode);
}

// Reads the macro's reuse register into *value; the callers test it only for zero or non-zero.
static u32 chip0_sync_reuse_reg(u32 chip_id, u32 macro_id, u32 *value)
{
	return chip0_reg_rw_process(chip_id, macro_id, CHIP0_CFG_REUSE_REG,
				    value, CHIP_TAVIX_CFG_REG, CHIP_REG_READ);
}

/* Records the lanes' use modes as the macro's wiring tells them, then syncs the macro. */
static u32 chip0_sync_one_macro(u32 chip_id, const CHIP0_SYNC_STEP_S *step)
{
	u32 ds_num = chip0_get_serdes_info(chip_id)
			     ->chip_macro_info[step->macro_id]
			     .ds_num;
	TAVIX_USE_MODE_E use_mode = step->use_mode;
	u32 reuse = 0;
	u32 ret = 0;
	u32 ds_id;

	// Read errors are gathered in ret and do not stop the macro; the hardware sync below still
	// runs and the caller sees the combined result.
	switch (step->kind) {
	case SYNC_MACRO2:
		ret |= chip0_sync_reuse_reg(chip_id, step->macro_id, &reuse);
		use_mode = (reuse != 0) ? TAVIX_USE_MODE_ETH :
					  TAVIX_USE_MODE_QOLX;
		break;
	case SYNC_MACRO4:
		// Lanes 0 and 2 are PCIe whatever the reuse register says; only lanes 1 and 3 depend on
		// it.
		ret |= chip0_sync_use_mode(chip_id, step->macro_id, 0,
					   TAVIX_USE_MODE_PCIE);
		ret |= chip0_sync_use_mode(chip_id, step->macro_id, 2,
					   TAVIX_USE_MODE_PCIE);
		ret |= chip0_sync_reuse_reg(chip_id, step->macro_id, &reuse);
		use_mode = (reuse == 0) ? TAVIX_USE_MODE_SATA :
					  TAVIX_USE_MODE_PCIE;
		ret |= chip0_sync_use_mode(chip_id, step->macro_id, 1,
					   use_mode);
		ret |= chip0_sync_use_mode(chip_id, step->macro_id, 3,
					   use_mode);
		// This macro's lanes have been recorded one by one above. Zero keeps the common loop from
		// overwriting them with a single mode, which would turn lanes 0 and 2 into SATA when the
		// register is clear.
		ds_num = 0;
		break;
	case SYNC_MACRO5:
		ret |= chip0_sync_reuse_reg(chip_id, step->macro_id, &reuse);
		use_mode = (reuse != 0) ? TAVIX_USE_MODE_SAS :
					  TAVIX_USE_MODE_PCIE;
		break;
	default:
		break;
	}
	for (ds_id = 0; ds_id < ds_num; ds_id++) {
		ret |= chip0_sync_use_mode(chip_id, step->macro_id, ds_id,
					   use_mode);
	}
	// Codes are combined bitwise, so the result is a reliable zero or non-zero but not always one
	// step's code: 1 and 2 together give 3.
	return ret | chip0_serdes_software_sync_hw(chip_id, step->macro_id,
						   step->refclk0freq_khz,
						   step->refclk1freq_khz);
}

// Walks the table in its order and stops at the first macro that fails, leaving the later ones
// unsynced. The failure is only logged: nothing is returned, so chip0_serdes_software_init still
// succeeds.
void chip0_serdes_software_sync_all(u32 chip_id)
{
	u32 i;
	u32 ret;

	for (i = 0; i < CHIP0_SERDES_ALL_MACRO_NUM; i++) {
		ret = chip0_sync_one_macro(chip_id, &g_chip0_sync_steps[i]);
		if (ret != 0) {
			CHIP0_CHK_ERR(g_chip0_sync_steps[i].call_text, ret);
			return;
		}
	}
}

/* Saved items a lane's record takes as they are, in the order they are read: the lane's own copy,
 * or the macro's single one. */
typedef struct {
	TAVIX_SAVE_TYPE_E save_type;
	// False means the macro holds one value for all its lanes, saved at index 0.
	bool per_lane;
	// Byte offset into the record. The copy writes four bytes there, so the member must be exactly
	// as wide as a u32.
	size_t field; /* a u32 of TAVIX_API_SERDES_INIT_S */
} CHIP0_LANE_ITEM_S;

// A new item needs only a row here; the loop in chip0_serdes_get_lane_init_value picks it up by
// the array's size.
static const CHIP0_LANE_ITEM_S g_chip0_lane_items[] = {
	{ .save_type = TAVIX_SAVE_TYPE_DS_TX_PN,
	  .per_lane = true,
	  .field = offsetof(TAVIX_API_SERDES_INIT_S, tx_pn_cross_en) },
	{ .save_type = TAVIX_SAVE_TYPE_DS_RX_PN,
	  .per_lane = true,
	  .field = offsetof(TAVIX_API_SERDES_INIT_S, rx_pn_cross_en) },
	{ .save_type = TAVIX_SAVE_TYPE_DS_CDR_FREEZE,
	  .per_lane = true,
	  .field = offsetof(TAVIX_API_SERDES_INIT_S, cdr_freeze_en) },
	{ .save_type = TAVIX_SAVE_TYPE_DS_TX_CLK_SEL,
	  .per_lane = true,
	  .field = offsetof(TAVIX_API_SERDES_INIT_S, txclk_sel) },
	{ .save_type = TAVIX_SAVE_TYPE_DS_ALIGNMODE,
	  .per_lane = true,
	  .field = offsetof(TAVIX_API_SERDES_INIT_S, txalignmode) },
	{ .save_type = TAVIX_SAVE_TYPE_DS_PICODE_SEL,
	  .per_lane = true,
	  .field = offsetof(TAVIX_API_SERDES_INIT_S, tx_picode_sel) },
	{ .save_type = TAVIX_SAVE_TYPE_RXTERMCAL,
	  .per_lane = false,
	  .field = offsetof(TAVIX_API_SERDES_INIT_S, rxtermfloating) },
	{ .save_type = TAVIX_SAVE_TYPE_DS_USE_MODE,
	  .per_lane = true,
	  .field = offsetof(TAVIX_API_SERDES_INIT_S, use_mode) },
};
// The item loop writes use_mode through a u32 pointer; an enum of another size would be filled
// partly or spill into its neighbour, so the build is stopped instead.
static_assert(sizeof(TAVIX_USE_MODE_E) == sizeof(u32),
	      "use_mode is read as a u32");

/* One lane's record from the saved state of its macro; the record is changed only when every read
 * succeeded. */
static u32 chip0_serdes_get_lane_init_value(u32 chip_id, u32 phy_sds_id,
					    TAVIX_API_SERDES_INIT_S *record)
{
	// Work is done on a copy of the caller's record, so members without a saved item keep the
	// caller's values and a failed read leaves no half-merged record.
	TAVIX_API_SERDES_INIT_S init = *record;
	u32 macro_id = 0;
	u32 ds_id = 0;
	u32 cs_plan[CHIP_MACRO_CS_MAX] = { 0, 0 };
	u32 ds_plan = 0;
	u32 ret;
	u32 i;

	ret = chip0_serdes_get_phy_2_ds(chip_id, phy_sds_id, &macro_id, &ds_id);
	if (ret != 0) {
		return ret;
	}
	ret = chip0_get_save_uint32(chip_id, macro_id,
				    TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0,
				    &cs_plan[0]);
	ret |= chip0_get_save_uint32(chip_id, macro_id,
				     TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1,
				     &cs_plan[1]);
	// With both plans 0 the macro has no known rate, so the caller's own settings stand and 0 is
	// returned. One non-zero plan is enough to go on.
	if (ret != 0 || (cs_plan[0] == 0 && cs_plan[1] == 0)) {
		return ret;
	}
	init.serdes_rate_type[0] = cs_plan[0];
	init.serdes_rate_type[1] = cs_plan[1];
	ret |= chip0_get_save_uint32(chip_id, macro_id,
				     TAVIX_SAVE_TYPE_CS_REFCLK_SEL, 0,
				     &init.refclk_sel);
	ret |= chip0_get_save_uint32(chip_id, macro_id,
				     TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, ds_id,
				     &ds_plan);
	// The lane's PLL is not saved as such but found by comparing plans: with PLL plans 4 and 7, a
	// lane plan of 7 gives 1 and 4 gives 0. When both PLLs hold the same plan the result is 1.
	init.use_cs_id = (ds_plan == cs_plan[1]) ? 1 : 0;
	for (i = 0; i < ARRAY_SIZE(g_chip0_lane_items); i++) {
		const CHIP0_LANE_ITEM_S *item = &g_chip0_lane_items[i];

		// The offset is added to a byte pointer before the cast, since adding it to a record
		// pointer would step by whole records.
		ret |= chip0_get_save_uint32(
			chip_id, macro_id, item->save_type,
			item->per_lane ? ds_id : 0,
			(u32 *)(void *)((u8 *)&init + item->field));
	}
	if (ret == 0) {
		*record = init;
	}
	return ret;
}

// Merges the saved state into lane_num records, where record i belongs to physical lane
// start_phy_lane + i. The records are input as well as output, so the caller fills in its defaults
// first. A null array is refused even for zero lanes.
u32 chip0_serdes_get_init_value(u32 chip_id, u32 start_phy_lane, u32 lane_num,
				TAVIX_API_SERDES_INIT_S *serdes_init_value)
{
	u32 ret = 0;
	u32 i;

	/* Compared without the sum, which could wrap. */
	if (start_phy_lane > CHIP0_SERDES_ALL_LANE_NUM ||
	    lane_num > CHIP0_SERDES_ALL_LANE_NUM - start_phy_lane) {
		SERDES_PARA_ERR(
			"(start_phy_lane + lane_num) > CHIP0_SERDES_ALL_LANE_NUM");
		return 1;
	}
	if (serdes_init_value == NULL) {
		SERDES_PARA_ERR("serdes_init_value == NULL");
		return 2;
	}
	/* Every lane's failure is reported, not only the last lane's. */
	for (i = 0; i < lane_num; i++) {
		// A failing lane does not stop the others: its record stays as passed in while later lanes
		// are still merged, so a non-zero result can come with some records updated.
		ret |= chip0_serdes_get_lane_init_value(
			chip_id, start_phy_lane + i, &serdes_init_value[i]);
	}
	return ret;
}
