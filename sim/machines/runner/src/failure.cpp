#include "runner/failure.h"

#include <cstdio>

namespace runner {

int fail(const char *runner, const std::string &step) {
    std::printf("%s: failed: %s\n", runner, step.c_str());
    std::fflush(stdout);
    return 1;
}

}  // namespace runner
