// Test module: links a lane function that serlane keeps to itself, so its load must fail.
#include <linux/module.h>
#include <linux/types.h>

extern "C" u32 chip_serdes_get_init_value(u32 chip_id, u32 start_lane, u32 lane_num, void *serdes_init_value);

static int __init hidden_importer_init(void) {
    return chip_serdes_get_init_value(0, 0, 0, NULL) == 0 ? 0 : -EINVAL;
}

module_init(hidden_importer_init);
