/* Per-lane PRBS generator and checker, and the loopback read-back. */
#include "chip0_lane_ops.h"

u32 chip0_serdes_set_tx_prbs(u32 chip_id, u32 phy_sds_id,
			     SERDES_PRBS_TYPE_E prbs_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;
	u32 txclk_sel = 0;
	u32 txalignmode = 0;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	/* The generator runs on the lane's recorded TX clocking. */
	ret = tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_TX_CLK_SEL,
				    chip_info.ds_id, &txclk_sel);
	ret |= tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_ALIGNMODE,
				     chip_info.ds_id, &txalignmode);
	if (ret != 0) {
		CHIP0_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_tx_prbs, 3, &chip_info,
			       chip_info.ds_id, prbs_type, txclk_sel,
			       txalignmode);
}

u32 chip0_serdes_get_tx_prbs(u32 chip_id, u32 phy_sds_id,
			     SERDES_PRBS_TYPE_E *prbs_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if (prbs_type == NULL) {
		SERDES_PARA_ERR("prbs_type == NULL");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_tx_prbs, 3, &chip_info,
			       chip_info.ds_id, prbs_type);
}

u32 chip0_serdes_set_prbs_data(u32 chip_id, u32 phy_sds_id,
			       const TAVIX_PRBS_CUSTOM_DATA_S *custom_data)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if (custom_data == NULL) {
		SERDES_PARA_ERR("custom_data == NULL");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_prbs_data, 3,
			       &chip_info, chip_info.ds_id, custom_data);
}

u32 chip0_serdes_get_rx_prbs(u32 chip_id, u32 phy_sds_id,
			     SERDES_PRBS_TYPE_E *prbs_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if (prbs_type == NULL) {
		SERDES_PARA_ERR("prbs_type == NULL");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_rx_prbs, 3, &chip_info,
			       chip_info.ds_id, prbs_type);
}

u32 chip0_serdes_get_prbs_status(u32 chip_id, u32 phy_sds_id,
				 SERDES_PRBS_STATUS_S *status)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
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
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_prbs_status, 3,
			       &chip_info, chip_info.ds_id, status);
}

u32 chip0_serdes_get_loopback(u32 chip_id, u32 phy_sds_id,
			      SERDES_LOOPBACK_TYPE_E *loopback_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if (loopback_type == NULL) {
		SERDES_PARA_ERR("loopback_type == NULL");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_loopback, 3,
			       &chip_info, chip_info.ds_id, loopback_type);
}
