/* Lane operations of one class slot that must not overlap other work on the macro: the slot runs
 * under the macro's busy words, its status composed once they are given back. */
#include "chip0_lane_ops.h"

/* One class slot on the lane's copy, its operand behind arg. */
typedef u32 (*CHIP0_SLOT_RUN_F)(const TAVIX_CFG_FUN_REGISTER_S *cfg,
				CTX_S *chip_info, void *arg);

/* Resolves the lane (a failure composed with resolve_step), runs the slot under the busy words and
 * composes its status with slot_step, all reported for the operation at func and line. */
static u32 chip0_busy_slot_run(const char *func, int line, u32 chip_id,
			       u32 phy_sds_id, u32 resolve_step,
			       CHIP0_SLOT_RUN_F run, void *arg, u32 slot_step)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	CHIP0_BUSY_S busy;
	u32 ret;

	ret = chip0_lane_resolve(func, line, chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, resolve_step);
	if (ret != 0) {
		return ret;
	}
	busy = chip0_busy_take(&chip_info);
	ret = run(tavix_cfg_func, &chip_info, arg);
	chip0_busy_give(&chip_info, &busy);
	return chip0_slot_ret(func, line, ret, slot_step);
}

static u32 chip0_ds_top_status_slot(const TAVIX_CFG_FUN_REGISTER_S *cfg,
				    CTX_S *chip_info, void *arg)
{
	return CHIP0_BUSY_SLOT(cfg, tavsd_get_ds_top_status, chip_info,
			       chip_info->ds_id, (TAVIX_DS_TOP_FSM_E *)arg);
}

u32 chip0_serdes_get_ds_top_status(u32 chip_id, u32 phy_sds_id,
				   TAVIX_DS_TOP_FSM_E *status)
{
	if (status == NULL) {
		SERDES_PARA_ERR("status == NULL");
		return 1;
	}
	return chip0_busy_slot_run(__func__, __LINE__, chip_id, phy_sds_id, 2,
				   chip0_ds_top_status_slot, status, 4);
}

static u32 chip0_ds_power_slot(const TAVIX_CFG_FUN_REGISTER_S *cfg,
			       CTX_S *chip_info, void *arg)
{
	return CHIP0_BUSY_SLOT(cfg, tavsd_set_ds_power, chip_info,
			       chip_info->ds_id, *(SERDES_POWER_TYPE_E *)arg);
}

u32 chip0_serdes_set_ds_power(u32 chip_id, u32 phy_sds_id,
			      SERDES_POWER_TYPE_E power_type)
{
	if ((u32)power_type >= SERDES_POWER_END) {
		SERDES_PARA_ERR("power_type >= SERDES_POWER_END");
		return 1;
	}
	return chip0_busy_slot_run(__func__, __LINE__, chip_id, phy_sds_id, 2,
				   chip0_ds_power_slot, &power_type, 3);
}

static u32 chip0_adapt_api_slot(const TAVIX_CFG_FUN_REGISTER_S *cfg,
				CTX_S *chip_info, void *arg)
{
	return CHIP0_BUSY_SLOT(cfg, tavsd_set_adapt_api, chip_info,
			       chip_info->ds_id, (SERDES_ADAPT_API_CFG_S *)arg);
}

u32 chip0_serdes_set_adapt_api(u32 chip_id, u32 phy_sds_id,
			       SERDES_ADAPT_API_CFG_S *adapt_cfg)
{
	if (adapt_cfg == NULL) {
		SERDES_PARA_ERR("adapt_cfg == NULL");
		return 1;
	}
	return chip0_busy_slot_run(__func__, __LINE__, chip_id, phy_sds_id, 2,
				   chip0_adapt_api_slot, adapt_cfg, 3);
}

static u32 chip0_rx_prbs_slot(const TAVIX_CFG_FUN_REGISTER_S *cfg,
			      CTX_S *chip_info, void *arg)
{
	return CHIP0_BUSY_SLOT(cfg, tavsd_set_rx_prbs, chip_info,
			       chip_info->ds_id, *(SERDES_PRBS_TYPE_E *)arg);
}

u32 chip0_serdes_set_rx_prbs(u32 chip_id, u32 phy_sds_id,
			     SERDES_PRBS_TYPE_E prbs_type)
{
	return chip0_busy_slot_run(__func__, __LINE__, chip_id, phy_sds_id, 1,
				   chip0_rx_prbs_slot, &prbs_type, 2);
}
