// The one form a runner names a failed step in: "NAME: failed: STEP" on standard output, the run's
// last line, and exit status 1.
#ifndef RUNNER_FAILURE_H
#define RUNNER_FAILURE_H

#include <string>

namespace runner {

// Prints the failure line and returns 1, the exit status of a failed run.
int fail(const char *runner, const std::string &step);

}  // namespace runner

#endif
