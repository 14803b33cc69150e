// The step a run is in, for the line of an error the program can see and did not mean to end it
// (an allocation refused, a system call that failed, a thread that could not start, a file system
// error): "NAME: failed: STEP: WHY", exit status 1, as any failed step ends a run. What the run made
// goes as the error unwinds to the runner's main, which catches it (exit_after_error); a thread of
// the run hands its error to the one that joins it (vclock::Thread), so it reaches main too.
#ifndef RUNNER_STEP_H
#define RUNNER_STEP_H

#include <exception>
#include <string>

namespace runner {

// While alive, the calling thread is in step: named so by an error that ends the run inside it. An
// error leaving it (unwinding) keeps its name as the step the error ended; otherwise the step
// before it is the step again when it ends. The name is kept without allocating.
class Step {
  public:
    explicit Step(const std::string &step);
    ~Step();
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;

  private:
    std::string before_;
    int unwinding_;
};

// In a catch of main: prints "NAME: failed: STEP: WHY" for error, STEP the calling thread's step (the
// innermost Step alive, or the one error left; "start" before any), WHY in the system's words
// ("Cannot allocate memory" for an allocation, a system call's error text for a std::system_error,
// a file system error's words without their "filesystem error: " prefix), and gives the run's exit
// status, 1, as runner::exit_status() does.
int exit_after_error(const char *runner, const std::exception &error);

}  // namespace runner

#endif
