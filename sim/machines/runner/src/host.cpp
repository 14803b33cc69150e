#include "runner/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__has_feature)
#include <sanitizer/common_interface_defs.h>
#endif

#include "host_io/load_ranges.h"
#include "host_io/standard_streams.h"
#include "runner/addresses.h"
#include "runner/progress.h"

namespace runner {
namespace {

namespace fs = std::filesystem;

// The signals that end a run, with their names. SIGPIPE is a reader that closed standard output or
// standard error: the run ends as it would on a stop signal.
const struct {
    int number;
    const char *name;
} kStopSignals[] = {{.number = SIGINT, .name = "SIGINT"},
                    {.number = SIGTERM, .name = "SIGTERM"},
                    {.number = SIGHUP, .name = "SIGHUP"},
                    {.number = SIGPIPE, .name = "SIGPIPE"}};

// The signals of a crash (a fault in the run's code, a module's or an image's included, or an abort),
// with their names: the stop ends the run for them as for a stop signal, then takes their default
// action.
const struct {
    int number;
    const char *name;
} kCrashSignals[] = {{.number = SIGSEGV, .name = "SIGSEGV"},
                     {.number = SIGBUS, .name = "SIGBUS"},
                     {.number = SIGILL, .name = "SIGILL"},
                     {.number = SIGFPE, .name = "SIGFPE"},
                     {.number = SIGABRT, .name = "SIGABRT"}};

const char *stop_signal_name(int sig) {
    for (const auto &stop : kStopSignals) {
        if (stop.number == sig) {
            return stop.name;
        }
    }
    for (const auto &crash : kCrashSignals) {
        if (crash.number == sig) {
            return crash.name;
        }
    }
    return "a signal";
}

bool is_crash_signal(int sig) {
    for (const auto &crash : kCrashSignals) {
        if (crash.number == sig) {
            return true;
        }
    }
    return false;
}

// How long the stop waits on a stream that a writer holds, or that takes no more bytes (a reader that
// stopped reading), before it goes on without it.
constexpr auto kStreamWait = std::chrono::seconds(2);
// How long the stop waits for the run's threads to park: one inside a long system call parks when it
// returns.
constexpr auto kParkWait = std::chrono::seconds(5);
// How long the stop keeps removing the run's directory when a thread did not stop and may make files
// in it again.
constexpr auto kRemoveWait = std::chrono::milliseconds(500);

// The stop signals this run takes: those not ignored when it started (a background job of a shell
// starts with SIGINT ignored, and keeps it so).
sigset_t taken_signals;
// The thread that takes them, once started.
pthread_t stop_thread;
bool stop_thread_started = false;
// The runner's name as the stop's line gives it, kept from the start: the stop allocates nothing.
char stop_runner[64];

// Whether the stop began; from then on no run directory is made.
std::atomic<bool> stopping{false};
// The run's directory as the stop removes it. RunDir makes it with mkdtemp() right in stop_dir, so
// from the moment the directory exists its name is there; dir_state says what the name is. Atomics,
// not a lock: a thread stuck in mkdtemp() (a file system that hangs) never holds the stop back.
enum DirState : int { kNoDir, kMakingDir, kDirMade };
std::atomic<int> dir_state{kNoDir};
char stop_dir[PATH_MAX];

// The signal that parks the run's threads once the stop has the streams: nothing the run does after
// that (a file made, a directory made again with its parents) can outlive the stop's removal. A
// standard signal, not a queued real-time one: the kernel never refuses it, whatever the user's limit
// of pending signals, and its default action (nothing) is what a stray one from outside gets.
constexpr int kParkSignal = SIGURG;

// The threads parked so far, by id; a thread that parks adds itself.
constexpr std::size_t kMaxThreads = 4096;
std::atomic<pid_t> parked[kMaxThreads];
std::atomic<std::size_t> parked_count{0};

// The stop's own threads (the stop thread and the two stream holders), by id: they block the park
// signal from their start, so no park signal, the stop's own or one from outside, ever parks them, and
// the park leaves them out.
std::atomic<pid_t> stop_threads[3];
std::atomic<std::size_t> stop_thread_count{0};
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

// The crash the stop ends the run for, once one came: its signal, and the loaded file (a module, an
// image) that its instruction lies in, if any.
std::atomic<int> crash_signal{0};
const char *crash_file = nullptr;
// The handlers the crash signals had before the runner's (a sanitizer's: its report comes first).
struct sigaction crash_before[std::size(kCrashSignals)];
// Whether the crash ends by the sanitizer's own exit, which waits for the stop (crash_stopped) in the
// crashing thread, rather than by the signal's default action.
std::atomic<bool> crash_reported{false};
sem_t crash_stopped;
// A crash signal handed to a sanitizer's handler, for its death callback.
std::atomic<int> crash_pending_signal{0};
std::uintptr_t crash_pending_pc = 0;

// Whether a sanitizer runs in the process: it handles some crash signals itself, reports, and exits.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RUNNER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RUNNER_SANITIZED 1
#endif
#endif
#ifndef RUNNER_SANITIZED
#define RUNNER_SANITIZED 0
#endif

// Not instrumented by a sanitizer: a thread that a sanitizer has not finished starting (its parent
// parked before it could) would have the sanitizer report on a lock a parked thread may hold.
#define RUNNER_PARK_UNINSTRUMENTED __attribute__((no_sanitize("address", "thread")))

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

// The crashing thread's part: the stop thread ends the run, this thread waits where it is, counted
// parked. Only the first crash is told to the stop; a later one, or one while a stop is under way,
// parks.
RUNNER_PARK_UNINSTRUMENTED void hand_crash_to_the_stop(int sig, std::uintptr_t pc, bool reported) {
    int none = 0;
    if (stopping.load() || !crash_signal.compare_exchange_strong(none, sig)) {
        park_here();
    }
    crash_file = host_io::loaded_name_at(pc);
    crash_reported.store(reported);
    const std::size_t slot = parked_count.fetch_add(1);
    if (slot < kMaxThreads) {
        parked[slot].store(static_cast<pid_t>(::syscall(SYS_gettid)));
    }
    pthread_kill(stop_thread, sig);
    if (reported) {
        while (::sem_wait(&crash_stopped) != 0) {
        }
        return;
    }
    for (;;) {
        ::pause();
    }
}

// The instruction a crash came at, from the context the kernel gave the handler.
std::uintptr_t crash_address(const void *context) {
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

// Which signal of kCrashSignals sig is.
std::size_t crash_index(int sig) {
    std::size_t i = 0;
    while (i + 1 < std::size(kCrashSignals) && kCrashSignals[i].number != sig) {
        ++i;
    }
    return i;
}

// A crash signal in any thread of the run. A sanitizer's handler that was there first reports first;
// it then ends the process through its death callback (on_sanitizer_death()), which waits for the
// stop. A crash in the stop's own threads is beyond help: the signal's default action.
RUNNER_PARK_UNINSTRUMENTED void on_crash(int sig, siginfo_t *info, void *context) {
    if (is_stop_thread(static_cast<pid_t>(::syscall(SYS_gettid)))) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    const struct sigaction &before = crash_before[crash_index(sig)];
    const bool sanitizer_first = (before.sa_flags & SA_SIGINFO) != 0
                                     ? before.sa_sigaction != nullptr
                                     : before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN;
    if (!sanitizer_first) {
        hand_crash_to_the_stop(sig, crash_address(context), false);
        return;
    }
    crash_pending_pc = crash_address(context);
    crash_pending_signal.store(sig);
    if ((before.sa_flags & SA_SIGINFO) != 0) {
        before.sa_sigaction(sig, info, context);
    } else {
        before.sa_handler(sig);
    }
    // A handler that came back ended nothing.
    hand_crash_to_the_stop(sig, crash_address(context), false);
}

#if RUNNER_SANITIZED
// A sanitizer's last act before its exit: after its report of a crash signal, the stop's.
void on_sanitizer_death() {
    if (const int sig = crash_pending_signal.load(); sig != 0) {
        hand_crash_to_the_stop(sig, crash_pending_pc, true);
    }
}
#endif

// A write to a stream whose reader is gone raises SIGPIPE in the writing thread only, where the stop
// thread's sigwait() would never see it: it is passed on, and the writer parks there, so the run
// cannot go on or end otherwise meanwhile.
RUNNER_PARK_UNINSTRUMENTED void pass_on_pipe_signal(int) {
    pthread_kill(stop_thread, SIGPIPE);
    park_here();
}

bool is_parked(pid_t tid) {
    const std::size_t n = std::min(parked_count.load(), kMaxThreads);
    for (std::size_t i = 0; i < n; ++i) {
        if (parked[i].load() == tid) {
            return true;
        }
    }
    return false;
}

// Calls f with each thread id of this process but the caller's: whether the listing was read to its
// end (without /proc, or out of descriptors, it cannot even be opened). Nothing is allocated, as a
// parked thread may hold the allocator's lock.
template <typename F>
bool for_each_other_thread(F f) {
    const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return false;
    }
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    alignas(dirent64) char buf[4096];
    ssize_t n = 0;
    while ((n = ::getdents64(dir, buf, sizeof(buf))) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const dirent64 *>(buf + at);
            at += e->d_reclen;
            char *end = nullptr;
            const long tid = std::strtol(e->d_name, &end, 10);
            if (end != e->d_name && *end == '\0' && tid != self) {
                f(static_cast<pid_t>(tid));
            }
        }
    }
    ::close(dir);
    return n == 0;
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

// Whether thread tid can no longer do anything of the run's while the parked threads stay parked: it
// blocks the park signal and waits for a lock (a futex wait without a timeout). The C library blocks every
// signal in a thread that starts or ends, which may then wait for a lock that a parked thread holds; only a
// parked thread or another such waiter could let it go on.
bool halted_unparked(pid_t tid) {
    char text[4096];
    if (!read_task_file(tid, "status", text, sizeof(text))) {
        return false;
    }
    const char *blocked = std::strstr(text, "\nSigBlk:");
    if (blocked == nullptr ||
        ((std::strtoull(blocked + std::strlen("\nSigBlk:"), nullptr, 16) >> (kParkSignal - 1)) & 1U) == 0) {
        return false;
    }
    // "NR ARG1 ... ARG6 SP PC" while it is in a call, else "running": futex(uaddr, op, val, timeout).
    if (!read_task_file(tid, "syscall", text, sizeof(text))) {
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

// What the park came to.
enum class Parked {
    kAll,       // every other thread of the run parked, or halted where it cannot park
    kNotAll,    // a thread was still running at the deadline
    kUnlisted,  // the threads could not be listed: any of them may still run
};

// Parks every other thread of the run and waits until each is parked, or halted where it cannot park
// (halted_unparked()). A thread not parked yet is signalled again on every pass, so one started
// meanwhile is found on the next. A thread inside a long system call parks when it returns; one that
// blocks the signal never does: once only such threads are left, seen halted on every pass for
// kBlockedWait, or at the deadline, the stop goes on without them. A listing that fails on every pass
// for kBlockedWait (no /proc) leaves the stop blind: the process is sent the park signal on each of
// those passes, which parks one thread that takes it each time, and the stop goes on, unsure.
Parked park_the_run(std::chrono::steady_clock::time_point deadline) {
    constexpr auto kBlockedWait = std::chrono::milliseconds(100);
    const auto never = std::chrono::steady_clock::time_point::max();
    auto only_halted_since = never;
    auto unlisted_since = never;
    for (;;) {
        bool all = true;
        bool only_halted = true;
        const bool listed = for_each_other_thread([&](pid_t tid) {
            if (!is_parked(tid) && !is_stop_thread(tid)) {
                all = false;
                ::syscall(SYS_tgkill, ::getpid(), tid, kParkSignal);
                only_halted = halted_unparked(tid) && only_halted;
            }
        });
        const auto now = std::chrono::steady_clock::now();
        if (!listed) {
            ::kill(::getpid(), kParkSignal);
            unlisted_since = std::min(unlisted_since, now);
            if (now - unlisted_since >= kBlockedWait || now >= deadline) {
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
            if (now >= deadline) {
                return Parked::kNotAll;
            }
        }
        const timespec pause{.tv_sec = 0, .tv_nsec = 1000000};
        ::nanosleep(&pause, nullptr);
    }
}

// Removes name in dirfd with everything in it, without allocating (see for_each_other_thread).
void remove_tree(int dirfd, const char *name, unsigned depth) {
    if (::unlinkat(dirfd, name, 0) == 0 || errno == ENOENT || depth > 64) {
        return;
    }
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    alignas(dirent64) char buf[2048];
    for (int pass = 0; pass < 3 && ::unlinkat(dirfd, name, AT_REMOVEDIR) != 0 && errno == ENOTEMPTY; ++pass) {
        ::lseek(fd, 0, SEEK_SET);
        ssize_t n = 0;
        while ((n = ::getdents64(fd, buf, sizeof(buf))) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const dirent64 *>(buf + at);
                at += e->d_reclen;
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                    remove_tree(fd, e->d_name, depth + 1);
                }
            }
        }
    }
    ::close(fd);
}

bool exists(const char *path) {
    struct stat st {};
    return ::lstat(path, &st) == 0;
}

// Removes the run's directory, if one was made: whether it is gone. The threads are halted, or the
// stop went on without some: one of those may make the directory again, so the removal goes on for
// kRemoveWait.
bool remove_run_dir(bool all_halted) {
    const int state = dir_state.load();
    if (state == kNoDir) {
        return true;
    }
    if (state == kMakingDir) {
        // Parked inside mkdtemp(): a directory of that name is at most made, with nothing in it yet.
        ::rmdir(stop_dir);
        return !exists(stop_dir);
    }
    remove_tree(AT_FDCWD, stop_dir, 0);
    const auto deadline = std::chrono::steady_clock::now() + kRemoveWait;
    while (!all_halted && std::chrono::steady_clock::now() < deadline) {
        const timespec pause{.tv_sec = 0, .tv_nsec = 1000000};
        ::nanosleep(&pause, nullptr);
        remove_tree(AT_FDCWD, stop_dir, 0);
    }
    return !exists(stop_dir);
}

// Whether fd's reader is gone (a pipe's or a socket's) or its terminal hung up.
bool reader_gone(int fd) {
    pollfd p{fd, POLLOUT, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

// A stream's lock, taken for good by a thread of its own once the stop asks: the thread is started
// with the run, as starting one in the stop would wait for the dynamic loader's lock, which a run's
// thread holds inside dlopen() as long as the file it opens makes it wait. A writer blocked on a
// reader that stopped reading holds the stream's lock until the reader reads again, perhaps never:
// the stop waits for it only until a deadline.
class StreamHold {
  public:
    explicit StreamHold(std::FILE **stream) : stream_(stream) {
        ::sem_init(&asked_, 0, 0);
        ::sem_init(&taken_, 0, 0);
        pthread_t thread;
        pthread_create(&thread, nullptr, hold, this);
        pthread_detach(thread);
    }

    // Asks for the lock.
    void take() { ::sem_post(&asked_); }

    // Whether the lock is taken by the deadline.
    bool taken_by(std::chrono::steady_clock::time_point deadline) {
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
        const timespec until{.tv_sec = static_cast<time_t>(ns / 1000000000),
                             .tv_nsec = static_cast<long>(ns % 1000000000)};
        for (;;) {
            if (::sem_clockwait(&taken_, CLOCK_MONOTONIC, &until) == 0) {
                return true;
            }
            if (errno != EINTR) {
                return false;
            }
        }
    }

  private:
    static void *hold(void *arg) {
        note_stop_thread();
        auto *self = static_cast<StreamHold *>(arg);
        while (::sem_wait(&self->asked_) != 0) {
        }
        // The stream as it is then: take_standard_streams() may have put another one in its place.
        flockfile(*self->stream_);
        ::sem_post(&self->taken_);
        for (;;) {
            ::pause();
        }
        return nullptr;
    }

    std::FILE **stream_;
    sem_t asked_;
    sem_t taken_;
};

std::optional<StreamHold> out_hold;
std::optional<StreamHold> err_hold;

// Writes text to fd in full unless the file takes no more by the deadline or fails (a reader gone):
// whether it all went. poll() first: a write to a full pipe or terminal would wait for its reader.
bool write_by(int fd, const char *text, std::size_t size, std::chrono::steady_clock::time_point deadline) {
    std::size_t done = 0;
    while (done < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const ssize_t n = ::write(fd, text + done, size - done);
        if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    return true;
}

// A line in a fixed buffer, put together without allocating.
class Line {
  public:
    Line &operator<<(const char *text) {
        while (*text != '\0' && size_ < sizeof(text_) - 1) {
            text_[size_++] = *text++;
        }
        return *this;
    }
    const char *data() const { return text_; }
    std::size_t size() const { return size_; }

  private:
    char text_[PATH_MAX + 256];
    std::size_t size_ = 0;
};

// The end of a run that crashed: the sanitizer's exit, which its crashing thread waits to take, or the
// signal's default action (128 + its number, a core where the host makes one).
void end_as_crashed(int sig) {
    if (crash_reported.load()) {
        ::sem_post(&crash_stopped);
        for (;;) {
            ::pause();
        }
    }
    ::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::syscall(SYS_tgkill, ::getpid(), ::syscall(SYS_gettid), sig);
}

// What the stop thread does with a stop signal: the run's directory goes and the run ends, with its
// line where a stream takes it. Nothing here starts a thread, allocates or calls the dynamic loader:
// a run's thread may hold their locks for as long as it is stuck.
[[noreturn]] void stop(int sig) {
    // From here on no directory is made; the one made, if any, is the one to remove.
    stopping.store(true);
    // Holding both streams from here on keeps the run's lines before ours, so the verdict is the
    // last line the run prints. A stream whose reader is gone, or that a writer holds too long (one
    // stuck on a reader that stopped reading), is left to that writer.
    const auto deadline = std::chrono::steady_clock::now() + kStreamWait;
    const bool out_open = !reader_gone(STDOUT_FILENO);
    const bool err_open = !reader_gone(STDERR_FILENO);
    if (out_open) {
        out_hold->take();
    }
    if (err_open) {
        err_hold->take();
    }
    const bool out_held = out_open && out_hold->taken_by(deadline);
    if (err_open) {
        err_hold->taken_by(deadline);
    }
    // A step's line left open on a terminal ends first: the verdict starts a line of its own.
    const bool line_open = Progress::take_open_line();
    // The run stops where it is, a writer mid-line included: what it would make after the removal
    // (x86-server's end of a boot saves the scratch state's variables into a directory it makes
    // again with its parents) is never made.
    const Parked parked_run = park_the_run(std::chrono::steady_clock::now() + kParkWait);
    const bool removed = remove_run_dir(parked_run == Parked::kAll);
    // The verdict: clean only when the run was halted and its directory is gone.
    const bool crashed = is_crash_signal(sig);
    Line line;
    line << stop_runner << ": failed: " << (crashed ? "crashed (" : "ended by ") << stop_signal_name(sig);
    if (crashed) {
        line << ")";
        if (crash_file != nullptr) {
            line << " in " << crash_file;
        }
    }
    if (!removed) {
        line << "; " << stop_dir << " is left behind";
    } else if (parked_run != Parked::kAll && dir_state.load() != kNoDir) {
        line << "; " << stop_dir << " may be left behind: "
             << (parked_run == Parked::kNotAll ? "a thread of the run did not stop"
                                               : "the threads of the run could not be listed");
    }
    line << "\n";
    // On standard output when the stop holds it, else on standard error, if that takes it: a
    // stream the stop does not hold may end in a writer's half line.
    const auto write_deadline = std::chrono::steady_clock::now() + kStreamWait;
    bool written = false;
    bool ended = !line_open;
    if (out_held) {
        ended = ended || (err_open && write_by(STDERR_FILENO, "\n", 1, write_deadline));
        written = write_by(STDOUT_FILENO, line.data(), line.size(), write_deadline);
    }
    if (!written && err_open && (ended || write_by(STDERR_FILENO, "\n", 1, write_deadline))) {
        write_by(STDERR_FILENO, line.data(), line.size(), write_deadline);
    }
    if (crashed) {
        end_as_crashed(sig);
    }
    std::_Exit(128 + sig);
}

// Blocks the stop signals that are not ignored in the calling thread, which the process starts from:
// every thread started later inherits the mask, and the stop thread takes them.
void block_stop_signals() {
    static bool blocked = false;
    if (blocked) {
        return;
    }
    blocked = true;
    sigemptyset(&taken_signals);
    for (const auto &[sig, name] : kStopSignals) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
            sigaddset(&taken_signals, sig);
        }
    }
    pthread_sigmask(SIG_BLOCK, &taken_signals, nullptr);
}

// A crash ends the run as a stop does (on_crash()), on an alternate stack in this thread, so that one
// from its stack running out still has a stack to run on. Other threads crash on their own stack; one
// whose stack ran out ends by the signal's default action.
void take_crash_signals() {
    ::sem_init(&crash_stopped, 0, 0);
    stack_t now{};
    if (::sigaltstack(nullptr, &now) == 0 && (now.ss_flags & SS_DISABLE) != 0) {
        static char alternate[64 * 1024];
        const stack_t alt{.ss_sp = alternate, .ss_flags = 0, .ss_size = sizeof(alternate)};
        ::sigaltstack(&alt, nullptr);
    }
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
        struct sigaction crash {};
        crash.sa_sigaction = on_crash;
        crash.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&crash.sa_mask);
        sigaction(kCrashSignals[i].number, &crash, &crash_before[i]);
    }
#if RUNNER_SANITIZED
    __sanitizer_set_death_callback(on_sanitizer_death);
#endif
}

}  // namespace

void take_stop_signals(const char *runner) {
    if (stop_thread_started) {
        return;
    }
    block_stop_signals();
    std::snprintf(stop_runner, sizeof(stop_runner), "%s", runner);
    // A line goes out as it ends, so what the stop finds in the buffer is never a whole line; a line
    // printed in one call goes out whole before the stop can take the stream.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    struct sigaction park_action {};
    park_action.sa_handler = park;
    park_action.sa_flags = SA_RESTART;
    sigemptyset(&park_action.sa_mask);
    sigaction(kParkSignal, &park_action, nullptr);
    // The stop's own threads start with the park signal and the crash signals blocked, for good: a
    // crash signal sent from outside goes to a thread of the run. Every other thread takes the park
    // signal, also in a runner started with it blocked.
    sigset_t park_set;
    sigemptyset(&park_set);
    sigaddset(&park_set, kParkSignal);
    sigset_t stop_only = park_set;
    for (const auto &crash : kCrashSignals) {
        sigaddset(&stop_only, crash.number);
    }
    sigset_t before_stop_threads;
    pthread_sigmask(SIG_BLOCK, &stop_only, &before_stop_threads);
    // What the stop needs is made now, not when it comes. The runners are linked to bind every
    // call of their own at start (-z now); the stop's one call into the C++ library, which binds its
    // own calls lazily, is made once here so that it is bound too.
    (void)std::chrono::steady_clock::now();
    ::sem_init(&stop_threads_known, 0, 0);
    out_hold.emplace(&stdout);
    err_hold.emplace(&stderr);
    // The stop thread also takes the crash signals that the crashing thread hands it.
    static sigset_t stop_thread_signals;
    stop_thread_signals = taken_signals;
    for (const auto &crash : kCrashSignals) {
        sigaddset(&stop_thread_signals, crash.number);
    }
    std::thread taker([] {
        note_stop_thread();
        int sig = 0;
        while (sigwait(&stop_thread_signals, &sig) != 0) {
        }
        stop(sig);
    });
    stop_thread = taker.native_handle();
    stop_thread_started = true;
    taker.detach();
    // Their ids are known before a stop can need them.
    for (std::size_t known = 0; known < std::size(stop_threads);) {
        known += ::sem_wait(&stop_threads_known) == 0 ? 1 : 0;
    }
    pthread_sigmask(SIG_SETMASK, &before_stop_threads, nullptr);
    pthread_sigmask(SIG_UNBLOCK, &park_set, nullptr);
    take_crash_signals();
    if (sigismember(&taken_signals, SIGPIPE) == 1) {
        struct sigaction pipe_action {};
        pipe_action.sa_handler = pass_on_pipe_signal;
        sigemptyset(&pipe_action.sa_mask);
        sigaction(SIGPIPE, &pipe_action, nullptr);
        // The stop thread keeps SIGPIPE blocked, for its sigwait(); every other thread takes it.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
    }
}

namespace test {
void (*on_taking_streams)() = nullptr;
void (*on_dir_made)() = nullptr;
}  // namespace test

void start_run(const char *runner, char **argv) {
    // Blocked before anything else, and before the runner runs itself again (fix_host_addresses): a
    // stop meanwhile waits for the run that takes it.
    block_stop_signals();
    if (test::on_taking_streams != nullptr) {
        test::on_taking_streams();
    }
    host_io::take_standard_streams(runner);
    fix_host_addresses(argv);
    take_stop_signals(runner);
}

RunDir::RunDir(const char *runner) {
    take_stop_signals(runner);
    const char *tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir == '\0') {
        status_ = Status::failure("TMPDIR is empty");
        return;
    }
    const std::string base = tmpdir != nullptr ? tmpdir : "/tmp";
    // Absolute: the stop removes it by this name, whatever the working directory is by then.
    std::error_code ec;
    std::string tmpl = fs::absolute(base, ec).string();
    if (ec) {
        tmpl = base;
    }
    tmpl += std::string("/") + runner + "-XXXXXX";
    if (tmpl.size() >= sizeof(stop_dir)) {
        status_ =
            Status::failure((tmpdir != nullptr ? "TMPDIR " : "") + base + ": " + std::strerror(ENAMETOOLONG));
        return;
    }
    std::memcpy(stop_dir, tmpl.c_str(), tmpl.size() + 1);
    // Made in stop_dir itself, once the stop knows of it; a stop that began first makes none (the
    // two atomics are ordered: one side sees the other).
    dir_state.store(kMakingDir);
    if (stopping.load()) {
        // The stop ends the process; no directory is made for it to miss.
        for (;;) {
            ::pause();
        }
    }
    if (mkdtemp(stop_dir) == nullptr) {
        const int error = errno;
        dir_state.store(kNoDir);
        status_ = Status::failure((tmpdir != nullptr ? "TMPDIR " : "") + base + ": " + std::strerror(error));
        return;
    }
    if (test::on_dir_made != nullptr) {
        test::on_dir_made();
    }
    dir_state.store(kDirMade);
    path_ = stop_dir;
    ::setenv("TMPDIR", path_.c_str(), 1);
}

RunDir::~RunDir() {
    std::error_code ec;
    if (!path_.empty()) {
        fs::remove_all(path_, ec);
        // Gone: a stop from here on has nothing to remove.
        dir_state.store(kNoDir);
    }
}

}  // namespace runner
