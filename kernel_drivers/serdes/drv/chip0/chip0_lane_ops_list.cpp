/* chip0's lane operations of the common shape, generated from the LANE rows of the lane list: the
 * argument checks in order, the lane resolved, then one class slot called with its status
 * composed. */
#include "chip0_lane_ops.h"

/* Each field of a LANE row is read through its label (see chip_serdes_lane_fields.h). */
#define CHIP0_RESOLVE_STEP_RESOLVE(step) (step)
#define CHIP0_SLOT_MEMBER_SLOT(member, step) member
#define CHIP0_SLOT_STEP_SLOT(member, step) (step)
#define CHIP0_SLOT_ARGS_LANE_ARGS(...) &chip_info, chip_info.ds_id, __VA_ARGS__
#define CHIP0_SLOT_ARGS_MACRO_ARGS(...) &chip_info __VA_OPT__(, ) __VA_ARGS__
#define CHIP0_CHECK_STATUS_ELSE(status) (status)

/* CHECKS(check...), at most two: each refuses with its own line and status. */
#define CHIP0_CHECK_NOT_NULL(arg, status)                               \
	if ((arg) == NULL) {                                            \
		chip0_para_err_at(__func__, __LINE__, #arg " == NULL"); \
		return CHIP0_CHECK_STATUS_##status;                     \
	}
#define CHIP0_CHECK_BELOW(arg, end, status)                              \
	if ((u32)(arg) >= (end)) {                                       \
		chip0_para_err_at(__func__, __LINE__, #arg " >= " #end); \
		return CHIP0_CHECK_STATUS_##status;                      \
	}
#define CHIP0_CHECKS_0()
#define CHIP0_CHECKS_1(first) CHIP0_CHECK_##first
#define CHIP0_CHECKS_2(first, second) CHIP0_CHECK_##first CHIP0_CHECK_##second
#define CHIP0_CHECKS_PICK(one, two, checks_n, ...) checks_n
#define CHIP0_CHECKS_CHECKS(...)                                     \
	CHIP0_CHECKS_PICK(__VA_ARGS__ __VA_OPT__(, ) CHIP0_CHECKS_2, \
			  CHIP0_CHECKS_1, CHIP0_CHECKS_0, )          \
	(__VA_ARGS__)

/* The slot's name is read before CHIP0_SLOT_CALL names it in its message. */
#define CHIP0_SLOT_CALL_READ(...) CHIP0_SLOT_CALL(__VA_ARGS__)

#define CHIP0_LANE_OP_DEF_NONE(op, params, ...)
#define CHIP0_LANE_OP_DEF_OWN(op, params, ...)
#define CHIP0_LANE_OP_DEF_LANE(op, params, checks, resolve, slot, slot_args) \
	u32 chip0_##op CHIP_SERDES_PARAMS_##params                           \
	{                                                                    \
		CHIP_SERDES_INFO_ALL_S chip_info = {};                       \
		TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;             \
		u32 ret;                                                     \
                                                                             \
		CHIP0_CHECKS_##checks ret = CHIP0_LANE_RESOLVE(              \
			chip_id, phy_sds_id, &chip_info, &tavix_cfg_func,    \
			CHIP0_RESOLVE_STEP_##resolve);                       \
		if (ret != 0) {                                              \
			return ret;                                          \
		}                                                            \
		return CHIP0_SLOT_CALL_READ(tavix_cfg_func,                  \
					    CHIP0_SLOT_MEMBER_##slot,        \
					    CHIP0_SLOT_STEP_##slot,          \
					    CHIP0_SLOT_ARGS_##slot_args);    \
	}
#define CHIP0_UNPAREN(...) __VA_ARGS__
#define CHIP0_LANE_OP_DEF_KIND(chip0, ...) \
	CHIP0_LANE_OP_DEF_##chip0(__VA_ARGS__)

/* Emits chip0_<op> for each LANE row of the lane list. */
#define CHIP_SERDES_LANE_OP(op, slot, exported, params, args, chip0, \
			    chip0_spec)                              \
	CHIP0_LANE_OP_DEF_KIND(chip0, op, params, CHIP0_UNPAREN chip0_spec)
#include "chip_serdes_lane_ops.h"
#undef CHIP_SERDES_LANE_OP
