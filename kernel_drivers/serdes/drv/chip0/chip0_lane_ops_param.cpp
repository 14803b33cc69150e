/* Per-lane TX FIR taps read back: the class is asked for the taps in whatever FIR mode it maps them
 * from. The setters are generated from the lane list. */
#include "chip0_lane_ops.h"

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
