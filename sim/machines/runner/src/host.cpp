#include "runner/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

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

const char *stop_signal_name(int sig) {
    for (const auto &stop : kStopSignals) {
        if (stop.number == sig) {
            return stop.name;
        }
    }
    return "a signal";
}

// How long the stop waits on a stream that a writer holds, or that takes no more bytes (a reader that
// stopped reading), before it goes on without it.
constexpr auto kStreamWait = std::chrono::seconds(2);
// How long the stop waits for the run's threads to park: one inside a long system call parks when it
// returns.
constexpr auto kParkWait = std::chrono::seconds(5);

// The stop signals this run takes: those not ignored when it started (a background job of a shell
// starts with SIGINT ignored, and keeps it so).
sigset_t taken_signals;
// The thread that takes them, once started.
pthread_t stop_thread;
bool stop_thread_started = false;

// The run's directory as the stop removes it, and whether the stop began: a directory is made only
// before, never after (RunDir holds the lock from its mkdtemp() until the name is here).
std::mutex dir_mutex;
bool stopping = false;
char stop_dir[PATH_MAX];

// The signal that parks the run's threads once the stop has the streams: nothing the run does after
// that (a file made, a directory made again with its parents) can outlive the stop's removal.
int park_signal() {
    return SIGRTMIN;
}

// The threads parked so far, by id; a thread that parks adds itself.
constexpr std::size_t kMaxThreads = 4096;
std::atomic<pid_t> parked[kMaxThreads];
std::atomic<std::size_t> parked_count{0};

void park_here() {
    const std::size_t slot = parked_count.fetch_add(1);
    if (slot < kMaxThreads) {
        parked[slot].store(static_cast<pid_t>(::syscall(SYS_gettid)));
    }
    for (;;) {
        ::pause();
    }
}

void park(int) {
    park_here();
}

