/* Per-lane polarity, bit order, CDR freeze, loss of signal and clock spine. The polarity setter
 * records what it sets so that a lane re-initialisation restores it. */
#include "chip0_lane_ops.h"

u32 chip0_serdes_get_spine_sel(u32 chip_id, u32 phy_sds_id, u32 *spine_sel)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if (spine_sel == NULL) {
		SERDES_PARA_ERR("spine_sel == NULL");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_spine_sel, 3,
			       &chip_info, chip_info.ds_id, spine_sel);
}

u32 chip0_serdes_set_pn_change(u32 chip_id, u32 phy_sds_id,
			       SERDES_DIRECTION_E direction, u32 ctl_en)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if ((u32)direction >= SERDES_DIRECTION_END) {
		SERDES_PARA_ERR("direction >= SERDES_DIRECTION_END");
		return 1;
	}
	/* Only one direction can be recorded per call; TX_RX would be recorded as RX and then refused
     * by the class, leaving a polarity saved that the lane never got. */
	if (direction == SERDES_DIRECTION_TX_RX) {
		SERDES_PARA_ERR("direction == SERDES_DIRECTION_TX_RX");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_set_save_uint32(&chip_info,
				    (direction == SERDES_DIRECTION_TX) ?
					    TAVIX_SAVE_TYPE_DS_TX_PN :
					    TAVIX_SAVE_TYPE_DS_RX_PN,
				    chip_info.ds_id, ctl_en);
	if (ret != 0) {
		CHIP0_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_pn_change, 4,
			       &chip_info, chip_info.ds_id, direction, ctl_en);
}

u32 chip0_serdes_set_pn_reg(u32 chip_id, u32 phy_sds_id,
			    SERDES_DIRECTION_E direction, u32 ctl_en)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if ((u32)direction >= SERDES_DIRECTION_END) {
		SERDES_PARA_ERR("direction >= SERDES_DIRECTION_END");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_pn_change, 4,
			       &chip_info, chip_info.ds_id, direction, ctl_en);
}

u32 chip0_serdes_get_pn_change(u32 chip_id, u32 phy_sds_id,
			       SERDES_DIRECTION_E direction, u32 *ctl_en)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if (ctl_en == NULL) {
		SERDES_PARA_ERR("ctl_en == NULL");
		return 1;
	}
	if ((u32)direction >= SERDES_DIRECTION_END) {
		SERDES_PARA_ERR("direction >= SERDES_DIRECTION_END");
		return 2;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 3);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_pn_change, 4,
			       &chip_info, chip_info.ds_id, direction, ctl_en);
}

u32 chip0_serdes_set_bitorder(u32 chip_id, u32 phy_sds_id,
			      SERDES_DIRECTION_E direction,
			      SERDES_BITORDER_E bitordes)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if ((u32)direction >= SERDES_DIRECTION_END) {
		SERDES_PARA_ERR("direction >= SERDES_DIRECTION_END");
		return 1;
	}
	if ((u32)bitordes >= SERDES_BITORDER_END) {
		SERDES_PARA_ERR("bitordes >= SERDES_BITORDER_END");
		return 2;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 3);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_bitorder, 4,
			       &chip_info, chip_info.ds_id, direction,
			       bitordes);
}

u32 chip0_serdes_get_bitorder(u32 chip_id, u32 phy_sds_id,
			      SERDES_DIRECTION_E direction,
			      SERDES_BITORDER_E *bitordes)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if (bitordes == NULL) {
		SERDES_PARA_ERR("bitordes == NULL");
		return 1;
	}
	if ((u32)direction >= SERDES_DIRECTION_END) {
		SERDES_PARA_ERR("direction >= SERDES_DIRECTION_END");
		return 2;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 3);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_bitorder, 4,
			       &chip_info, chip_info.ds_id, direction,
			       bitordes);
}

u32 chip0_serdes_set_cdr_freeze(u32 chip_id, u32 phy_sds_id, u32 ctl_en)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_cdr_freeze, 2,
			       &chip_info, chip_info.ds_id, ctl_en);
}

u32 chip0_serdes_get_alos_status(u32 chip_id, u32 phy_sds_id, u32 *alos_flag)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if (alos_flag == NULL) {
		SERDES_PARA_ERR("alos_flag == NULL");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_alos_status, 3,
			       &chip_info, chip_info.ds_id, alos_flag);
}
