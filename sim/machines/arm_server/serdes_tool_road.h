#ifndef ARM_SERVER_SERDES_TOOL_ROAD_H
#define ARM_SERVER_SERDES_TOOL_ROAD_H

// The SerDes tool road: a root tool process powers one macro up through /dev/serdestool_dev and
// reads the power state of one lane, printing each reply. Returns 0 when both ioctls carried their
// command and neither reply says "failed", non-zero otherwise.
int run_serdes_tool_road(unsigned chip, unsigned macro, unsigned lane);

#endif
