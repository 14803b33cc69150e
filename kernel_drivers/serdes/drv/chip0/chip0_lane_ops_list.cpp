/* chip0's lane operations of the common shape, generated from the lane list: the argument checks in
 * order, the lane resolved (its step), then one class slot called with its status composed. */
#include "chip0_lane_ops.h"

#define CHIP0_UNPAREN(...) __VA_ARGS__

#define CHIP0_LANE_OP_DEF_NONE(op, params, ...)
#define CHIP0_LANE_OP_DEF_OWN(op, params, ...)
#define CHIP0_LANE_OP_DEF_LANE(op, params, checks, resolve_step, member,  \
			       slot_step, slot_args)                      \
	u32 chip0_##op params                                             \
	{                                                                 \
		CHIP_SERDES_INFO_ALL_S chip_info = {};                    \
		TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;          \
		u32 ret;                                                  \
                                                                          \
		ret = checks 0;                                           \
		if (ret != 0) {                                           \
			return ret;                                       \
		}                                                         \
		ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info, \
					 &tavix_cfg_func, resolve_step);  \
		if (ret != 0) {                                           \
			return ret;                                       \
		}                                                         \
		return CHIP0_SLOT_CALL(tavix_cfg_func, member, slot_step, \
				       CHIP0_UNPAREN slot_args);          \
	}
/* As LANE, with the class slot called under the macro's busy words. */
#define CHIP0_LANE_OP_DEF_BUSY(op, params, checks, resolve_step, member,   \
			       slot_step, slot_args)                       \
	u32 chip0_##op params                                              \
	{                                                                  \
		CHIP_SERDES_INFO_ALL_S chip_info = {};                     \
		TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;           \
		CHIP0_BUSY_S busy;                                         \
		u32 ret;                                                   \
                                                                           \
		ret = checks 0;                                            \
		if (ret != 0) {                                            \
			return ret;                                        \
		}                                                          \
		ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,  \
					 &tavix_cfg_func, resolve_step);   \
		if (ret != 0) {                                            \
			return ret;                                        \
		}                                                          \
		busy = chip0_busy_take(&chip_info);                        \
		ret = CHIP0_BUSY_SLOT(tavix_cfg_func, member,              \
				      CHIP0_UNPAREN slot_args);            \
		chip0_busy_give(&chip_info, &busy);                        \
		return chip0_slot_ret(__func__, __LINE__, ret, slot_step); \
	}
#define CHIP0_LANE_OP_DEF_KIND(chip0, ...) \
	CHIP0_LANE_OP_DEF_##chip0(__VA_ARGS__)
#define CHIP_SERDES_LANE_OP(op, slot, exported, params, args, chip0, \
			    chip0_spec)                              \
	CHIP0_LANE_OP_DEF_KIND(chip0, op, params, CHIP0_UNPAREN chip0_spec)
#include "chip_serdes_lane_ops.h"
#undef CHIP_SERDES_LANE_OP
