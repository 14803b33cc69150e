#ifndef ARM_SERVER_SERDES_TOOL_ROAD_H
#define ARM_SERVER_SERDES_TOOL_ROAD_H

// The SerDes tool road: a root tool process powers up one lane through /dev/serdestool_dev and
// prints the reply. Returns 0 when the step succeeded; non-zero, after a line naming the failed
// step, when the device could not be opened, the ioctl failed or the reply reports a failure.
int run_serdes_tool_road(unsigned chip, unsigned lane);

#endif
