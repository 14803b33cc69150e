// Test module: links the four lane functions the PCIe driver uses and reports one lane lookup.
#include <linux/module.h>
#include <linux/types.h>

extern "C" u32 chip_serdes_get_ds_2_phy(u32 chip_id, u32 macro_id, u32 ds_id, u32 *phy_sds_id);
extern "C" u32 chip_serdes_set_loopback(u32 chip_id, u32 phy_sds_id, u32 loopback_type);
extern "C" u32 chip_serdes_set_ds_power(u32 chip_id, u32 phy_sds_id, u32 power_type);
extern "C" u32 chip_serdes_lane_reinit(u32 chip_id, u32 phy_sds_id, u32 cs_calib_ver);

static int __init importer_init(void) {
    u32 phy = 0;
    u32 ret = chip_serdes_get_ds_2_phy(0, 10, 3, &phy);

    printk("serlane_api_importer: ds_2_phy ret %u lane %u; chip 8: %u %u %u\n", ret, phy,
           chip_serdes_set_loopback(8, 0, 2), chip_serdes_set_ds_power(8, 0, 0),
           chip_serdes_lane_reinit(8, 0, 0));
    return 0;
}

module_init(importer_init);
