#ifndef ARM_SERVER_SERDES_TOOL_ROAD_H
#define ARM_SERVER_SERDES_TOOL_ROAD_H

// The SerDes tool road: a root tool process powers one macro up through /dev/serdestool_dev and
// reads the power state of one lane, printing each reply. Returns 0 when every step succeeded;
// non-zero, after a line naming the failed step, when the device could not be opened, an ioctl
// failed or a reply reports a failure.
int run_serdes_tool_road(unsigned chip, unsigned macro, unsigned lane);

#endif
