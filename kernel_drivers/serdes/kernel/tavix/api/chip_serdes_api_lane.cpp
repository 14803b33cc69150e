/* The lane API: the functions of the list, and the few with their own checks or lane lookup. */
#include "chip_serdes_api.h"
#include "chip_serdes_api_call.h"

#define CHIP_SERDES_EXPORT_INTERNAL(op)
#define CHIP_SERDES_EXPORT_EXPORTED(op) EXPORT_SYMBOL(chip_##op);

/* Emits chip_<op> for each row of the lane list, and its EXPORT_SYMBOL where the row says EXPORTED:
 * the slot's own status, or CHIP_SERDES_API_NO_FUNC for an empty slot (never called). */
#define CHIP_SERDES_LANE_OP(op, slot, exported, params, args, chip0, \
			    chip0_spec)                              \
	u32 chip_##op CHIP_SERDES_PARAMS_##params                    \
	{                                                            \
		TAVIX_API_REGISTER_S *api = NULL;                    \
		u32 ret = chip_serdes_api_get(chip_id, &api);        \
                                                                     \
		if (ret != 0) {                                      \
			return ret;                                  \
		}                                                    \
		if (api->slot == NULL) {                             \
			return CHIP_SERDES_API_NO_FUNC;              \
		}                                                    \
		return api->slot CHIP_SERDES_ARGS_##args;            \
	}                                                            \
	CHIP_SERDES_EXPORT_##exported(op)
#include "chip_serdes_lane_ops.h"
#undef CHIP_SERDES_LANE_OP

void *chip_get_serdes_info(u32 chip_id)
{
	/* A registered table always has its topology slot filled. */
	TAVIX_API_REGISTER_S *api = tavsd_chip_operations_get(chip_id);

	if (api == NULL) {
		return NULL;
	}
	return (void *)api->p_chip_get_serdes_info(chip_id);
}

u32 chip_serdes_status_get(TAVIX_KEY_STATUS_S *pst_key,
			   TAVIX_DATA_STATUS_S *pst_data)
{
	if (pst_key == NULL || pst_data == NULL) {
		return CHIP_SERDES_API_NO_RECORD;
	}
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(pst_key->chip_id, &api) ?:
		       ((api->p_chip_serdes_status_get == NULL) ?
				(u32)CHIP_SERDES_API_NO_FUNC :
				api->p_chip_serdes_status_get(pst_key,
							      pst_data));
}
EXPORT_SYMBOL(chip_serdes_status_get);

u32 chip_serdes_set_lane_power(u32 chip_id, u32 macro_id, u32 ds_id,
			       SERDES_POWER_TYPE_E power_type)
{
	u32 phy_sds_id = 0;

	if (chip_serdes_api_ds_2_phy(chip_id, macro_id, ds_id, &phy_sds_id) !=
	    0) {
		return CHIP_SERDES_API_BAD_CHIP;
	}
	return chip_serdes_set_ds_power(chip_id, phy_sds_id, power_type);
}
EXPORT_SYMBOL(chip_serdes_set_lane_power);

u32 chip_serdes_set_loop_back(u32 chip_id, u32 macro_id, u32 ds_id,
			      SERDES_LOOPBACK_TYPE_E loopback_type)
{
	u32 phy_sds_id = 0;

	if (chip_serdes_api_ds_2_phy(chip_id, macro_id, ds_id, &phy_sds_id) !=
	    0) {
		return CHIP_SERDES_API_BAD_CHIP;
	}
	return chip_serdes_set_loopback(chip_id, phy_sds_id, loopback_type);
}
EXPORT_SYMBOL(chip_serdes_set_loop_back);
