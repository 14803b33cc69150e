#include "runner/failure.h"

#include <cstdio>

namespace runner {

Status fail(const char *runner, const std::string &step) {
    std::printf("%s: failed: %s\n", runner, step.c_str());
    std::fflush(stdout);
    return Status::failure(step);
}

int exit_status(const Status &status) {
    return status.ok() ? 0 : 1;
}

}  // namespace runner
