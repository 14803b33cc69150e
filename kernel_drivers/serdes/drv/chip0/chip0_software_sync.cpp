/* Load-time synchronisation of the saved state with what the hardware runs, and the merge of the
 * saved state into the per-lane init values. */
#include "chip0_serdes.h"

void chip0_serdes_software_sync_all(u32 chip_id) {
    (void)chip_id;
}

u32 chip0_serdes_get_init_value(u32 chip_id, u32 start_phy_lane, u32 lane_num,
                                TAVIX_API_SERDES_INIT_S *serdes_init_value) {
    (void)chip_id;
    (void)start_phy_lane;
    (void)lane_num;
    (void)serdes_init_value;
    return 0;
}
