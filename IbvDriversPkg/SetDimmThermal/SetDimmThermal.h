// Memory-controller thermal thresholds by refresh mode.
#ifndef SET_DIMM_THERMAL_H
#define SET_DIMM_THERMAL_H

#include <Uefi.h>

#define SETUP_REFRESH_MODE_OFFSET 8636 // in the combined setup data
#define DIMM_THERMAL_REG_A        0x0B0224E0u
#define DIMM_THERMAL_REG_B        0x0B0224E4u
#define DIMM_THERMAL_LOW_MASK     0x00FFFFFFu
#define DIMM_THERMAL_REFRESH_1    0x005D584Eu // 93, 88 and 78
#define DIMM_THERMAL_REFRESH_2    0x005D5800u // 93, 88 and 0
#define DIMM_VALUE_THRESHOLD      0x1000

// The 16-bit DIMM value in the host data, by socket, channel and slot.
#define HOST_DATA_DIMM_VALUE_OFFSET 0x159
#define HOST_DATA_SOCKET_STRIDE     0x5FFE
#define HOST_DATA_CHANNEL_STRIDE    0xA48
#define HOST_DATA_SLOT_STRIDE       0x4F6
#define HOST_DATA_SOCKETS           4
#define HOST_DATA_SLOTS             2

#endif
