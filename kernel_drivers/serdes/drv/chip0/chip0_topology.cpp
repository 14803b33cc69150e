/* The topology root, lane id conversions, busy records and lane context lookup. All chips share one
 * topology, so the chip id of the conversions is accepted and ignored. */
#include "chip0_serdes.h"
#include "tavsd_cfg_func.h"

// The initialisers are positional and must follow the member order of CHIP_SERDES_INFO_S. Each
// table is paired with its entry count, which the lookups in this module use as their bound.
const CHIP_SERDES_INFO_S g_chip0_serdes_info = {
	g_chip0_macro_info,	      CHIP0_SERDES_ALL_MACRO_NUM,
	g_chip0_serdes_map,	      CHIP0_SERDES_ALL_LANE_NUM,
	g_chip0_serdes_plan,	      CHIP0_SERDES_PLAN_NUM,
	chip0_serdes_save_process,    chip0_get_serdes_macro_use,
	chip0_serdes_top_set_process,
};

// Unlike the topology, this state is kept per chip. Callers get pointers into the array, so they
// change the live record and not a copy.
CHIP_MACRO_USE_S g_chip0_macro_use[CHIP0_CHIP_NUM][CHIP0_SERDES_ALL_MACRO_NUM];

// The result is the same object for any chip id and is never NULL, which is why callers use it
// without a check, some even before they validate the chip id.
const CHIP_SERDES_INFO_S *chip0_get_serdes_info(u32 chip_id)
{
	(void)chip_id;
	return &g_chip0_serdes_info;
}

// A NULL output turns the call into a query for the console: it prints the answer and returns 2.
// An id beyond the map returns 1.
u32 chip0_serdes_get_phy_2_macro(u32 chip_id, u32 phy_sds_id, u32 *macro_id)
{
	const CHIP_SERDES_INFO_S *chip_info = chip0_get_serdes_info(chip_id);

	if (phy_sds_id >= chip_info->chip_phy_serdes_num) {
		SERDES_PARA_ERR("phy_sds_id >= chip_info->chip_phy_serdes_num");
		return 1;
	}
	if (macro_id == NULL) {
		osal_printf("\nphy_sds_id %u is belong to macro %u ",
			    phy_sds_id,
			    chip_info->chip_serdes_map[phy_sds_id].macro_id);
		return 2;
	}
	*macro_id = chip_info->chip_serdes_map[phy_sds_id].macro_id;
	return 0;
}

// Both outputs are needed. If either is NULL, neither is written and the pair is printed instead,
// with status 2.
u32 chip0_serdes_get_phy_2_ds(u32 chip_id, u32 phy_sds_id, u32 *macro_id,
			      u32 *ds_id)
{
	const CHIP_SERDES_INFO_S *chip_info = chip0_get_serdes_info(chip_id);

	if (phy_sds_id >= chip_info->chip_phy_serdes_num) {
		SERDES_PARA_ERR("phy_sds_id >= chip_info->chip_phy_serdes_num");
		return 1;
	}
	if (macro_id == NULL || ds_id == NULL) {
		osal_printf("\nphy_sds_id %u is macro %u ds %u ", phy_sds_id,
			    chip_info->chip_serdes_map[phy_sds_id].macro_id,
			    chip_info->chip_serdes_map[phy_sds_id].ds_id);
		return 2;
	}
	*macro_id = chip_info->chip_serdes_map[phy_sds_id].macro_id;
	*ds_id = chip_info->chip_serdes_map[phy_sds_id].ds_id;
	return 0;
}

// The map is indexed by physical lane, so the reverse direction is a linear search. The statuses
// are swapped against the forward lookups: 2 means that no lane matches, and 1 means that the
// output was NULL and the answer was printed.
u32 chip0_serdes_get_ds_2_phy(u32 chip_id, u32 macro_id, u32 ds_id,
			      u32 *phy_sds_id)
{
	const CHIP_SERDES_INFO_S *chip_info = chip0_get_serdes_info(chip_id);
	u32 i;

	for (i = 0; i < chip_info->chip_phy_serdes_num; i++) {
		if (chip_info->chip_serdes_map[i].macro_id == macro_id &&
		    chip_info->chip_serdes_map[i].ds_id == ds_id) {
			break;
		}
	}
	if (i >= chip_info->chip_phy_serdes_num) {
		return 2;
	}
	if (phy_sds_id == NULL) {
		osal_printf("\nmacro %u ds %u is phy_sds_id %u ", macro_id,
			    ds_id, i);
		return 1;
	}
	*phy_sds_id = i;
	return 0;
}

