/*
 * Prints a failure's line on standard output and marks it printed; fail() and exit_status() both
 * go through report().
 */
#include "runner/failure.h"

#include <cstdio>
#include <string>

#include "host_io/standard_streams.h"

namespace runner {

Status fail(const char *runner, const std::string &step) {
    return report(runner, Status::failure(step));
}

Status report(const char *runner, const Status &status) {
    if (status.ok() || status.printed()) {
        return status;
    }
    // Written whole: a NUL in the reason never cuts the line short.
    const std::string line = std::string(runner) + ": failed: " + status.why() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    // Only this copy is marked: reporting the caller's own status again would print a second line.
    Status printed = status;
    printed.printed_ = true;
    return printed;
}

int exit_status(const char *runner, const Status &status) {
    // A failure printed earlier adds no line here, yet still passes 1 to finish().
    const Status ended = report(runner, status);
    return host_io::finish(runner, ended.ok() ? 0 : 1);
}

}  // namespace runner
