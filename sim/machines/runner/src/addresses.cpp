#include "runner/addresses.h"

#include <sys/personality.h>
#include <unistd.h>

#include <cstdio>

namespace runner {

void fix_host_addresses(char **argv) {
    constexpr unsigned long kQuery = 0xffffffff;
    const int current = personality(kQuery);
    if (current == -1 || (current & ADDR_NO_RANDOMIZE) != 0) {
        return;
    }
    if (personality(static_cast<unsigned long>(current) | ADDR_NO_RANDOMIZE) == -1) {
        return;
    }
    std::fflush(nullptr);
    execv("/proc/self/exe", argv);
    // Not run again: what this process starts keeps the host's randomisation.
    personality(static_cast<unsigned long>(current));
}

}  // namespace runner
