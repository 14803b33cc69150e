// The park: once the stop has the streams, every other thread of the run is stopped where it is (or
// found halted where it cannot go on), so that nothing the run does can outlive the stop's removal of
// its directory. Listing the threads and judging whether one is halted live here too.
#include <dirent.h>
#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stop_parts.h"

namespace runner::detail {

std::atomic<pid_t> parked[kMaxThreads];
std::atomic<std::size_t> parked_count{0};

std::atomic<pid_t> stop_threads[3];
namespace {
std::atomic<std::size_t> stop_thread_count{0};
}  // namespace
sem_t stop_threads_known;

// Called first in each of the stop's own threads.
void note_stop_thread() {
    stop_threads[stop_thread_count.fetch_add(1)].store(static_cast<pid_t>(::syscall(SYS_gettid)));
    ::sem_post(&stop_threads_known);
}

bool is_stop_thread(pid_t tid) {
    for (const auto &t : stop_threads) {
        if (t.load() == tid) {
            return true;
        }
    }
    return false;
}

RUNNER_PARK_UNINSTRUMENTED void park_here() {
    const std::size_t slot = parked_count.fetch_add(1);
    if (slot < kMaxThreads) {
        parked[slot].store(static_cast<pid_t>(::syscall(SYS_gettid)));
    }
    for (;;) {
        ::pause();
    }
}

// Parks the thread once the stop began; one that comes before (from outside) is ignored, as it would
// be without the handler. The sender is not asked for: a signal the kernel could not queue with its
// details comes without them.
RUNNER_PARK_UNINSTRUMENTED void park(int) {
    if (stopping.load()) {
        park_here();
    }
}

namespace {

bool is_parked(pid_t tid) {
    const std::size_t n = std::min(parked_count.load(), kMaxThreads);
    for (std::size_t i = 0; i < n; ++i) {
        if (parked[i].load() == tid) {
            return true;
        }
    }
    return false;
}

// Reads /proc/self/task/TID/NAME into text (NUL-terminated) without allocating: whether it could.
bool read_task_file(pid_t tid, const char *name, char *text, std::size_t size) {
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/task/%d/%s", static_cast<int>(tid), name);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const ssize_t n = ::read(fd, text, size - 1);
    ::close(fd);
    text[n > 0 ? n : 0] = '\0';
    return n > 0;
}

// The id /proc gives the calling thread, 0 when it cannot tell. It differs from gettid()'s in a PID
// namespace that kept the host's /proc (unshare -pf without a /proc of its own): /proc numbers the
// threads as the namespace it was mounted in does.
pid_t proc_tid_of_self() {
    char link[64];
    const ssize_t n = ::readlink("/proc/thread-self", link, sizeof(link) - 1);
    if (n <= 0) {
        return 0;
    }
    link[n] = '\0';
    const char *task = std::strstr(link, "/task/");
    return task != nullptr ? static_cast<pid_t>(std::strtol(task + std::strlen("/task/"), nullptr, 10)) : 0;
}

// The id, in this process's PID namespace, of the thread that /proc lists as proc_tid: the last of
// its NSpid ids; 0 when they cannot be read (the thread ended meanwhile).
pid_t own_tid_of(pid_t proc_tid) {
    char text[4096];
    if (!read_task_file(proc_tid, "status", text, sizeof(text))) {
        return 0;
    }
    const char *ids = std::strstr(text, "\nNSpid:");
    if (ids == nullptr) {
        return 0;
    }
    ids += std::strlen("\nNSpid:");
    long last = 0;
    for (;;) {
        char *end = nullptr;
        const long id = std::strtol(ids, &end, 10);
        if (end == ids) {
            break;
        }
        last = id;
        if (*end == '\n' || *end == '\0') {
            break;
        }
        ids = end;
    }
    return static_cast<pid_t>(last);
}

// Calls f with each thread of this process but the caller: its id as gettid() gives it (what the park
// records and tgkill() takes) and as /proc lists it (where its files are): whether the listing was
// read to its end (without /proc, or out of descriptors, it cannot even be opened). Nothing is
// allocated, as a parked thread may hold the allocator's lock.
template <typename F>
bool for_each_other_thread(F f) {
    const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return false;
    }
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    const pid_t proc_self = proc_tid_of_self();
    const bool renumbered = proc_self != 0 && proc_self != self;
    alignas(dirent64) char buf[4096];
    ssize_t n = 0;
    while ((n = ::getdents64(dir, buf, sizeof(buf))) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const dirent64 *>(buf + at);
            at += e->d_reclen;
            char *end = nullptr;
            const long listed = std::strtol(e->d_name, &end, 10);
            if (end == e->d_name || *end != '\0') {
                continue;
            }
            const pid_t tid =
                renumbered ? own_tid_of(static_cast<pid_t>(listed)) : static_cast<pid_t>(listed);
            if (tid != 0 && tid != self) {
                f(tid, static_cast<pid_t>(listed));
            }
        }
    }
    ::close(dir);
    return n == 0;
}

