// A long step of a run, shown on a terminal: "NAME: STEP ..." when it starts, its host seconds when
// it ends, on one line of standard error. A run of 8 GiB of NV memory and more would otherwise sit
// silent for a while between its lines. Nothing is shown when standard error is not a terminal, so
// what a run prints to a log or a pipe stays the same from run to run. A long step is a step of the
// run (runner/step.h): an error that ends the run inside it names it.
#ifndef RUNNER_PROGRESS_H
#define RUNNER_PROGRESS_H

#include <chrono>
#include <string>

#include "runner/step.h"

namespace runner {

class Progress {
  public:
    Progress(const char *runner, const std::string &step);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // Whether steps are shown: standard error is a terminal.
    static bool shown();
    // Whether a step's line is still open on standard error, marked ended from here on: the caller
    // ends it, so that what follows starts a line of its own (a stop signal's verdict). Call it
    // holding standard error (flockfile), or where its writer cannot go on.
    static bool take_open_line();

  private:
    Step step_;
    bool shown_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace runner

#endif
