#include "runner/addresses.h"

#include <sys/personality.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace runner {
namespace {

// The kernel names a process after the last component of the path it was run through, so the run
// through /proc/self/exe is called "exe": ps, top and pgrep would not find the runner by its name.
// It takes back the name the command line gave it (argv[0]'s last component, as the kernel cuts it).
void keep_own_name(char **argv) {
    char comm[16] = {};
    if (prctl(PR_GET_NAME, comm) != 0 || std::strcmp(comm, "exe") != 0 || argv[0] == nullptr) {
        return;
    }
    const char *slash = std::strrchr(argv[0], '/');
    const char *name = slash != nullptr ? slash + 1 : argv[0];
    if (*name != '\0') {
        prctl(PR_SET_NAME, name);
    }
}

}  // namespace

void fix_host_addresses(char **argv) {
    constexpr unsigned long kQuery = 0xffffffff;
    const int current = personality(kQuery);
    if (current == -1 || (current & ADDR_NO_RANDOMIZE) != 0) {
        keep_own_name(argv);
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
