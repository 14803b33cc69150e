// The one form a runner names a failed step in: "NAME: failed: STEP" on standard output, printed as
// the step fails (before what the run prints as it ends, such as the kernel log of the module
// unloads), and exit status 1.
#ifndef RUNNER_FAILURE_H
#define RUNNER_FAILURE_H

#include <string>

#include "runner/status.h"

namespace runner {

// Prints the failure line of step and returns the step's failure, step its why. What the run does
// after it passes the failure on, never printing it again.
Status fail(const char *runner, const std::string &step);
// The exit status of a run that ended in status: 0, or 1 after a failed step.
int exit_status(const Status &status);

}  // namespace runner

#endif
