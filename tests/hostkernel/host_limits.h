// A host that refuses the kernel, in a child process of a death test: an address space that takes
// little more than is mapped, no free descriptor, files of a few bytes. The child tells what it saw
// on standard error, which EXPECT_EXIT matches whole.
#ifndef HOSTKERNEL_TEST_HOST_LIMITS_H
#define HOSTKERNEL_TEST_HOST_LIMITS_H

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>

namespace hk_test {

// The soft limit of resource set to value; false when it cannot be.
inline bool set_soft_limit(int resource, rlim_t value) {
    struct rlimit r {};
    if (getrlimit(resource, &r) != 0) {
        return false;
    }
    r.rlim_cur = value;
    return setrlimit(resource, &r) == 0;
}

// From now on the process maps at most room bytes more than it has mapped now: a larger mapping
// fails as on a host out of memory, whatever memory the host has.
inline bool limit_address_space(std::uint64_t room) {
    std::uint64_t mapped_kib = 0;
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmSize:", 0) == 0) {
                mapped_kib = std::stoull(line.substr(7));
            }
        }
    }
    return mapped_kib != 0 && set_soft_limit(RLIMIT_AS, mapped_kib * 1024 + room);
}

// From now on no descriptor can be opened: the lowest free one is the first past the limit.
inline bool use_up_descriptors() {
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return lowest >= 0 && ::close(lowest) == 0 && set_soft_limit(RLIMIT_NOFILE, static_cast<rlim_t>(lowest));
}

// Ends the death test's child: what body saw, on standard error, and status 0.
[[noreturn]] inline void report_and_exit(const std::function<std::string()> &body) {
    const std::string report = body();
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
    std::exit(0);
}

}  // namespace hk_test

#endif
