/* Per-lane TX FIR taps and RX CTLE parameters. The setters record what they set first, so that a
 * lane re-initialisation restores it; the taps are read back in whatever FIR mode the class maps
 * them from. */
#include <safemem.h>

#include "chip0_lane_ops.h"

/* Resolves the lane and records a parameter the caller is about to set (save_text names the
 * record's call, save_step composes its failure), all reported for the setter at func and line. */
static u32 chip0_lane_param_save(const char *func, int line, u32 chip_id,
				 u32 phy_sds_id,
				 CHIP_SERDES_INFO_ALL_S *chip_info,
				 TAVIX_CFG_FUN_REGISTER_S **tavix_cfg_func,
				 TAVIX_SAVE_TYPE_E save_type,
				 TAVIX_SAVE_DATA_U *save_data,
				 const char *save_text, u32 save_step)
{
	u32 ret;

	ret = chip0_lane_resolve(func, line, chip_id, phy_sds_id, chip_info,
				 tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	ret = chip_info->chip_info->save_process_ptr(
		chip_id, chip_info->macro_id, TAVIX_WRITE, save_type,
		chip_info->ds_id, save_data);
	return chip0_call_ret(func, line, save_text, ret, save_step);
}

u32 chip0_serdes_set_tx_fir(u32 chip_id, u32 phy_sds_id,
			    const TAVIX_TX_FIR_PARA_S *ds_pre_post)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	TAVIX_SAVE_DATA_U save_data;
	u32 ret;

	if (ds_pre_post == NULL) {
		SERDES_PARA_ERR("ds_pre_post == NULL");
		return 1;
	}
	(void)memset_s(&save_data, sizeof(save_data), 0, sizeof(save_data));
	save_data.tx_fir = *ds_pre_post;
	ret = chip0_lane_param_save(
		__func__, __LINE__, chip_id, phy_sds_id, &chip_info,
		&tavix_cfg_func, TAVIX_SAVE_TYPE_DS_TX_PARA, &save_data,
		"chip_info.chip_info->save_process_ptr(chip_id, chip_info.macro_id, TAVIX_WRITE, TAVIX_SAVE_TYPE_DS_TX_PARA, chip_info.ds_id, &save_data)",
		3);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_tx_fir, 4, &chip_info,
			       chip_info.ds_id,
			       TAVIX_SERDES_FIR_MODE_FS_BASE_ON_64,
			       ds_pre_post);
}

u32 chip0_serdes_get_tx_fir(u32 chip_id, u32 phy_sds_id,
			    TAVIX_TX_FIR_PARA_S *ds_pre_post)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;
	TAVIX_SERDES_FIR_MODE_E mode = TAVIX_SERDES_FIR_MODE_AUTO_MAPPING_ONLY;

	if (ds_pre_post == NULL) {
		SERDES_PARA_ERR("ds_pre_post == NULL");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_get_tx_fir, 2, &chip_info,
			       chip_info.ds_id, &mode, ds_pre_post);
}

u32 chip0_serdes_set_rx_para(u32 chip_id, u32 phy_sds_id,
			     const TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	TAVIX_SAVE_DATA_U save_data;
	u32 ret;

	if (ctle_cfg == NULL) {
		SERDES_PARA_ERR("ctle_cfg == NULL");
		return 1;
	}
	(void)memset_s(&save_data, sizeof(save_data), 0, sizeof(save_data));
	save_data.ctle_data = *ctle_cfg;
	ret = chip0_lane_param_save(
		__func__, __LINE__, chip_id, phy_sds_id, &chip_info,
		&tavix_cfg_func, TAVIX_SAVE_TYPE_DS_RX_PARA, &save_data,
		"chip_info.chip_info->save_process_ptr(chip_id, chip_info.macro_id, TAVIX_WRITE, TAVIX_SAVE_TYPE_DS_RX_PARA, chip_info.ds_id, &save_data)",
		4);
	if (ret != 0) {
		return ret;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_rx_para, 3, &chip_info,
			       chip_info.ds_id, ctle_cfg);
}
