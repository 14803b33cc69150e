#ifndef ARM_SERVER_SERDES16_ROAD_H
#define ARM_SERVER_SERDES16_ROAD_H

#include <string>
#include <vector>

#include "runner/status.h"

// The 16G part of the SerDes tool road on one chip: macro 5 powered up, lane 36 (lane 4 of macro 5)
// powered down, read and powered up again, macro 5's spread spectrum set and the macro inited, then
// the lane's firmware read, the lane reset, the PCIe link log, a four-point eye, a parallel
// loopback, PRBS31 started and its status read. A failure names the first step whose ioctl did not
// carry its command or whose handler reported a failure, after its line.
runner::Status run_serdes16_road(unsigned chip);

// Tool commands given as "<IOTYPE> field=value ..." (the iotype without its IOCTL_TYPE_ prefix,
// fields of the command record); a failure says what is wrong with the text.
struct ToolCommand {
    std::string text;
    unsigned iotype = 0;
    std::vector<std::pair<std::string, std::string>> fields;
};
runner::Status parse_tool_command(const std::string &text, ToolCommand &out);
// Runs them in order on the device, printing each ioctl result and reply and a failure line for
// each command that failed (by its ioctl result or its handler's status); a failure when any did,
// naming the last.
runner::Status run_tool_commands(const std::vector<ToolCommand> &commands);

#endif
