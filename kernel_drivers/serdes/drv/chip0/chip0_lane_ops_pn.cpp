/* The per-lane polarity setters: they record what they set so that a lane re-initialisation restores
 * it. The other lane operations of the common shape come from the lane list. */
#include "chip0_lane_ops.h"

/* Sets one direction's polarity of the lane, recorded first when record is set, all reported for
 * the setter at func and line. */
static u32 chip0_pn_set(const char *func, int line, u32 chip_id, u32 phy_sds_id,
			SERDES_DIRECTION_E direction, u32 ctl_en, bool record)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	if ((u32)direction >= SERDES_DIRECTION_END) {
		chip0_para_err_at(func, line,
				  "direction >= SERDES_DIRECTION_END");
		return 1;
	}
	/* Only one direction can be recorded per call; TX_RX would be recorded as RX and then refused
	 * by the class, leaving a polarity saved that the lane never got. */
	if (record && direction == SERDES_DIRECTION_TX_RX) {
		chip0_para_err_at(func, line,
				  "direction == SERDES_DIRECTION_TX_RX");
		return 1;
	}
	ret = chip0_lane_resolve(func, line, chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	if (record) {
		ret = tavsd_set_save_uint32(&chip_info,
					    (direction == SERDES_DIRECTION_TX) ?
						    TAVIX_SAVE_TYPE_DS_TX_PN :
						    TAVIX_SAVE_TYPE_DS_RX_PN,
					    chip_info.ds_id, ctl_en);
		ret = chip0_call_ret(func, line, "ret", ret, 3);
		if (ret != 0) {
			return ret;
		}
	}
	return CHIP0_SLOT_CALL_AT(func, line, tavix_cfg_func,
				  tavsd_set_pn_change, 4, &chip_info,
				  chip_info.ds_id, direction, ctl_en);
}

u32 chip0_serdes_set_pn_change(u32 chip_id, u32 phy_sds_id,
			       SERDES_DIRECTION_E direction, u32 ctl_en)
{
	return chip0_pn_set(__func__, __LINE__, chip_id, phy_sds_id, direction,
			    ctl_en, true);
}

u32 chip0_serdes_set_pn_reg(u32 chip_id, u32 phy_sds_id,
			    SERDES_DIRECTION_E direction, u32 ctl_en)
{
	return chip0_pn_set(__func__, __LINE__, chip_id, phy_sds_id, direction,
			    ctl_en, false);
}