// A write to a stream whose reader is gone raises SIGPIPE in the writing thread only, where the stop
// thread's sigwait() would never see it: it is passed on, and the writer parks there, so the run
// cannot go on or end otherwise meanwhile.
void pass_on_pipe_signal(int) {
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

// Calls f with each thread id of this process but the caller's; nothing is allocated, as a parked
// thread may hold the allocator's lock.
template <typename F>
void for_each_other_thread(F f) {
    const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return;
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
}

// Parks every other thread of the run and waits until each is parked, or the deadline passed (a
// thread inside a long system call parks when it returns).
void park_the_run(std::chrono::steady_clock::time_point deadline) {
    static pid_t signalled[kMaxThreads];
    std::size_t signalled_count = 0;
    for (;;) {
        bool all = true;
        for_each_other_thread([&](pid_t tid) {
            if (is_parked(tid)) {
                return;
            }
            all = false;
            if (std::find(signalled, signalled + signalled_count, tid) != signalled + signalled_count) {
                return;
            }
            ::syscall(SYS_tgkill, ::getpid(), tid, park_signal());
            if (signalled_count < kMaxThreads) {
                signalled[signalled_count++] = tid;
            }
        });
        if (all || std::chrono::steady_clock::now() >= deadline) {
            return;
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

// Whether fd's reader is gone (a pipe's or a socket's) or its terminal hung up.
bool reader_gone(int fd) {
    pollfd p{fd, POLLOUT, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

// A stream's lock, taken for good by a thread of its own, which keeps it until the run ends. A writer
// blocked on a reader that stopped reading holds it until the reader reads again, perhaps never: the
// stop waits for it only until a deadline.
class StreamHold {
  public:
    explicit StreamHold(std::FILE *stream) : state_(std::make_shared<State>()) {
        std::thread([stream, state = state_] {
            flockfile(stream);
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->taken = true;
            }
            state->taken_cv.notify_one();
            for (;;) {
                pause();
            }
        }).detach();
    }

    // Whether the lock is taken by the deadline.
    bool taken_by(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(state_->mutex);
        return state_->taken_cv.wait_until(lock, deadline, [this] { return state_->taken; });
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable taken_cv;
        bool taken = false;
    };
    std::shared_ptr<State> state_;
};

// Writes text to fd in full unless the file takes no more by the deadline or fails (a reader gone):
// whether it all went. poll() first: a write to a full pipe or terminal would wait for its reader.
bool write_by(int fd, const std::string &text, std::chrono::steady_clock::time_point deadline) {
    std::size_t done = 0;
    while (done < text.size()) {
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
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    return true;
}

// What the stop thread does with a stop signal: the run's directory goes and the run ends, with its
// line where a stream takes it.
[[noreturn]] void stop(const std::string &runner, int sig) {
    // From here on no directory is made; the one made, if any, is the one to remove.
    char dir[PATH_MAX];
    {
        std::lock_guard<std::mutex> lock(dir_mutex);
        stopping = true;
        std::memcpy(dir, stop_dir, sizeof(dir));
    }
    // Holding both streams from here on keeps the run's lines before ours, so the verdict is the
    // last line the run prints. A stream whose reader is gone, or that a writer holds too long (one
    // stuck on a reader that stopped reading), is left to that writer.
    const auto deadline = std::chrono::steady_clock::now() + kStreamWait;
    const bool out_open = !reader_gone(STDOUT_FILENO);
    const bool err_open = !reader_gone(STDERR_FILENO);
    std::optional<StreamHold> out_hold;
    std::optional<StreamHold> err_hold;
    if (out_open) {
        out_hold.emplace(stdout);
    }
    if (err_open) {
        err_hold.emplace(stderr);
    }
    const bool out_held = out_hold && out_hold->taken_by(deadline);
    if (err_hold) {
        err_hold->taken_by(deadline);
    }
    // A step's line left open on a terminal ends first: the verdict starts a line of its own.
    const std::string line = runner + ": failed: ended by " + stop_signal_name(sig) + "\n";
    const std::string open_line_end = Progress::take_open_line() ? "\n" : "";
    const std::string err_text = open_line_end + line;
    // The run stops where it is, a writer mid-line included: what it would make after the removal
    // (x86-server's end of a boot saves the scratch state's variables into a directory it makes
    // again with its parents) is never made. From here on nothing is allocated: a parked thread may
    // hold the allocator's lock.
    park_the_run(std::chrono::steady_clock::now() + kParkWait);
    if (dir[0] != '\0') {
        remove_tree(AT_FDCWD, dir, 0);
    }
    // On standard output when the stop holds it, else on standard error, if that takes it: a
    // stream the stop does not hold may end in a writer's half line.
    const auto write_deadline = std::chrono::steady_clock::now() + kStreamWait;
    bool written = false;
    bool ended = open_line_end.empty();
    if (out_held) {
        ended = ended || (err_open && write_by(STDERR_FILENO, open_line_end, write_deadline));
        written = write_by(STDOUT_FILENO, line, write_deadline);
    }
    if (!written && err_open) {
        write_by(STDERR_FILENO, ended ? line : err_text, write_deadline);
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

}  // namespace

void take_stop_signals(const char *runner) {
    if (stop_thread_started) {
        return;
    }
    block_stop_signals();
    // A line goes out as it ends, so what the stop finds in the buffer is never a whole line; a line
    // printed in one call goes out whole before the stop can take the stream.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    struct sigaction park_action {};
    park_action.sa_handler = park;
    sigemptyset(&park_action.sa_mask);
    sigaction(park_signal(), &park_action, nullptr);
    sigset_t park_set;
    sigemptyset(&park_set);
    sigaddset(&park_set, park_signal());
    pthread_sigmask(SIG_UNBLOCK, &park_set, nullptr);
    std::thread taker([name = std::string(runner)] {
        int sig = 0;
        while (sigwait(&taken_signals, &sig) != 0) {
        }
        stop(name, sig);
    });
    stop_thread = taker.native_handle();
    stop_thread_started = true;
    taker.detach();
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

void start_run(const char *runner, char **argv) {
    host_io::take_standard_streams();
    // Blocked before the runner runs itself again (fix_host_addresses): a stop meanwhile waits for
    // the run that takes it.
    block_stop_signals();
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
    std::string tmpl = base + "/" + runner + "-XXXXXX";
    std::unique_lock<std::mutex> lock(dir_mutex);
    if (stopping) {
        // The stop ends the process; no directory is made for it to miss.
        lock.unlock();
        for (;;) {
            ::pause();
        }
    }
    if (mkdtemp(tmpl.data()) == nullptr) {
        status_ = Status::failure((tmpdir != nullptr ? "TMPDIR " : "") + base + ": " + std::strerror(errno));
        return;
    }
    // As made: the stop removes it by this name, whatever the working directory is by then.
    std::error_code ec;
    path_ = fs::absolute(tmpl, ec).string();
    if (ec || path_.size() >= sizeof(stop_dir)) {
        path_ = tmpl;
    }
    std::memcpy(stop_dir, path_.c_str(), path_.size() + 1);
    lock.unlock();
    ::setenv("TMPDIR", path_.c_str(), 1);
}

RunDir::~RunDir() {
    std::error_code ec;
    if (!path_.empty()) {
        fs::remove_all(path_, ec);
        // Gone: a stop from here on has nothing to remove.
        std::lock_guard<std::mutex> lock(dir_mutex);
        stop_dir[0] = '\0';
    }
}

}  // namespace runner
