#ifndef ARM_SERVER_SERDES_TOOL_ROAD_H
#define ARM_SERVER_SERDES_TOOL_ROAD_H

// The SerDes tool road: a root tool process powers one macro up through /dev/serdestool_dev and
// reads the power state of one lane, printing each reply. Returns 0 when both ioctls carried their
// command and neither reply says "failed", non-zero otherwise.
int run_serdes_tool_road(unsigned chip, unsigned macro, unsigned lane);

namespace tool {
class Client;
struct Cmd;
}  // namespace tool

// One road step: prints the reply; a broken ioctl or a reply that says "failed" fails it (1).
int serdes_tool_step(tool::Client &client, const char *what, unsigned iotype, const tool::Cmd &cmd);

#endif
