#include "runner/failure.h"

#include <cstdio>

#include "host_io/standard_streams.h"

namespace runner {

Status fail(const char *runner, const std::string &step) {
    return report(runner, Status::failure(step));
}

Status report(const char *runner, const Status &status) {
    if (status.ok() || status.printed()) {
        return status;
    }
    std::printf("%s: failed: %s\n", runner, status.why().c_str());
    std::fflush(stdout);
    Status printed = status;
    printed.printed_ = true;
    return printed;
}

int exit_status(const char *runner, const Status &status) {
    const Status ended = report(runner, status);
    return host_io::finish(runner, ended.ok() ? 0 : 1);
}

}  // namespace runner
