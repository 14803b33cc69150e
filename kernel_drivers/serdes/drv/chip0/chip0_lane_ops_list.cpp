/* chip0's lane operations of the common shapes, generated from the lane list: the argument checks in
 * order, the lane (or the macro) resolved at its step, then one class slot or register-layer call with
 * its status composed. */
#include <safemem.h>

#include "chip0_lane_ops.h"

/* A text result needs both the text and its offset; without them the class writes no text. */
static u32 chip0_sink_given(const char *out_str, const u32 *str_offset)
{
	return (out_str != NULL && str_offset != NULL) ? 1U : 0U;
}

/* The dumps start from the first field in the plain layout. */
static void chip0_dump_sink_init(TAVIX_SERDES_DUMP_S *dump_data, char *out_str,
				 u32 str_len, u32 *str_offset,
				 u32 *cur_field_id)
{
	*cur_field_id = 0;
	dump_data->str_len = str_len;
	dump_data->out_str = out_str;
	dump_data->ptr_str_offset = str_offset;
	dump_data->ptr_cur_field_id = cur_field_id;
	dump_data->log_type = TAVIX_DUMP_LOG_NORMAL;
	dump_data->first_print_flag = 1;
}

/* The context of a field access by name: the id selects the register copy, not a mapped lane. */
static u32 chip0_name_ctx(const char *func, int line, u32 chip_id, u32 macro_id,
			  u32 cs_or_ds_id, const char *field_name,
			  CHIP_SERDES_INFO_ALL_S *chip_info_all)
{
	if (field_name == NULL) {
		chip0_para_err_at(func, line, "field_name == NULL");
		return 1;
	}
	chip0_macro_ctx(chip_id, macro_id, chip_info_all);
	if (macro_id >= chip_info_all->chip_info->chip_macro_num) {
		chip0_para_err_at(func, line,
				  "macro_id >= chip_info->chip_macro_num");
		return 2;
	}
	chip_info_all->ds_id = cs_or_ds_id;
	return 0;
}

/* The opening of a lane operation: the argument checks' status (0 when all passed), else the lane
 * resolved at resolve_step (its class into tavix_cfg_func unless that is NULL). */
static u32 chip0_lane_open(const char *func, int line, u32 checks, u32 chip_id,
			   u32 phy_sds_id, CHIP_SERDES_INFO_ALL_S *chip_info,
			   TAVIX_CFG_FUN_REGISTER_S **tavix_cfg_func,
			   u32 resolve_step)
{
	if (checks != 0) {
		return checks;
	}
	return chip0_lane_resolve(func, line, chip_id, phy_sds_id, chip_info,
				  tavix_cfg_func, resolve_step);
}

#define CHIP0_UNPAREN(...) __VA_ARGS__

#define CHIP0_LANE_OP_DEF_NONE(op, params, ...)
#define CHIP0_LANE_OP_DEF_OWN(op, params, ...)
#define CHIP0_LANE_OP_DEF_LANE(op, params, checks, resolve_step, member,      \
			       slot_step, slot_args)                          \
	u32 chip0_##op params                                                 \
	{                                                                     \
		CHIP_SERDES_INFO_ALL_S chip_info = {};                        \
		TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;              \
		u32 ret = chip0_lane_open(__func__, __LINE__, checks 0,       \
					  chip_id, phy_sds_id, &chip_info,    \
					  &tavix_cfg_func, resolve_step);     \
                                                                              \
		return (ret != 0) ? ret :                                     \
				    CHIP0_SLOT_CALL(tavix_cfg_func, member,   \
						    slot_step,                \
						    CHIP0_UNPAREN slot_args); \
	}
/* As LANE, with the class slot called under the macro's busy words. */
#define CHIP0_LANE_OP_DEF_BUSY(op, params, checks, resolve_step, member,   \
			       slot_step, slot_args)                       \
	u32 chip0_##op params                                              \
	{                                                                  \
		CHIP_SERDES_INFO_ALL_S chip_info = {};                     \
		TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;           \
		CHIP0_BUSY_S busy;                                         \
		u32 ret = chip0_lane_open(__func__, __LINE__, checks 0,    \
					  chip_id, phy_sds_id, &chip_info, \
					  &tavix_cfg_func, resolve_step);  \
                                                                           \
		if (ret != 0) {                                            \
			return ret;                                        \
		}                                                          \
		busy = chip0_busy_take(&chip_info);                        \
		ret = CHIP0_BUSY_SLOT(tavix_cfg_func, member,              \
				      CHIP0_UNPAREN slot_args);            \
		chip0_busy_give(&chip_info, &busy);                        \
		return chip0_slot_ret(__func__, __LINE__, ret, slot_step); \
	}
/* As LANE, for a text result: once the slot succeeded, a missing text or offset gives sink_step. */
#define CHIP0_LANE_OP_DEF_TEXT(op, params, checks, resolve_step, member,   \
			       slot_step, slot_args, sink_step)            \
	u32 chip0_##op params                                              \
	{                                                                  \
		CHIP_SERDES_INFO_ALL_S chip_info = {};                     \
		TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;           \
		u32 ret = chip0_lane_open(__func__, __LINE__, checks 0,    \
					  chip_id, phy_sds_id, &chip_info, \
					  &tavix_cfg_func, resolve_step);  \
                                                                           \
		if (ret == 0) {                                            \
			ret = CHIP0_SLOT_CALL(tavix_cfg_func, member,      \
					      slot_step,                   \
					      CHIP0_UNPAREN slot_args);    \
		}                                                          \
		if (ret == 0 && !chip0_sink_given(out_str, str_offset)) {  \
			ret = sink_step;                                   \
		}                                                          \
		return ret;                                                \
	}
