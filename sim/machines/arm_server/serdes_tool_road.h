#ifndef ARM_SERVER_SERDES_TOOL_ROAD_H
#define ARM_SERVER_SERDES_TOOL_ROAD_H

// The SerDes tool road: a root tool process powers one macro up through /dev/serdestool_dev and
// reads the power state of one lane, printing each reply. Returns 0 when every step succeeded;
// non-zero, after a line naming the failed step, when the device could not be opened, an ioctl
// failed or a reply reports a failure.
int run_serdes_tool_road(unsigned chip, unsigned macro, unsigned lane);

namespace tool {
class Client;
struct Cmd;
struct Reply;
}  // namespace tool

// Prints one reply after prefix and what; 1 when the ioctl broke or the reply says "failed".
int serdes_tool_report(const char *prefix, const char *what, const tool::Reply &r);

// One road step: prints the reply; a broken ioctl or a reply that says "failed" fails it (1), after
// the line naming the step.
int serdes_tool_step(tool::Client &client, const char *what, unsigned iotype, const tool::Cmd &cmd);

#endif
