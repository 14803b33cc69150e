#include "runner/progress.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace runner {
namespace {

// A step's line is on standard error without its end; changed holding standard error's lock (atomic
// as well: the stop signal's thread reads it).
std::atomic<bool> line_open{false};

}  // namespace

bool Progress::shown() {
    return ::isatty(STDERR_FILENO) != 0;
}

Progress::Progress(const char *runner, const std::string &step)
    : step_(step), shown_(shown()), start_(std::chrono::steady_clock::now()) {
    if (shown_) {
        std::fflush(stdout);  // the step's line comes after what the run printed before it
        flockfile(stderr);
        std::fprintf(stderr, "%s: %s ...", runner, step.c_str());
        std::fflush(stderr);
        line_open = true;
        funlockfile(stderr);
        // Tests only: the step never ends, so a stop signal surely finds its line open.
        if (std::getenv("RUNNER_TEST_HOLD_STEP") != nullptr) {
            for (;;) {
                ::pause();
            }
        }
    }
}

Progress::~Progress() {
    if (shown_) {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
        flockfile(stderr);
        std::fprintf(stderr, " %.1f s\n", took.count());
        line_open = false;
        funlockfile(stderr);
    }
}

bool Progress::take_open_line() {
    return line_open.exchange(false);
}

}  // namespace runner
