/* Register and field access by name (case-insensitive), as the tool uses it. */
#include <safemem.h>

#include "tavsd_cfg_func.h"
#include "tavsd_reg.h"

// Finds a map entry by comparing names without regard to case, then passes its ids to the ordinary
// field read or write. The search is linear over the current model's map, takes the first match
// and copies the descriptor out, leaving the output untouched when nothing matches. Both public
// accessors share one helper that differs only in direction.
u32 tavsd_name_search(const CHIP_SERDES_INFO_ALL_S *chip_info,
		      const char *field_name, SERDES_REG_S *reg_field)
{
	u32 model = chip_info->chip_info->chip_macro_info[chip_info->macro_id]
			    .tavix_model;
	const TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func =
		tavsd_cfg_fun_ptr_get(model);
	u32 i;

	if (field_name == NULL || tavix_cfg_func->module_reg_ptr == NULL) {
		return 1;
	}
	for (i = 0; i < tavix_cfg_func->reg_num; i++) {
		/* reserved map entries carry no name and must never be reached by name */
		if (tavix_cfg_func->module_reg_ptr[i].name_ == NULL ||
		    tavix_cfg_func->module_reg_ptr[i].name_[0] == '\0') {
			continue;
		}
		if (osal_stricmp(tavix_cfg_func->module_reg_ptr[i].name_,
				 field_name) == 0) {
			*reg_field = tavix_cfg_func->module_reg_ptr[i];
			return 0;
		}
	}
	return 1;
}

/* Looks the name up and reads or writes the entry found; messages name the caller. */
static u32 tavsd_name_access(const CHIP_SERDES_INFO_ALL_S *chip_info,
			     u32 cs_or_ds_id, const char *field_name,
			     u32 *value, bool write, const char *func)
{
	SERDES_REG_S reg_field = {};
	u32 ret;

	// Access by name works on a single lane or clock slice, so the all-lanes id is refused before
	// any lookup.
	if (cs_or_ds_id == SERDES_ID_ALL) {
		SERDES_PARA_ERR_AT(func, __LINE__,
				   "cs_or_ds_id == SERDES_ID_ALL");
		return 1;
	}
	ret = tavsd_name_search(chip_info, field_name, &reg_field);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(
			func, __LINE__,
			"tavsd_name_search(chip_info, field_name, &reg_field)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// The copied field_id is used to index the map again, which relies on entry i having field_id
	// i; otherwise a different field would be accessed.
	ret = write ? tavsd_write_reg(chip_info, cs_or_ds_id, reg_field.reg_id,
				      reg_field.field_id, *value) :
		      tavsd_read_reg(chip_info, cs_or_ds_id, reg_field.reg_id,
				     reg_field.field_id, value);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__, "ret", ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}

u32 tavsd_name_read(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 cs_or_ds_id,
		    const char *field_name, u32 *reg_value)
{
	return tavsd_name_access(chip_info, cs_or_ds_id, field_name, reg_value,
				 false, __func__);
}

// set_value is this call's own copy, so passing its address to the shared helper cannot change the
// caller's variable.
u32 tavsd_name_write(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 cs_or_ds_id,
		     const char *field_name, u32 set_value)
{
	return tavsd_name_access(chip_info, cs_or_ds_id, field_name, &set_value,
				 true, __func__);
}
