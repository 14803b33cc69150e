/* The lane services of the SerDes module that pcxbase calls (exported by serlane, which loads
 * first). Chip = port id / 20; statuses are serlane's: 0 = success. */
#ifndef PCIE_SERDES_LANE_H
#define PCIE_SERDES_LANE_H

#include <linux/types.h>

#define PCIE_SERDES_LOOPBACK_OFF 0
#define PCIE_SERDES_LOOPBACK_PARALLEL_RX_TO_TX 2
#define PCIE_SERDES_POWER_DOWN 0

#ifdef __cplusplus
extern "C" {
#endif
u32 chip_serdes_get_ds_2_phy(u32 chip_id, u32 macro_id, u32 ds_id,
			     u32 *phy_sds_id);
u32 chip_serdes_set_loopback(u32 chip_id, u32 phy_sds_id, u32 loopback_type);
u32 chip_serdes_set_ds_power(u32 chip_id, u32 phy_sds_id, u32 power_type);
u32 chip_serdes_lane_reinit(u32 chip_id, u32 phy_sds_id, u32 cs_calib_ver);
#ifdef __cplusplus
}
#endif

#endif