// Whether thread proc_tid (as /proc lists it) can no longer do anything of the run's while the parked threads
// stay parked: it blocks the park signal and waits for a lock (a futex wait without a timeout). The C library
// blocks every signal in a thread that starts or ends, which may then wait for a lock that a parked thread
// holds; only a parked thread or another such waiter could let it go on.
bool halted_unparked(pid_t proc_tid) {
    char text[4096];
    if (!read_task_file(proc_tid, "status", text, sizeof(text))) {
        return false;
    }
    const char *blocked = std::strstr(text, "\nSigBlk:");
    if (blocked == nullptr ||
        ((std::strtoull(blocked + std::strlen("\nSigBlk:"), nullptr, 16) >> (kParkSignal - 1)) & 1U) == 0) {
        return false;
    }
    // "NR ARG1 ... ARG6 SP PC" while it is in a call, else "running": futex(uaddr, op, val, timeout).
    if (!read_task_file(proc_tid, "syscall", text, sizeof(text))) {
        return false;
    }
    unsigned long long call[5] = {};
    char *at = text;
    for (unsigned long long &field : call) {
        char *end = nullptr;
        field = std::strtoull(at, &end, 0);
        if (end == at) {
            return false;
        }
        at = end;
    }
    const unsigned long long op = call[2] & 0x7f;  // without FUTEX_PRIVATE_FLAG and the clock
    return call[0] == SYS_futex && call[4] == 0 &&
           (op == 0 || op == 6 || op == 9);  // WAIT, LOCK_PI, WAIT_BITSET
}

}  // namespace

Parked park_the_run(std::chrono::nanoseconds wait) {
    constexpr auto kBlockedWait = std::chrono::milliseconds(100);
    const auto never = std::chrono::nanoseconds::max();
    RunningTime clock;
    auto only_halted_since = never;
    auto unlisted_since = never;
    for (;;) {
        bool all = true;
        bool only_halted = true;
        const bool listed = for_each_other_thread([&](pid_t tid, pid_t proc_tid) {
            if (!is_parked(tid) && !is_stop_thread(tid)) {
                all = false;
                ::syscall(SYS_tgkill, ::getpid(), tid, kParkSignal);
                only_halted = halted_unparked(proc_tid) && only_halted;
            }
        });
        const auto now = clock.now();
        if (!listed) {
            ::kill(::getpid(), kParkSignal);
            unlisted_since = std::min(unlisted_since, now);
            if (now - unlisted_since >= kBlockedWait || now >= wait) {
                return Parked::kUnlisted;
            }
        } else {
            unlisted_since = never;
            if (all) {
                return Parked::kAll;
            }
            only_halted_since = only_halted ? std::min(only_halted_since, now) : never;
            if (only_halted && now - only_halted_since >= kBlockedWait) {
                return Parked::kAll;
            }
            if (now >= wait) {
                return Parked::kNotAll;
            }
        }
        const timespec pause{.tv_sec = 0, .tv_nsec = 1000000};
        ::nanosleep(&pause, nullptr);
    }
}

}  // namespace runner::detail
