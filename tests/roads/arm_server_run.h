// Runs a command as a user would and keeps its exit status and output.
#ifndef ROADS_ARM_SERVER_RUN_H
#define ROADS_ARM_SERVER_RUN_H

#include <string>

namespace roads {

struct RunResult {
    int status;           // exit status, -1 when the command did not exit normally
    std::string out;      // as printed, with each kernel log line's "[    s.uuuuuu] " time cut
    std::string printed;  // as printed
};

RunResult run_command(const std::string &cmd);

// arm-server from the build tree with args, standard error folded into the output.
RunResult run(const std::string &args);

}  // namespace roads

#endif