// The search runs upwards, so the result is the lowest physical lane id of the macro. A macro
// without lanes in the map returns 1, without a message.
u32 chip0_serdes_get_macro_2_first_phy(u32 chip_id, u32 macro_id,
				       u32 *phy_sds_id)
{
	const CHIP_SERDES_INFO_S *chip_info = chip0_get_serdes_info(chip_id);
	u32 i;

	for (i = 0; i < chip_info->chip_phy_serdes_num; i++) {
		if (chip_info->chip_serdes_map[i].macro_id == macro_id) {
			break;
		}
	}
	if (i >= chip_info->chip_phy_serdes_num) {
		return 1;
	}
	if (phy_sds_id == NULL) {
		osal_printf("\nmacro_id %u first_phy is %u ", macro_id, i);
		return 2;
	}
	*phy_sds_id = i;
	return 0;
}

// Scans the whole map, remembering the first hit and counting all of them. For map entries of
// macros 3, 3, 4, 4, 4, macro 4 gives first 2 and count 3. The two describe a usable range only
// while a macro's lanes are adjacent in the map. A valid macro with no lanes gives 0 and 0 with
// status 0.
u32 chip0_serdes_get_macro_2_phy_and_num(u32 chip_id, u32 macro_id,
					 u32 *first_phy, u32 *ds_num)
{
	const CHIP_SERDES_INFO_S *chip_info = chip0_get_serdes_info(chip_id);
	u32 first = 0;
	u32 num = 0;
	u32 i;

	if (macro_id >= chip_info->chip_macro_num) {
		SERDES_PARA_ERR("macro_id >= chip_info->chip_macro_num");
		return 1;
	}
	for (i = 0; i < chip_info->chip_phy_serdes_num; i++) {
		if (chip_info->chip_serdes_map[i].macro_id != macro_id) {
			continue;
		}
		if (num == 0) {
			first = i;
		}
		num++;
	}
	if (first_phy == NULL) {
		osal_printf("\nmacro_id %u first_phy is %u ", macro_id, first);
		return 2;
	}
	if (ds_num == NULL) {
		osal_printf("\nmacro_id %u ds_num is %u ", macro_id, num);
		return 3;
	}
	*first_phy = first;
	*ds_num = num;
	return 0;
}

/* The chip temperature is not measured on this chip; the caller's value stays as it was. */
u32 chip0_get_temperature(u32 chip_id, int32 *temperature)
{
	(void)chip_id;
	(void)temperature;
	return 0;
}

// Hands out the address of the busy record through a void pointer. Status 2 covers both a bad
// macro id and a NULL output.
u32 chip0_get_serdes_macro_use(void **macro_use_info, u32 chip_id, u32 macro_id)
{
	const CHIP_SERDES_INFO_S *chip_serdes_info =
		chip0_get_serdes_info(chip_id);

	if (chip_id >= CHIP0_CHIP_NUM) {
		SERDES_PARA_ERR("chip_id >= CHIP0_CHIP_NUM");
		return 1;
	}
	if (macro_id >= chip_serdes_info->chip_macro_num) {
		SERDES_PARA_ERR("macro_id >= chip_serdes_info->chip_macro_num");
		return 2;
	}
	if (macro_use_info == NULL) {
		SERDES_PARA_ERR("macro_use_info == NULL");
		return 2;
	}
	*macro_use_info = &g_chip0_macro_use[chip_id][macro_id];
	return 0;
}

// Gathers what a caller needs to work on one lane: the topology, the lane's place in it and the
// function table for its macro's model. Either output may be NULL and is then skipped. If the lane
// id cannot be converted, neither is touched.
u32 chip0_get_serdes_info_all(u32 chip_id, u32 phy_sds_id, void *chip_info,
			      void **tavix_cfg_func)
{
	const CHIP_SERDES_INFO_S *chip_serdes_info =
		chip0_get_serdes_info(chip_id);
	CHIP_SERDES_INFO_ALL_S *lane_ctx = (CHIP_SERDES_INFO_ALL_S *)chip_info;
	u32 macro_id = 0;
	u32 ds_id = 0;
	u32 ret;

	ret = chip0_serdes_get_phy_2_ds(chip_id, phy_sds_id, &macro_id, &ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"chip_serdes_get_phy_2_ds(chip_id, phy_sds_id, &macro_id, &ds_id)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	if (lane_ctx != NULL) {
		lane_ctx->chip_info = chip_serdes_info;
		lane_ctx->chip_id = chip_id;
		lane_ctx->macro_id = macro_id;
		lane_ctx->ds_id = ds_id;
	}
	if (tavix_cfg_func != NULL) {
		*tavix_cfg_func = tavsd_cfg_fun_ptr_get(
			chip_serdes_info->chip_macro_info[macro_id].tavix_model);
	}
	return 0;
}
