#ifndef ARM_SERVER_SERDES_TOOL_ROAD_H
#define ARM_SERVER_SERDES_TOOL_ROAD_H

#include "arm_server.h"
#include "runner/road.h"
#include "runner/status.h"

// The SerDes roads' steps, 30G and 16G: "arm-server: road serdes-tool: STEP: ...".
inline constexpr runner::Road kSerdesToolRoad{.runner = kArmServer, .name = "serdes-tool"};

// The SerDes tool road: a root tool process powers one macro up through /dev/serdestool_dev and
// reads the power state of one lane, printing each reply. A failure names the failed step, after
// its line, when the device could not be opened, an ioctl failed or a command's handler reported a
// failure.
runner::Status run_serdes_tool_road(unsigned chip, unsigned macro, unsigned lane);

namespace tool {
class Client;
struct Cmd;
struct Reply;
}  // namespace tool

// Whether a tool call of iotype failed: by the ioctl's result and the status the command's handler
// reported (which the driver returns in the record's ret_val); the words of the reply decide nothing.
bool tool_call_failed(unsigned iotype, const tool::Reply &r);

// Prints one reply after prefix and what, with the handler's status when it is not 0.
void serdes_tool_report(const char *prefix, const char *what, const tool::Reply &r);

// One road step: prints the reply; a failed call fails the step, after the line naming it.
runner::Status serdes_tool_step(tool::Client &client, const char *what, unsigned iotype,
                                const tool::Cmd &cmd);

#endif
