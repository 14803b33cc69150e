/* Per-lane operations on a lane's macro, power states and resets: one class slot each. */
#include "chip0_lane_ops.h"

// Each function checks its argument if it has one, resolves the lane into chip_info and the class
// table, and returns the composed status of a single class slot. A refused argument returns 1
// before the lane is looked up, so the class is not reached. Slots that work on one lane also get
// chip_info.ds_id, while the macro and MCU slots get chip_info without a lane argument. The
// functions do not record what they set, unlike the polarity, FIR and CTLE setters. The step
// numbers differ between near-identical bodies and shape the status callers see.
u32 chip0_serdes_set_macro_powerup(u32 chip_id, u32 phy_sds_id)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_macro_powerup, 2,
			       &chip_info);
}

// The lane only serves to find the macro here: two lanes of the same macro lead to the same slot
// with the same macro_id.
u32 chip0_serdes_macro_reset(u32 chip_id, u32 phy_sds_id)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_macro_reset, 2,
			       &chip_info);
}

u32 chip0_serdes_set_macro_powerdown(u32 chip_id, u32 phy_sds_id)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	// No lane id is passed on, so a caller that wants to power down a single direction of a lane
	// needs the TX or RX power setters below.
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_macro_powerdown, 2,
			       &chip_info);
}

u32 chip0_serdes_get_ds_power(u32 chip_id, u32 phy_sds_id,
			      SERDES_POWER_TYPE_E *power_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	// The output pointer is checked before the lane is resolved, so with a null pointer and an
	// unknown lane the caller gets 1 for the pointer.
	if (power_type == NULL) {
		SERDES_PARA_ERR("power_type == NULL");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	// The slot gets the caller's pointer directly and nothing is preset here, so the value should
	// be used only when the result is 0.
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_ds_power, 3,
			       &chip_info, chip_info.ds_id, power_type);
}

u32 chip0_serdes_set_tx_power(u32 chip_id, u32 phy_sds_id,
			      SERDES_POWER_TYPE_E power_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	// The cast makes the single comparison cover negative values too: -1 becomes 4294967295 and is
	// refused like SERDES_POWER_END itself.
	if ((u32)power_type >= SERDES_POWER_END) {
		SERDES_PARA_ERR("power_type >= SERDES_POWER_END");
		return 1;
	}
	// The resolve step is 2 here but 1 in the matching getter, so folding the two into one helper
	// must carry the step along or the failure status changes.
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_tx_power, 3,
			       &chip_info, chip_info.ds_id, power_type);
}

u32 chip0_serdes_get_tx_power(u32 chip_id, u32 phy_sds_id,
			      SERDES_POWER_TYPE_E *power_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if (power_type == NULL) {
		SERDES_PARA_ERR("power_type == NULL");
		return 1;
	}
	// For TX the getter resolves with step 1 and the setter with 2; for RX below it is the other
	// way round.
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_tx_power, 3,
			       &chip_info, chip_info.ds_id, power_type);
}

u32 chip0_serdes_set_rx_power(u32 chip_id, u32 phy_sds_id,
			      SERDES_POWER_TYPE_E power_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if ((u32)power_type >= SERDES_POWER_END) {
		SERDES_PARA_ERR("power_type >= SERDES_POWER_END");
		return 1;
	}
	// Step 1 belongs to this setter, although its TX counterpart uses 2.
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_rx_power, 3,
			       &chip_info, chip_info.ds_id, power_type);
}

u32 chip0_serdes_get_rx_power(u32 chip_id, u32 phy_sds_id,
			      SERDES_POWER_TYPE_E *power_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if (power_type == NULL) {
		SERDES_PARA_ERR("power_type == NULL");
		return 1;
	}
	// Step 2 here, where the TX getter uses 1.
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_rx_power, 3,
			       &chip_info, chip_info.ds_id, power_type);
}

u32 chip0_serdes_set_mcu_reset(u32 chip_id, u32 phy_sds_id,
			       SERDES_RESET_TYPE_E reset_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	// SERDES_RESET_END is the first refused value; each value below it goes to the class
	// unchanged.
	if ((u32)reset_type >= SERDES_RESET_END) {
		SERDES_PARA_ERR("reset_type >= SERDES_RESET_END");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	// The reset type follows chip_info directly, without chip_info.ds_id. Adding the lane id as in
	// the reset setters below would not match this slot's arguments.
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_mcu_reset, 3,
			       &chip_info, reset_type);
}

u32 chip0_serdes_set_ds_api_reset(u32 chip_id, u32 phy_sds_id,
				  SERDES_RESET_TYPE_E ctle_reset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if ((u32)ctle_reset >= SERDES_RESET_END) {
		SERDES_PARA_ERR("ctle_reset >= SERDES_RESET_END");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	// This slot takes the lane id before the reset type, as the TX and RX reset slots do.
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_ds_api_reset, 3,
			       &chip_info, chip_info.ds_id, ctle_reset);
}

u32 chip0_serdes_set_tx_reset(u32 chip_id, u32 phy_sds_id,
			      SERDES_RESET_TYPE_E reset_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if ((u32)reset_type >= SERDES_RESET_END) {
		SERDES_PARA_ERR("reset_type >= SERDES_RESET_END");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	// The TX and RX resets share checks and step numbers; only the slot differs, so a change to
	// one status scheme belongs in both.
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_tx_reset, 3,
			       &chip_info, chip_info.ds_id, reset_type);
}

u32 chip0_serdes_set_rx_reset(u32 chip_id, u32 phy_sds_id,
			      SERDES_RESET_TYPE_E reset_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if ((u32)reset_type >= SERDES_RESET_END) {
		SERDES_PARA_ERR("reset_type >= SERDES_RESET_END");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_rx_reset, 3,
			       &chip_info, chip_info.ds_id, reset_type);
}
