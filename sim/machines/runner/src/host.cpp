#include "runner/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "host_io/standard_streams.h"
#include "runner/addresses.h"
#include "runner/progress.h"
#include "stop_parts.h"

namespace runner {
namespace detail {

pthread_t stop_thread;
std::atomic<bool> stopping{false};

}  // namespace detail

using namespace detail;

namespace {

namespace fs = std::filesystem;

// The signals that end a run, with their names: every signal whose default action ends the process,
// but the crash signals. SIGPIPE is a reader that closed standard output or standard error: the run
// ends as it would on a stop signal. The real-time signals (SIGRTMIN to SIGRTMAX, as the C library
// leaves them to programs) end it too.
const SignalName kStopSignals[] = {
    {.number = SIGINT, .name = "SIGINT"},       {.number = SIGTERM, .name = "SIGTERM"},
    {.number = SIGHUP, .name = "SIGHUP"},       {.number = SIGPIPE, .name = "SIGPIPE"},
    {.number = SIGQUIT, .name = "SIGQUIT"},     {.number = SIGUSR1, .name = "SIGUSR1"},
    {.number = SIGUSR2, .name = "SIGUSR2"},     {.number = SIGALRM, .name = "SIGALRM"},
    {.number = SIGVTALRM, .name = "SIGVTALRM"}, {.number = SIGPROF, .name = "SIGPROF"},
    {.number = SIGXCPU, .name = "SIGXCPU"},     {.number = SIGXFSZ, .name = "SIGXFSZ"},
    {.number = SIGPWR, .name = "SIGPWR"},       {.number = SIGSTKFLT, .name = "SIGSTKFLT"}};

// Calls f with each stop signal's number.
template <typename F>
void for_each_stop_signal(F f) {
    for (const auto &stop : kStopSignals) {
        f(stop.number);
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        f(sig);
    }
}

// A real-time signal's name as kill -l gives it: SIGRTMIN+N in the lower half, SIGRTMAX-N above.
char real_time_name[24];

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
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) {
        const int above = sig - SIGRTMIN;
        const int below = SIGRTMAX - sig;
        if (above == 0 || below == 0) {
            std::snprintf(real_time_name, sizeof(real_time_name), "%s", above == 0 ? "SIGRTMIN" : "SIGRTMAX");
        } else if (above <= (SIGRTMAX - SIGRTMIN) / 2) {
            std::snprintf(real_time_name, sizeof(real_time_name), "SIGRTMIN+%d", above);
        } else {
            std::snprintf(real_time_name, sizeof(real_time_name), "SIGRTMAX-%d", below);
        }
        return real_time_name;
    }
    return "a signal";
}

// How long the stop waits on a stream that a writer holds, or that takes no more bytes (a reader that
// stopped reading), before it goes on without it.
constexpr auto kStreamWait = std::chrono::seconds(2);
// How long the stop waits for the run's threads to park: one inside a long system call parks when it
// returns. Counted while the process runs (RunningTime), as is the next.
constexpr auto kParkWait = std::chrono::seconds(5);
// How long the stop keeps removing the run's directory when a thread did not stop and may make files
// in it again.
constexpr auto kRemoveWait = std::chrono::milliseconds(500);

// The stop signals this run takes: those not ignored when it started (a background job of a shell
// starts with SIGINT ignored, and keeps it so).
sigset_t taken_signals;
bool stop_thread_started = false;
// The runner's name as the stop's line gives it, kept from the start: the stop allocates nothing.
char stop_runner[64];
// The run's directory as the stop removes it: its name in stop_parent, the temporary directory as it
// was when the run began, held open from then on (TMPDIR a link repointed meanwhile leads elsewhere),
// and its path as the stop's line gives it in stop_dir, whose last part is that name. RunDir makes it
// right in stop_dir, so from the moment the directory exists its name is there; dir_state says what
// the name is. Atomics, not a lock: a thread stuck making it (a file system that hangs) never holds
// the stop back.
enum DirState : int { kNoDir, kMakingDir, kDirMade };
std::atomic<int> dir_state{kNoDir};
char stop_dir[PATH_MAX];
int stop_parent = -1;
char *stop_name = stop_dir;

