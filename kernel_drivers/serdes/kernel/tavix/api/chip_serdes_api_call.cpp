/* Table lookup shared by the lane functions. No log lines here: the slots log their own failures. */
#include "chip_serdes_api_call.h"

u32 chip_serdes_api_get(u32 chip_id, TAVIX_API_REGISTER_S **api)
{
	if (chip_id >= TAVIX_CHIP_MAX_NUM) {
		return CHIP_SERDES_API_BAD_CHIP;
	}
	*api = tavsd_chip_operations_get(chip_id);
	return (*api == NULL) ? CHIP_SERDES_API_NO_CHIP : 0;
}

u32 chip_serdes_api_ds_2_phy(u32 chip_id, u32 macro_id, u32 ds_id,
			     u32 *phy_sds_id)
{
	TAVIX_API_REGISTER_S *api = NULL;

	if (chip_serdes_api_get(chip_id, &api) != 0 ||
	    api->p_chip_serdes_get_ds_2_phy == NULL) {
		return 1;
	}
	return api->p_chip_serdes_get_ds_2_phy(chip_id, macro_id, ds_id,
					       phy_sds_id);
}
