/* The lane API of serlane: each function finds the chip's registered operation table and calls one
 * slot with its arguments unchanged. The functions marked exported in the list are visible to
 * modules loaded after this one. */
#ifndef CHIP_SERDES_API_H
#define CHIP_SERDES_API_H

#include "tavsd_chip_api.h"

/* Results of this layer itself; any other value is the slot's own status. */
#define CHIP_SERDES_API_BAD_CHIP 1U /* chip id 8 or more */
#define CHIP_SERDES_API_NO_CHIP 0x4001U /* no registered table for the chip */
#define CHIP_SERDES_API_NO_FUNC 0x4000U /* the slot is empty */
#define CHIP_SERDES_API_NO_RECORD \
	0x20U /* chip_serdes_status_get without its records */

#ifdef __cplusplus
extern "C" {
#endif

/* Emits the prototype of chip_<op> for each row of the lane list. */
#define CHIP_SERDES_LANE_OP(op, slot, exported, params, args, chip0, \
			    chip0_spec)                              \
	u32 chip_##op CHIP_SERDES_PARAMS_##params;
#include "chip_serdes_lane_ops.h"
#undef CHIP_SERDES_LANE_OP

/* Written by hand: their checks or their lane lookup are their own. */
void *chip_get_serdes_info(u32 chip_id);
u32 chip_serdes_status_get(TAVIX_KEY_STATUS_S *pst_key,
			   TAVIX_DATA_STATUS_S *pst_data);
u32 chip_serdes_set_lane_power(u32 chip_id, u32 macro_id, u32 ds_id,
			       SERDES_POWER_TYPE_E power_type);
u32 chip_serdes_set_loop_back(u32 chip_id, u32 macro_id, u32 ds_id,
			      SERDES_LOOPBACK_TYPE_E loopback_type);

#ifdef __cplusplus
}
#endif

#endif