// A write to a stream whose reader is gone raises SIGPIPE in the writing thread only, where the stop
// thread's sigwait() would never see it, and so does a write or a file's growth past the file-size
// limit (SIGXFSZ): it is passed on, and the writer parks there, so the run cannot go on or end
// otherwise meanwhile.
RUNNER_PARK_UNINSTRUMENTED void pass_on_writers_signal(int sig) {
    pthread_kill(stop_thread, sig);
    park_here();
}

// Removes name in dirfd with everything in it, without allocating (see for_each_other_thread), with one
// descriptor at a time: a run that used up all but one still removes its directory, whatever its depth.
// Whether it is gone; errno says why not. Each pass opens the deepest directory reached, removes what it
// holds but directories, and goes down into the first directory found or, when none is left, removes
// it and goes back up; a run that keeps making files there (a thread that never parked) makes it give up
// after kMaxPasses.
bool remove_tree(int dirfd, const char *name) {
    constexpr int kMaxPasses = 100000;
    char path[PATH_MAX];
    std::size_t top = std::strlen(name);
    if (top >= sizeof(path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(path, name, top + 1);
    std::size_t size = top;
    if (::unlinkat(dirfd, path, 0) == 0 || errno == ENOENT) {
        return true;
    }
    alignas(dirent64) char buf[2048];
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        if (::unlinkat(dirfd, path, AT_REMOVEDIR) == 0 || errno == ENOENT) {
            if (size == top) {
                return true;
            }
            while (path[size] != '/') {
                --size;
            }
            path[size] = '\0';
            continue;
        }
        if (errno != ENOTEMPTY && errno != EEXIST) {
            return false;
        }
        const int fd = ::openat(dirfd, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const char *down = nullptr;
        ssize_t n = 0;
        while (down == nullptr && (n = ::getdents64(fd, buf, sizeof(buf))) > 0) {
            for (ssize_t at = 0; at < n && down == nullptr;) {
                const auto *e = reinterpret_cast<const dirent64 *>(buf + at);
                at += e->d_reclen;
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0 ||
                    ::unlinkat(fd, e->d_name, 0) == 0 || (errno != EISDIR && errno != EPERM)) {
                    continue;
                }
                down = e->d_name;
            }
        }
        const std::size_t down_size = down != nullptr ? std::strlen(down) : 0;
        if (down != nullptr && size + 1 + down_size < sizeof(path)) {
            path[size] = '/';
            std::memcpy(path + size + 1, down, down_size + 1);
            size += 1 + down_size;
        }
        ::close(fd);
    }
    errno = ENOTEMPTY;
    return false;
}

// The process that made the run's directory: a child forked since has none of its own to remove.
pid_t dir_owner = 0;

// At exit, after the host layers' own clean-ups (a module loader's private directory inside the run's
// goes then): the run's directory, if RunDir could not remove it (a run out of descriptors), is tried
// again; one that stays is named, with why.
void remove_left_dir() {
    if (dir_owner != ::getpid() || stopping.load() || dir_state.load() != kDirMade) {
        return;
    }
    if (remove_tree(stop_parent, stop_name)) {
        dir_state.store(kNoDir);
        return;
    }
    const int error = errno;
    std::fflush(stdout);
    std::printf("%s: %s is left behind: %s\n", stop_runner, stop_dir, std::strerror(error));
}

bool run_dir_exists() {
    struct stat st {};
    return ::fstatat(stop_parent, stop_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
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
        // Parked while making it: a directory of that name is at most made, with nothing in it yet.
        ::unlinkat(stop_parent, stop_name, AT_REMOVEDIR);
        return !run_dir_exists();
    }
    remove_tree(stop_parent, stop_name);
    RunningTime clock;
    while (!all_halted && clock.now() < kRemoveWait) {
        const timespec pause{.tv_sec = 0, .tv_nsec = 1000000};
        ::nanosleep(&pause, nullptr);
        remove_tree(stop_parent, stop_name);
    }
    return !run_dir_exists();
}

// Makes a new name (directory or file) with make(name), its last six characters (XXXXXX) made up until
// the name is a new one (make fails with EEXIST), as mkdtemp() does: whether it is made (errno says why
// not).
template <typename Make>
bool make_unique(char *name, Make make) {
    constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    char *const suffix = name + std::strlen(name) - 6;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof(random), 0) != static_cast<ssize_t>(sizeof(random))) {
            return false;
        }
        for (std::size_t i = 0; i < sizeof(random); ++i) {
            suffix[i] = kChars[random[i] % (sizeof(kChars) - 1)];
        }
        if (make(name)) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

