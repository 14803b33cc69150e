/* The per-lane PRBS generator setter: it records what it sets before applying it. */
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
