// Runs a command as a user would and keeps its exit status and output.
#ifndef ROADS_ARM_SERVER_RUN_H
#define ROADS_ARM_SERVER_RUN_H

#include <functional>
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

// Starts a runner of the build tree (NAME ARGS) with TMPDIR set and its output going to out_file,
// stops it now and then, and sends it sig the first time ready(pid) holds while it is stopped (so
// the run cannot end meanwhile). status is -1 when the runner ended otherwise (it never got ready, or
// died of a signal).
RunResult run_until_ready_then_signal(const std::string &command, const std::string &tmpdir,
                                      const std::string &out_file, const std::function<bool(int pid)> &ready,
                                      int sig);

}  // namespace roads

#endif
