/* Slot 67: the four bring-up steps of a 30G-class macro, run by the core for all macros of a
 * bring-up one step at a time. */
#include "tavsd_tq7r2.h"

typedef u32 (*TQ7_MACRO_STEP_FUNC)(CTX_S *chip_info,
				   TAVIX_MACRO_INIT_S *macro_serdes_use_info);

static const TQ7_MACRO_STEP_FUNC g_tavix_macro_step_tq7[] = {
	tavsd_macro_cfg_before_cs_calib_tq7,
	tavsd_macro_chk_cs_calib_tq7,
	tavsd_macro_cfg_before_ds_calib_tq7,
	tavsd_macro_chk_ds_calib_tq7,
};

u32 tavsd_macro_step_init_tq7(CTX_S *chip_info, u32 step,
			      TAVIX_MACRO_INIT_S *macro_serdes_use_info)
{
	if (step >= ARRAY_SIZE(g_tavix_macro_step_tq7)) {
		return 0;
	}
	return g_tavix_macro_step_tq7[step](chip_info, macro_serdes_use_info);
}
