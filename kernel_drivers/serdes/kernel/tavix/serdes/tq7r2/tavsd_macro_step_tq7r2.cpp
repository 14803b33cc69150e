/* Slot 67: the four bring-up steps of a 30G-class macro, run by the core for all macros of a
 * bring-up one step at a time. */
#include "tavsd_tq7r2.h"

static const TAVSD_MACRO_STEP_FUNC g_tavix_macro_step_tq7[] = {
	tavsd_macro_cfg_before_cs_calib_tq7,
	tavsd_macro_chk_cs_calib_tq7,
	tavsd_macro_cfg_before_ds_calib_tq7,
	tavsd_macro_chk_ds_calib_tq7,
};

u32 tavsd_macro_step_init_tq7(CTX_S *chip_info, u32 step,
			      TAVIX_MACRO_INIT_S *macro_serdes_use_info)
{
	return tavsd_run_macro_step(g_tavix_macro_step_tq7,
				    TAVSD_SET_NUM(g_tavix_macro_step_tq7),
				    chip_info, step, macro_serdes_use_info);
}