/* A register dump of one lane's copy ds: the class slot walks its fields into the text and gives no
 * status; an empty slot gives empty_step unreported, a missing text or offset sink_step. */
#define CHIP0_LANE_OP_DEF_DUMP(op, params, checks, resolve_step, member,       \
			       empty_step, ds, sink_step)                      \
	u32 chip0_##op params                                                  \
	{                                                                      \
		CHIP_SERDES_INFO_ALL_S chip_info = {};                         \
		TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;               \
		TAVIX_SERDES_DUMP_S dump_data;                                 \
		u32 cur_field_id;                                              \
		u32 ret = chip0_lane_open(__func__, __LINE__, checks 0,        \
					  chip_id, phy_sds_id, &chip_info,     \
					  &tavix_cfg_func, resolve_step);      \
                                                                               \
		if (ret != 0 || tavix_cfg_func->member == NULL) {              \
			return (ret != 0) ? ret : empty_step;                  \
		}                                                              \
		chip0_dump_sink_init(&dump_data, out_str, str_len, str_offset, \
				     &cur_field_id);                           \
		tavix_cfg_func->member(&chip_info, ds, &dump_data);            \
		return chip0_sink_given(out_str, str_offset) ? 0 : sink_step;  \
	}
/* As LANE, for a setter whose value is recorded first (so that a lane re-initialisation restores it):
 * saved goes into the save_field of a record of save_type, written at save_step. */
#define CHIP0_LANE_OP_DEF_SAVED(op, params, checks, resolve_step, save_type,      \
				save_field, saved, save_step, member,             \
				slot_step, slot_args)                             \
	u32 chip0_##op params                                                     \
	{                                                                         \
		TAVIX_SAVE_DATA_U save_data;                                      \
		CHIP_SERDES_INFO_ALL_S chip_info = {};                            \
		TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;                  \
		u32 ret = chip0_lane_open(__func__, __LINE__, checks 0,           \
					  chip_id, phy_sds_id, &chip_info,        \
					  &tavix_cfg_func, resolve_step);         \
                                                                                  \
		if (ret == 0) {                                                   \
			(void)memset_s(&save_data, sizeof(save_data), 0,          \
				       sizeof(save_data));                        \
			save_data.save_field = *saved;                            \
			ret = chip0_call_ret(                                     \
				__func__, __LINE__,                               \
				"chip_info.chip_info->save_process_ptr(chip_id, " \
				"chip_info.macro_id, TAVIX_WRITE, " #save_type    \
				", chip_info.ds_id, &save_data)",                 \
				chip_info.chip_info->save_process_ptr(            \
					chip_id, chip_info.macro_id,              \
					TAVIX_WRITE, save_type,                   \
					chip_info.ds_id, &save_data),             \
				save_step);                                       \
		}                                                                 \
		return (ret != 0) ? ret :                                         \
				    CHIP0_SLOT_CALL(tavix_cfg_func, member,       \
						    slot_step,                    \
						    CHIP0_UNPAREN slot_args);     \
	}
/* One register-layer call on a lane resolved without its class: call with its arguments, at
 * call_step. */
#define CHIP0_LANE_OP_DEF_ADDR(op, params, checks, resolve_step, call,         \
			       call_args, call_step)                           \
	u32 chip0_##op params                                                  \
	{                                                                      \
		CHIP_SERDES_INFO_ALL_S chip_info = {};                         \
		u32 ret = chip0_lane_open(__func__, __LINE__, checks 0,        \
					  chip_id, phy_sds_id, &chip_info,     \
					  NULL, resolve_step);                 \
                                                                               \
		return (ret != 0) ? ret :                                      \
				    chip0_call_ret(__func__, __LINE__,         \
						   #call #call_args,           \
						   call call_args, call_step); \
	}
/* One register-layer call on a field named in a macro's register copy cs_or_ds_id (steps 1 and 2 are
 * the name and the macro). */
#define CHIP0_LANE_OP_DEF_NAME(op, params, call, call_args, call_step)         \
	u32 chip0_##op params                                                  \
	{                                                                      \
		CHIP_SERDES_INFO_ALL_S chip_info_all = {};                     \
		u32 ret = chip0_name_ctx(__func__, __LINE__, chip_id,          \
					 macro_id, cs_or_ds_id, field_name,    \
					 &chip_info_all);                      \
                                                                               \
		return (ret != 0) ? ret :                                      \
				    chip0_call_ret(__func__, __LINE__,         \
						   #call #call_args,           \
						   call call_args, call_step); \
	}
#define CHIP0_LANE_OP_DEF_KIND(chip0, ...) \
	CHIP0_LANE_OP_DEF_##chip0(__VA_ARGS__)
#define CHIP_SERDES_LANE_OP(op, slot, exported, params, args, chip0, \
			    chip0_spec)                              \
	CHIP0_LANE_OP_DEF_KIND(chip0, op, params, CHIP0_UNPAREN chip0_spec)
#include "chip_serdes_lane_ops.h"
#undef CHIP_SERDES_LANE_OP