bool make_unique_dir(int parent, char *name) {
    return make_unique(name, [parent](const char *made) { return ::mkdirat(parent, made, 0700) == 0; });
}

// The state's temporary files (StateTempFile) a stop removes: a name is there from before its file is
// made until it took the state file's place or was removed. Atomics, as for the run's directory.
enum TempState : int { kTempFree, kTempTaken, kTempNamed };
struct TempSlot {
    std::atomic<int> state{kTempFree};
    char path[PATH_MAX];
};
TempSlot temp_slots[16];

// Removes the state's temporary files the run left, in the stop.
void remove_state_temps() {
    for (TempSlot &slot : temp_slots) {
        if (slot.state.load() == kTempNamed) {
            ::unlink(slot.path);
        }
    }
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
    const Parked parked_run = park_the_run(kParkWait);
    const bool removed = remove_run_dir(parked_run == Parked::kAll);
    remove_state_temps();
    // The verdict: clean only when the run was halted and its directory is gone.
    const char *crash = crash_name(sig);
    const bool crashed = crash != nullptr;
    Line line;
    line << stop_runner << ": failed: ";
    if (crashed) {
        line << "crashed (" << crash << ")";
        if (crash_file != nullptr) {
            line << " in " << crash_file;
        }
    } else {
        line << "ended by " << stop_signal_name(sig);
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
    // The signals that ask for a core (a user's quit, a limit of CPU time or file size) end by their
    // default action, which makes one where the host does; the others with the status a shell gives.
    if (sig == SIGQUIT || sig == SIGXCPU || sig == SIGXFSZ) {
        end_by_default_action(sig);
    }
    std::_Exit(128 + sig);
}

// Blocks the stop signals that are not ignored in the calling thread, which the process starts from:
// every thread started later inherits the mask, and the stop thread takes them. The crash signals too,
// until take_stop_signals() has their handlers in place: one sent from outside meanwhile waits for
// them (or for the stop thread) rather than meeting its default action, also across the runner's
// start again (fix_host_addresses), which keeps the mask and what is pending. A fault meanwhile still
// ends by its default action; before this call, the start's own code, any signal does.
void block_stop_signals() {
    static bool blocked = false;
    if (blocked) {
        return;
    }
    blocked = true;
    sigemptyset(&taken_signals);
    for_each_stop_signal([](int sig) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
            sigaddset(&taken_signals, sig);
        }
    });
    sigset_t blocked_now = taken_signals;
    for (const auto &crash : kCrashSignals) {
        sigaddset(&blocked_now, crash.number);
    }
    pthread_sigmask(SIG_BLOCK, &blocked_now, nullptr);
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
    // crash signal sent from outside goes to a thread of the run, or to the stop thread's wait. Every
    // other thread takes the park signal and the crash signals once their handlers are in place, also
    // in a runner started with them blocked.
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
    take_crash_signals();
    pthread_sigmask(SIG_SETMASK, &before_stop_threads, nullptr);
    pthread_sigmask(SIG_UNBLOCK, &stop_only, nullptr);
    for (const int sig : {SIGPIPE, SIGXFSZ}) {
        if (sigismember(&taken_signals, sig) != 1) {
            continue;
        }
        struct sigaction writers_action {};
        writers_action.sa_handler = pass_on_writers_signal;
        sigemptyset(&writers_action.sa_mask);
        sigaction(sig, &writers_action, nullptr);
        // The stop thread keeps it blocked, for its sigwait(); every other thread takes it.
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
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
    stop_name = stop_dir + tmpl.size() - (std::strlen(runner) + std::strlen("-XXXXXX"));
    stop_parent = ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (stop_parent < 0) {
        status_ = Status::failure((tmpdir != nullptr ? "TMPDIR " : "") + base + ": " + std::strerror(errno));
        return;
    }
    // Made in stop_dir itself, once the stop knows of it; a stop that began first makes none (the
    // two atomics are ordered: one side sees the other).
    dir_state.store(kMakingDir);
    if (stopping.load()) {
        // The stop ends the process; no directory is made for it to miss.
        for (;;) {
            ::pause();
        }
    }
    if (!make_unique_dir(stop_parent, stop_name)) {
        const int error = errno;
        dir_state.store(kNoDir);
        status_ = Status::failure((tmpdir != nullptr ? "TMPDIR " : "") + base + ": " + std::strerror(error));
        return;
    }
    if (test::on_dir_made != nullptr) {
        test::on_dir_made();
    }
    dir_state.store(kDirMade);
    dir_owner = ::getpid();
    // Registered before the host layers register their own clean-ups, so it runs after them.
    static const bool retry_registered = std::atexit(remove_left_dir) == 0;
    (void)retry_registered;
    path_ = stop_dir;
    ::setenv("TMPDIR", path_.c_str(), 1);
}

