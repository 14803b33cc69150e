#ifndef ARM_SERVER_SERDES_TOOL_ROAD_H
#define ARM_SERVER_SERDES_TOOL_ROAD_H

// The SerDes tool road: a root tool process powers up one lane through /dev/serdestool_dev and
// prints the reply. Returns 0 when the ioctl carried the command and its reply (the command's own
// result is in the reply text, as the tool sees it), non-zero when the road itself broke.
int run_serdes_tool_road(unsigned chip, unsigned lane);

#endif
