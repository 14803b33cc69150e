// The module loader's private directory goes when the process ends, by exit or by abort (a kernel
// BUG, a deadlock), so a test run leaves nothing behind in the temporary directory. A process that
// handles aborts itself (a machine runner, whose stop is its one crash path and removes the run's
// directory, this one inside it) keeps its handler.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "state.h"

namespace hk::detail {
namespace {

char g_dir[PATH_MAX];
pid_t g_owner = 0;  // a forked child (a death test) must not remove its parent's directory
struct sigaction g_previous_abort;

void remove_dir() {
    if (g_owner == getpid()) {
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    }
}

void on_abort(int sig) {
    remove_dir();
    sigaction(SIGABRT, &g_previous_abort, nullptr);
    raise(sig);
}

}  // namespace

void remove_dir_at_exit(const std::string &dir) {
    if (g_owner == getpid() || dir.size() >= sizeof(g_dir)) {
        return;
    }
    // A forked child registers its own directory; the handlers it inherited serve it.
    bool first = g_owner == 0;
    std::strcpy(g_dir, dir.c_str());
    g_owner = getpid();
    if (!first) {
        return;
    }
    std::atexit(remove_dir);
    struct sigaction now {};
    if (sigaction(SIGABRT, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 ||
        now.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction sa {};
    sa.sa_handler = on_abort;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGABRT, &sa, &g_previous_abort);
}

}  // namespace hk::detail
