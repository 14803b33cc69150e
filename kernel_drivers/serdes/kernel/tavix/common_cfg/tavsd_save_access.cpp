/* Saved-state and SoC top-setting accessors for the macro models, through the topology callbacks. */
#include <safemem.h>

#include "tavsd_save.h"

// Wraps one u32 in the union that the topology callbacks expect and forwards it with the chip and
// macro id and a read or write direction. Setters return the callback's status unchanged, while
// getters copy the value out only after the callback succeeds. The follow-macro lookup uses no
// callback and reads the macro table directly.
u32 tavsd_set_save_uint32(const CHIP_SERDES_INFO_ALL_S *chip_info,
			  TAVIX_SAVE_TYPE_E save_type, u32 offset, u32 data)
{
	TAVIX_SAVE_DATA_U save_data;

	// The whole union is cleared first, so members wider than data_uint32 never carry stack
	// leftovers into the callback.
	if (memset_s(&save_data, sizeof(save_data), 0, sizeof(save_data)) !=
	    EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 1;
	}
	save_data.data_uint32 = data;
	return chip_info->chip_info->save_process_ptr(chip_info->chip_id,
						      chip_info->macro_id,
						      TAVIX_WRITE, save_type,
						      offset, &save_data);
}

u32 tavsd_get_save_uint32(const CHIP_SERDES_INFO_ALL_S *chip_info,
			  TAVIX_SAVE_TYPE_E save_type, u32 offset, u32 *data)
{
	TAVIX_SAVE_DATA_U save_data;
	u32 ret;

	// Clearing before a read means that bytes the callback leaves unwritten come back as zero.
	if (memset_s(&save_data, sizeof(save_data), 0, sizeof(save_data)) !=
	    EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 1;
	}
	ret = chip_info->chip_info->save_process_ptr(chip_info->chip_id,
						     chip_info->macro_id,
						     TAVIX_READ, save_type,
						     offset, &save_data);
	// On failure *data keeps its old value, so a caller must test the status before using it.
	if (ret != 0) {
		SERDES_CHK_ERR(
			"chip_info->chip_info->save_process_ptr(chip_info->chip_id, chip_info->macro_id, "
			"TAVIX_READ, save_type, offset, &save_data)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	*data = save_data.data_uint32;
	return 0;
}

u32 tavsd_set_top_set_uint32(const CHIP_SERDES_INFO_ALL_S *chip_info,
			     TAVIX_TOP_SET_TYPE_E type, u32 offset,
			     u32 *match_flag, u32 data)
{
	TAVIX_TOP_SET_U top_set_data;

	if (memset_s(&top_set_data, sizeof(top_set_data), 0,
		     sizeof(top_set_data)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 1;
	}
	top_set_data.data_uint32 = data;
	// match_flag is handed through untouched; only the callback gives it a meaning or a value.
	return chip_info->chip_info->top_setting_ptr(chip_info->chip_id,
						     chip_info->macro_id,
						     TAVIX_WRITE, type, offset,
						     match_flag, &top_set_data);
}

u32 tavsd_get_top_set_uint32(const CHIP_SERDES_INFO_ALL_S *chip_info,
			     TAVIX_TOP_SET_TYPE_E type, u32 offset,
			     u32 *match_flag, u32 *data)
{
	TAVIX_TOP_SET_U top_set_data;
	u32 ret;

	if (memset_s(&top_set_data, sizeof(top_set_data), 0,
		     sizeof(top_set_data)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 1;
	}
	ret = chip_info->chip_info->top_setting_ptr(chip_info->chip_id,
						    chip_info->macro_id,
						    TAVIX_READ, type, offset,
						    match_flag, &top_set_data);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"chip_info->chip_info->top_setting_ptr(chip_info->chip_id, chip_info->macro_id, TAVIX_READ, "
			"save_type, offset, match_flag, &top_set_data)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	*data = top_set_data.data_uint32;
	return 0;
}

// Copies both values from the entry of this macro, whatever refclk_sel is. The pointers are
// checked, but macro_id is used as an index directly and has to be valid already.
u32 tavsd_get_follow_ss_macro_id(const CHIP_SERDES_INFO_ALL_S *chip_info,
				 u32 refclk_sel, u32 *ss_macro_flag,
				 u32 *follow_ss_macro_id)
{
	(void)refclk_sel;
	if (chip_info == NULL || chip_info->chip_info == NULL ||
	    ss_macro_flag == NULL || follow_ss_macro_id == NULL) {
		return 1;
	}
	*ss_macro_flag =
		chip_info->chip_info->chip_macro_info[chip_info->macro_id]
			.ss_macro_flag;
	*follow_ss_macro_id =
		chip_info->chip_info->chip_macro_info[chip_info->macro_id]
			.follow_ss_macro_id;
	return 0;
}