RunDir::~RunDir() {
    if (!path_.empty() && remove_tree(stop_parent, stop_name)) {
        // Gone: a stop from here on has nothing to remove.
        dir_state.store(kNoDir);
    }
}

StateTempFile::StateTempFile(std::string path_template) : path_(std::move(path_template)) {
    TempSlot *slot = nullptr;
    for (TempSlot &free : temp_slots) {
        int expected = kTempFree;
        if (free.state.compare_exchange_strong(expected, kTempTaken)) {
            slot = &free;
            break;
        }
    }
    if (slot == nullptr || path_.size() >= sizeof(slot->path) || !path_.ends_with("XXXXXX")) {
        if (slot != nullptr) {
            slot->state.store(kTempFree);
        }
        error_ = slot == nullptr ? EMFILE : EINVAL;
        return;
    }
    slot_ = static_cast<int>(slot - temp_slots);
    const bool made = make_unique(path_.data(), [&](const char *name) {
        // Named for the stop before it is made: a stop meanwhile removes at most a file just made.
        slot->state.store(kTempTaken);
        std::memcpy(slot->path, name, path_.size() + 1);
        slot->state.store(kTempNamed);
        fd_ = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            const int error = errno;
            slot->state.store(kTempTaken);  // not this run's file
            errno = error;
        }
        return fd_ >= 0;
    });
    if (!made) {
        error_ = errno;
        release();
    }
}

StateTempFile::~StateTempFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (slot_ >= 0) {
        ::unlink(path_.c_str());
        release();
    }
}

int StateTempFile::close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd);
}

bool StateTempFile::replace(const std::string &file) {
    if (::rename(path_.c_str(), file.c_str()) != 0) {
        return false;
    }
    release();
    return true;
}

void StateTempFile::release() {
    if (slot_ >= 0) {
        temp_slots[slot_].state.store(kTempFree);
        slot_ = -1;
    }
}

}  // namespace runner
