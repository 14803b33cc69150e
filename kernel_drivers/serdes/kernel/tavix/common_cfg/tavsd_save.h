/* Saved-state and SoC top-setting accessors the macro models use, and the macro busy words. */
#ifndef TAVSD_SAVE_H
#define TAVSD_SAVE_H

#include "tavix_topology_types.h"

/* Declares how macro models exchange single u32 values of saved state and top settings for the
   macro named in chip_info. Getters deliver the value through data and keep the return value for
   status, with 0 for success. The eye mutex pair passes a handle and a lock pointer out of take
   and into give. */
u32 tavsd_set_save_uint32(const CHIP_SERDES_INFO_ALL_S *chip_info,
			  TAVIX_SAVE_TYPE_E save_type, u32 offset, u32 data);
u32 tavsd_get_save_uint32(const CHIP_SERDES_INFO_ALL_S *chip_info,
			  TAVIX_SAVE_TYPE_E save_type, u32 offset, u32 *data);
u32 tavsd_set_top_set_uint32(const CHIP_SERDES_INFO_ALL_S *chip_info,
			     TAVIX_TOP_SET_TYPE_E type, u32 offset,
			     u32 *match_flag, u32 data);
u32 tavsd_get_top_set_uint32(const CHIP_SERDES_INFO_ALL_S *chip_info,
			     TAVIX_TOP_SET_TYPE_E type, u32 offset,
			     u32 *match_flag, u32 *data);
u32 tavsd_get_follow_ss_macro_id(const CHIP_SERDES_INFO_ALL_S *chip_info,
				 u32 refclk_sel, u32 *ss_macro_flag,
				 u32 *follow_ss_macro_id);

void tavsd_eye_mutex_take(const CHIP_SERDES_INFO_ALL_S *chip_info,
			  void **handle, void **eye_lock);
void tavsd_eye_mutex_give(const CHIP_SERDES_INFO_ALL_S *chip_info, void *handle,
			  void *eye_lock);

#endif
