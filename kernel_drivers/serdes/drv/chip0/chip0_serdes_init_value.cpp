/* The product's per-lane init values, one row per chip. */
#include "chip0_serdes.h"

TAVIX_API_SERDES_INIT_S g_tavix_serdes_init_value[CHIP0_CHIP_NUM][CHIP0_SERDES_ALL_LANE_NUM];
