/* The compiled chip operation table of this chip type and the registration of a chip. */
#include <safemem.h>

#include "chip0_lane_ops.h"
#include "tavsd_registry.h"

TAVIX_API_REGISTER_S g_chip_serdes_api_ptr;

#define CHIP0_API_TABLE_ROW_NONE(slot, op)
/* Every kind but NONE fills its slot with chip0's operation. */
#define CHIP0_API_TABLE_ROW_FILL(slot, op) \
	g_chip_serdes_api_ptr.slot = chip0_##op;
#define CHIP0_API_TABLE_ROW_OWN CHIP0_API_TABLE_ROW_FILL
#define CHIP0_API_TABLE_ROW_LANE CHIP0_API_TABLE_ROW_FILL

TAVIX_API_REGISTER_S *chip_serdes_api_ptr_get(void)
{
	TAVIX_API_REGISTER_S *api = &g_chip_serdes_api_ptr;

	/* Slots 7, 8, 42, 75, 77, 78, 80, 83, 89, 93 and 94 have no operation on this chip type: their
	 * rows in the lane list say NONE, or they are not in the list. */
	api->p_chip_get_serdes_info = chip0_get_serdes_info;
	api->p_chip_serdes_status_get = chip0_serdes_status_get;
	/* Emits the assignment of chip0_<op> to slot for each row of the lane list but the NONE
	 * rows. */
#define CHIP_SERDES_LANE_OP(op, slot, exported, params, args, chip0, \
			    chip0_spec)                              \
	CHIP0_API_TABLE_ROW_##chip0(slot, op)
#include "chip_serdes_lane_ops.h"
#undef CHIP_SERDES_LANE_OP
	(void)memcpy_s(&g_tavix_api_func_ptr, sizeof(g_tavix_api_func_ptr), api,
		       sizeof(*api));
	return api;
}

u32 chip0_serdes_api_register(u32 chip_id)
{
	TAVIX_CHIP_DIFF_INFO_S **chip_diff_info_ptr = NULL;
	TAVIX_API_REGISTER_S *api;
	u32 ret;

	ret = tavsd_chip_diff_info_get(chip_id, &chip_diff_info_ptr);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_chip_diff_info_get(chip_id, &chip_diff_info_ptr)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	if (memset_s(*chip_diff_info_ptr, sizeof(**chip_diff_info_ptr), 0,
		     sizeof(**chip_diff_info_ptr)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 2;
	}
	api = chip_serdes_api_ptr_get();
	if (memcpy_s(&(*chip_diff_info_ptr)->chip_api_fun_ptr,
		     sizeof((*chip_diff_info_ptr)->chip_api_fun_ptr), api,
		     sizeof(*api)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 2;
	}
	return 0;
}
