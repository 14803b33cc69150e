/* Lane operations of one class slot that must not overlap other work on the macro: the slot runs
 * under the macro's busy words, its status composed once they are given back. */
#include "chip0_lane_ops.h"

u32 chip0_serdes_get_ds_top_status(u32 chip_id, u32 phy_sds_id,
				   TAVIX_DS_TOP_FSM_E *status)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	CHIP0_BUSY_S busy;
	u32 ret;

	if (status == NULL) {
		SERDES_PARA_ERR("status == NULL");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	busy = chip0_busy_take(&chip_info);
	ret = CHIP0_BUSY_SLOT(tavix_cfg_func, tavsd_get_ds_top_status,
			      &chip_info, chip_info.ds_id, status);
	chip0_busy_give(&chip_info, &busy);
	return chip0_slot_ret(__func__, __LINE__, ret, 4);
}

u32 chip0_serdes_set_ds_power(u32 chip_id, u32 phy_sds_id,
			      SERDES_POWER_TYPE_E power_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	CHIP0_BUSY_S busy;
	u32 ret;

	if ((u32)power_type >= SERDES_POWER_END) {
		SERDES_PARA_ERR("power_type >= SERDES_POWER_END");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	busy = chip0_busy_take(&chip_info);
	ret = CHIP0_BUSY_SLOT(tavix_cfg_func, tavsd_set_ds_power, &chip_info,
			      chip_info.ds_id, power_type);
	chip0_busy_give(&chip_info, &busy);
	return chip0_slot_ret(__func__, __LINE__, ret, 3);
}

u32 chip0_serdes_set_adapt_api(u32 chip_id, u32 phy_sds_id,
			       SERDES_ADAPT_API_CFG_S *adapt_cfg)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	CHIP0_BUSY_S busy;
	u32 ret;

	if (adapt_cfg == NULL) {
		SERDES_PARA_ERR("adapt_cfg == NULL");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	busy = chip0_busy_take(&chip_info);
	ret = CHIP0_BUSY_SLOT(tavix_cfg_func, tavsd_set_adapt_api, &chip_info,
			      chip_info.ds_id, adapt_cfg);
	chip0_busy_give(&chip_info, &busy);
	return chip0_slot_ret(__func__, __LINE__, ret, 3);
}

u32 chip0_serdes_set_rx_prbs(u32 chip_id, u32 phy_sds_id,
			     SERDES_PRBS_TYPE_E prbs_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	CHIP0_BUSY_S busy;
	u32 ret;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	busy = chip0_busy_take(&chip_info);
	ret = CHIP0_BUSY_SLOT(tavix_cfg_func, tavsd_set_rx_prbs, &chip_info,
			      chip_info.ds_id, prbs_type);
	chip0_busy_give(&chip_info, &busy);
	return chip0_slot_ret(__func__, __LINE__, ret, 2);
}
