/* The common shape of the lane functions: chip id in range, table registered, slot filled, call. */
#ifndef CHIP_SERDES_API_CALL_H
#define CHIP_SERDES_API_CALL_H

#include <linux/module.h>

#include "chip_serdes_api.h"

/* 0 with the chip's table, or CHIP_SERDES_API_BAD_CHIP / CHIP_SERDES_API_NO_CHIP. */
u32 chip_serdes_api_get(u32 chip_id, TAVIX_API_REGISTER_S **api);
/* The lane of (macro, lane in macro) for the composites: 0, or non-zero for any failure. */
u32 chip_serdes_api_ds_2_phy(u32 chip_id, u32 macro_id, u32 ds_id,
			     u32 *phy_sds_id);

#endif
