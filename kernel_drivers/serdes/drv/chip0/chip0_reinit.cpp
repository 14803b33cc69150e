/* Re-initialisation of a whole macro from its lanes' records, and of one lane from its saved state. */
#include <safemem.h>

#include "chip0_lane_ops.h"

// Brings lanes up again through chip0_serdes_par_init, either a whole macro or a single lane. The
// macro path takes one record per lane from the caller, checks them, zeroes the saved rate plans
// and forces both init types. The lane path instead builds its one record from the saved state,
// using g_chip0_reinit_items and then the model's tavsd_get_reinit_data, and asks for a lane
// reset. The two meet in the saved DS rate plan: the macro path clears it, and the lane path
// refuses a lane whose plan is 0.
u32 chip0_serdes_macro_reinit(u32 chip_id, u32 macro_id,
			      TAVIX_API_SERDES_INIT_S *serdes_use_info)
{
	const CHIP_MACRO_INFO_S *macro_info;
	u32 phy_sds_id = 0;
	u32 lane_num = 0;
	u32 ret;
	u32 i;

	if (serdes_use_info == NULL) {
		SERDES_PARA_ERR("serdes_use_info == NULL");
		return 1;
	}
	ret = chip0_serdes_get_macro_2_phy_and_num(chip_id, macro_id,
						   &phy_sds_id, &lane_num);
	if (ret != 0) {
		CHIP0_CHK_ERR(
			"chip_serdes_get_macro_2_phy_and_num(chip_id, macro_id, &phy_sds_id, &lane_num)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	/* Refused records must not cost the macro its running state: the bring-up's own checks run
     * before the plans are forgotten, with the status the bring-up would give. */
	ret = chip0_serdes_init_info_chk(chip_id, lane_num, serdes_use_info);
	if (ret != 0) {
		// The first step 4 stands for the bring-up's own step and the second for this function's,
		// so the status matches a refusal from chip0_serdes_par_init below.
		ret = SERDES_STEP(ret, 4);
		CHIP0_CHK_ERR(
			"chip_serdes_par_init(chip_id, lane_num, serdes_use_info)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	macro_info = &chip0_get_serdes_info(chip_id)->chip_macro_info[macro_id];
	// Statuses are OR-ed, so one failed slot does not stop the others from being cleared. The
	// result shows that something failed, but may mix several codes.
	for (i = 0; i < macro_info->cs_num; i++) {
		ret |= chip0_set_save_uint32(chip_id, macro_id,
					     TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, i,
					     0);
	}
	for (i = 0; i < macro_info->ds_num; i++) {
		ret |= chip0_set_save_uint32(chip_id, macro_id,
					     TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, i,
					     0);
	}
	if (ret != 0) {
		CHIP0_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	// The init types are written into the caller's own array, which must hold lane_num records,
	// for example 8 for macro 0 and 4 for macro 3. The caller sees the forced values afterwards.
	for (i = 0; i < lane_num; i++) {
		serdes_use_info[i].cs_init_type = TAVIX_MOUDEL_INIT_FORCE;
		serdes_use_info[i].ds_init_type = TAVIX_MOUDEL_INIT_FORCE;
	}
	ret = chip0_serdes_par_init(chip_id, lane_num, serdes_use_info);
	if (ret != 0) {
		CHIP0_CHK_ERR(
			"chip_serdes_par_init(chip_id, lane_num, serdes_use_info)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

/* The saved lane items the re-init record is filled from, in order, each with its step. */
typedef struct {
	TAVIX_SAVE_TYPE_E item;
	bool per_pll; /* indexed by the lane's PLL, not by the lane */
	// The value is stored through a u32 pointer at this offset, so a narrower member would have
	// its neighbours overwritten.
	size_t member; /* offset of the u32-sized member */
	u32 step;
	const char *call_text;
} CHIP0_REINIT_ITEM_S;

// Steps 6 to 13 lie between the plain return 5 for a lane without a plan and step 14 for the model
// callback. A new row needs a step of its own if its failure is to stay distinguishable.
static const CHIP0_REINIT_ITEM_S g_chip0_reinit_items[] = {
	{ .item = TAVIX_SAVE_TYPE_CS_REFCLK_SEL,
	  .per_pll = true,
	  .member = offsetof(TAVIX_API_SERDES_INIT_S, refclk_sel),
	  .step = 6,
	  .call_text =
		  "tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_CS_REFCLK_SEL, cs_sel_tmp, "
		  "&serdes_use_info.refclk_sel)" },
	{ .item = TAVIX_SAVE_TYPE_DS_TX_PN,
	  .per_pll = false,
	  .member = offsetof(TAVIX_API_SERDES_INIT_S, tx_pn_cross_en),
	  .step = 7,
	  .call_text =
		  "tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_TX_PN, ds_id, "
		  "&serdes_use_info.tx_pn_cross_en)" },
	{ .item = TAVIX_SAVE_TYPE_DS_RX_PN,
	  .per_pll = false,
	  .member = offsetof(TAVIX_API_SERDES_INIT_S, rx_pn_cross_en),
	  .step = 8,
	  .call_text =
		  "tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_RX_PN, ds_id, "
		  "&serdes_use_info.rx_pn_cross_en)" },
	{ .item = TAVIX_SAVE_TYPE_DS_CDR_FREEZE,
	  .per_pll = false,
	  .member = offsetof(TAVIX_API_SERDES_INIT_S, cdr_freeze_en),
	  .step = 9,
	  .call_text =
		  "tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_CDR_FREEZE, ds_id, "
		  "&serdes_use_info.cdr_freeze_en)" },
	{ .item = TAVIX_SAVE_TYPE_DS_TX_CLK_SEL,
	  .per_pll = false,
	  .member = offsetof(TAVIX_API_SERDES_INIT_S, txclk_sel),
	  .step = 10,
	  .call_text =
		  "tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_TX_CLK_SEL, ds_id, "
		  "&serdes_use_info.txclk_sel)" },
	{ .item = TAVIX_SAVE_TYPE_DS_ALIGNMODE,
	  .per_pll = false,
	  .member = offsetof(TAVIX_API_SERDES_INIT_S, txalignmode),
	  .step = 11,
	  .call_text =
		  "tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_ALIGNMODE, ds_id, "
		  "&serdes_use_info.txalignmode)" },
	{ .item = TAVIX_SAVE_TYPE_DS_PICODE_SEL,
	  .per_pll = false,
	  .member = offsetof(TAVIX_API_SERDES_INIT_S, tx_picode_sel),
	  .step = 12,
	  .call_text =
		  "tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_PICODE_SEL, ds_id, "
		  "&serdes_use_info.tx_picode_sel)" },
	{ .item = TAVIX_SAVE_TYPE_DS_USE_MODE,
	  .per_pll = false,
	  .member = offsetof(TAVIX_API_SERDES_INIT_S, use_mode),
	  .step = 13,
	  .call_text =
		  "tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_USE_MODE, ds_id, &serdes_use_info.use_mode)" },
};

// Rebuilds a lane's init record without any input from the caller beyond the calibration version.
// The order matters: the lane is resolved first, then its PLL, because the PLL number decides
// which rate slot and which reference clock item are used.
u32 chip0_serdes_lane_reinit(u32 chip_id, u32 phy_sds_id,
			     TAVIX_CS_CALIB_VER_E cs_calib_ver)
{
	TAVIX_API_SERDES_INIT_S serdes_use_info;
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 cs_sel_tmp = 0;
	u32 ds_id;
	u32 ret;
	u32 i;

	// Fields that no later step fills stay 0, including the rate plan of the PLL the lane does not
	// use, unless the model callback sets them.
	if (memset_s(&serdes_use_info, sizeof(serdes_use_info), 0,
		     sizeof(serdes_use_info)) != EOK) {
		SERDES_PARA_ERR("res != EOK");
		return 1;
	}
	// The step number is passed in, so a failure is returned as it stands instead of being
	// composed again.
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	ds_id = chip_info.ds_id;
	ret = chip0_serdes_get_spine_sel(chip_id, phy_sds_id, &cs_sel_tmp);
	if (ret != 0) {
		CHIP0_CHK_ERR(
			"chip_serdes_get_spine_sel(chip_id, phy_sds_id, &cs_sel_tmp)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	/* The spine select indexes the two PLLs of the record. */
	if (cs_sel_tmp >= CHIP_MACRO_CS_MAX) {
		SERDES_PARA_ERR("cs_sel_tmp >= CHIP_MACRO_CS_MAX");
		return 3;
	}
	// The lane's plan goes into the slot of its own PLL: with cs_sel_tmp 1 and plan 12 the pair
	// becomes { 0, 12 }.
	ret = tavsd_get_save_uint32(
		&chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, ds_id,
		&serdes_use_info.serdes_rate_type[cs_sel_tmp]);
	if (ret != 0) {
		CHIP0_CHK_ERR(
			"tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, ds_id, "
			"&serdes_use_info.serdes_rate_type[cs_sel_tmp])",
			ret);
		return SERDES_STEP(ret, 4);
	}
	// Plan 0 marks a lane with no completed bring-up on record. A macro re-init that fails after
	// clearing the plans can leave its lanes in this state too.
	if (serdes_use_info.serdes_rate_type[cs_sel_tmp] == 0) {
		osal_printf(" phy_sds_id %u not init before\r\n", phy_sds_id);
		return 5;
	}
	serdes_use_info.phy_sds_id = phy_sds_id;
	serdes_use_info.use_cs_id = cs_sel_tmp;
	serdes_use_info.cs_calib_ver = cs_calib_ver;
	for (i = 0; i < ARRAY_SIZE(g_chip0_reinit_items); i++) {
		const CHIP0_REINIT_ITEM_S *row = &g_chip0_reinit_items[i];

		// The index follows the item's own numbering: the reference clock select has two slots per
		// macro, one per PLL, while the other items have one per lane.
		ret = tavsd_get_save_uint32(
			&chip_info, row->item,
			row->per_pll ? cs_sel_tmp : ds_id,
			(u32 *)(void *)((u8 *)&serdes_use_info + row->member));
		if (ret != 0) {
			CHIP0_CHK_ERR(row->call_text, ret);
			return SERDES_STEP(ret, row->step);
		}
	}
	if (tavix_cfg_func->tavsd_get_reinit_data == NULL) {
		SERDES_NULL_FUNC("tavix_cfg_func->tavsd_get_reinit_data");
		return 14;
	}
	// Runs after the table items, so whatever the model writes into the record replaces the value
	// taken from them.
	ret = tavix_cfg_func->tavsd_get_reinit_data(&chip_info, ds_id,
						    &serdes_use_info);
	if (ret != 0) {
		osal_printf("Serdes chk err %s ret 0x%x\r\n", __func__, ret);
		return SERDES_STEP(ret, 14);
	}
	// Set after the callback, so the lane reset request cannot be replaced by it.
	serdes_use_info.ds_init_type = TAVIX_MOUDEL_INIT_LANE_RESET;
	ret = chip0_serdes_par_init(chip_id, 1, &serdes_use_info);
	// The detailed status is only printed here; the caller gets a plain 15, unlike the composed
	// codes of the steps above.
	if (ret != 0) {
		osal_printf(" phy_sds_id %u err ret 0x%x\r\n", phy_sds_id, ret);
		return 15;
	}
	return 0;
}
