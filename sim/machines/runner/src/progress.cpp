#include "runner/progress.h"

#include <unistd.h>

#include <cstdio>

namespace runner {

bool Progress::shown() {
    return ::isatty(STDERR_FILENO) != 0;
}

Progress::Progress(const char *runner, const std::string &step)
    : shown_(shown()), start_(std::chrono::steady_clock::now()) {
    if (shown_) {
        std::fflush(stdout);  // the step's line comes after what the run printed before it
        std::fprintf(stderr, "%s: %s ...", runner, step.c_str());
        std::fflush(stderr);
    }
}

Progress::~Progress() {
    if (shown_) {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
        std::fprintf(stderr, " %.1f s\n", took.count());
    }
}

}  // namespace runner
