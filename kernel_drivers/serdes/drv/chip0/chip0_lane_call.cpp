/* Lane resolution and class-slot status composition shared by the per-lane operations. */
#include "chip0_lane_ops.h"

// Turns raw statuses into logged, step-composed ones for the lane operations. CHIP0_SLOT_CALL ends
// in chip0_slot_ret, or in chip0_slot_null for an empty slot, and both run through chip0_call_ret,
// which passes 0 on silently and otherwise logs and composes. The func and line arguments travel
// down unchanged, so a message names the operation and not the helper.
void chip0_chk_err_at(const char *func, int line, const char *call_text,
		      u32 ret)
{
	osal_printf("Serdes chk err %s %d: %s ret 0x%x\r\n", func, line,
		    call_text, ret);
}

void chip0_para_err_at(const char *func, int line, const char *cond_text)
{
	osal_printf("Serdes para err %s %d: %s\r\n", func, line, cond_text);
}

u32 chip0_lane_resolve(const char *func, int line, u32 chip_id, u32 phy_sds_id,
		       CHIP_SERDES_INFO_ALL_S *chip_info,
		       TAVIX_CFG_FUN_REGISTER_S **tavix_cfg_func, u32 step)
{
	u32 ret = chip0_get_serdes_info_all(chip_id, phy_sds_id, chip_info,
					    (void **)tavix_cfg_func);

	if (ret == 0) {
		return 0;
	}
	// The logged text depends on whether the caller asked for the function table or passed NULL
	// for it.
	chip0_chk_err_at(
		func, line,
		(tavix_cfg_func != NULL) ?
			"chip_get_serdes_info_all(chip_id, phy_sds_id, (void*)&chip_info, (void**)&tavix_cfg_func)" :
			"chip_get_serdes_info_all(chip_id, phy_sds_id, (void *)&chip_info, NULL)",
		ret);
	return SERDES_STEP(ret, step);
}

u32 chip0_call_ret(const char *func, int line, const char *call_text, u32 ret,
		   u32 step)
{
	if (ret == 0) {
		return 0;
	}
	chip0_chk_err_at(func, line, call_text, ret);
	return SERDES_STEP(ret, step);
}

u32 chip0_slot_ret(const char *func, int line, u32 ret, u32 step)
{
	return chip0_call_ret(func, line, "ret", ret, step);
}

u32 chip0_slot_empty(const char *member_text)
{
	SERDES_NULL_FUNC(member_text);
	return 14;
}

u32 chip0_slot_null(const char *func, int line, const char *member_text,
		    u32 step)
{
	// An empty slot is reported twice: by name in chip0_slot_empty, then as a failed call with
	// status 14.
	return chip0_slot_ret(func, line, chip0_slot_empty(member_text), step);
}

void chip0_macro_ctx(u32 chip_id, u32 macro_id,
		     CHIP_SERDES_INFO_ALL_S *chip_info)
{
	chip_info->chip_info = chip0_get_serdes_info(chip_id);
	chip_info->chip_id = chip_id;
	chip_info->macro_id = macro_id;
	// No lane is chosen at macro level; a caller that needs another value sets it afterwards.
	// macro_id is stored unchecked, so range checks are the caller's.
	chip_info->ds_id = 0;
}
