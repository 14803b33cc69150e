#include "runner/step.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>
#include <system_error>

#include "host_io/standard_streams.h"

namespace runner {
namespace {

// The calling thread's step, kept in place: naming it, or writing the line of an error that may be
// an allocation refused, allocates nothing.
thread_local char step_now[512] = "start";

void name_step(std::string_view step) {
    const std::size_t n = std::min(step.size(), sizeof(step_now) - 1);
    std::memcpy(step_now, step.data(), n);
    step_now[n] = '\0';
}

// Why error failed, in the system's words.
std::string error_reason(const std::exception &error) {
    if (dynamic_cast<const std::bad_alloc *>(&error) != nullptr) {
        return std::strerror(ENOMEM);
    }
    constexpr std::string_view kFileSystem = "filesystem error: ";
    const std::string_view what = error.what();
    if (dynamic_cast<const std::filesystem::filesystem_error *>(&error) != nullptr &&
        what.starts_with(kFileSystem)) {
        return std::string(what.substr(kFileSystem.size()));
    }
    return std::string(what);
}

}  // namespace

Step::Step(const std::string &step) : before_(step_now), unwinding_(std::uncaught_exceptions()) {
    name_step(step);
}

Step::~Step() {
    if (std::uncaught_exceptions() == unwinding_) {
        name_step(before_);
    }
}

int exit_after_error(const char *runner, const std::exception &error) {
    // Put together in place: an allocation may be what failed.
    char line[1024];
    int n = 0;
    if (dynamic_cast<const std::bad_alloc *>(&error) != nullptr) {
        n = std::snprintf(line, sizeof(line), "%s: failed: %s: %s\n", runner, step_now,
                          std::strerror(ENOMEM));
    } else {
        try {
            n = std::snprintf(line, sizeof(line), "%s: failed: %s: %s\n", runner, step_now,
                              error_reason(error).c_str());
        } catch (const std::bad_alloc &) {
            n = std::snprintf(line, sizeof(line), "%s: failed: %s: %s\n", runner, step_now, error.what());
        }
    }
    if (n < 0) {
        n = 0;
    }
    if (static_cast<std::size_t>(n) >= sizeof(line)) {
        line[sizeof(line) - 2] = '\n';
        n = sizeof(line) - 1;
    }
    std::fwrite(line, 1, static_cast<std::size_t>(n), stdout);
    std::fflush(stdout);
    return host_io::finish(runner, 1);
}

}  // namespace runner
