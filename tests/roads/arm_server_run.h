// Runs a command as a user would and keeps its exit status and output.
#ifndef ROADS_ARM_SERVER_RUN_H
#define ROADS_ARM_SERVER_RUN_H

#include <string>

namespace roads {

// The tool road's lane power-up ends in a reply that says "failed" until the SerDes macro models
// fill the operation slots, so every run that reaches the road exits 1.
constexpr int kRoadStatus = 1;

struct RunResult {
    int status;  // exit status, -1 when the command did not exit normally
    std::string out;
};

RunResult run_command(const std::string &cmd);

}  // namespace roads

#endif
