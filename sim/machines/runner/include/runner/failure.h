// The one form a runner names a failed step in: "NAME: failed: STEP" on standard output, printed as
// the step fails (before what the run prints as it ends, such as the kernel log of the module
// unloads), and exit status 1. Each failure's line is printed once (runner/status.h).
#ifndef RUNNER_FAILURE_H
#define RUNNER_FAILURE_H

#include <string>

#include "runner/status.h"

namespace runner {

// Prints the failure line of step and returns the step's failure, step its why, marked printed.
Status fail(const char *runner, const std::string &step);
// A failure's line printed unless it is already (its why the step), and the failure marked so;
// success as it is.
Status report(const char *runner, const Status &status);
// The exit status of a run that ended in status: 0, or 1 after a failed step (its line printed here
// when it was not yet); 1 as well when standard output could not be written, which is then said on
// standard error ("NAME: failed: standard output: No space left on device", host_io::finish). Call
// it last, once the run's state is saved.
int exit_status(const char *runner, const Status &status);

}  // namespace runner

#endif
