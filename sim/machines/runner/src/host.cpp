#include "runner/host.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The thread that takes the stop signals.
pthread_t stop_thread;

// A write to a stream whose reader is gone raises SIGPIPE in the writing thread only, where the stop
// thread's sigwait() would never see it: it is passed on, and the writer waits there for the end, so
// the run cannot end otherwise meanwhile.
void pass_on_pipe_signal(int) {
    pthread_kill(stop_thread, SIGPIPE);
    for (;;) {
        pause();
    }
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

// Takes the stop signals for the whole process: what main's thread and every thread it starts later
// block, this thread waits for.
void take_stop_signals(const std::string &runner, const std::string &dir) {
    // A line goes out as it ends, so what the stop finds in the buffer is never a whole line; a line
    // printed in one call goes out whole before the stop can take the stream.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    sigset_t stop;
    sigemptyset(&stop);
    for (const auto &[sig, name] : kStopSignals) {
        sigaddset(&stop, sig);
    }
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::thread taker([stop, runner, dir] {
        int sig = 0;
        while (sigwait(&stop, &sig) != 0) {
        }
        // The run goes on while the directory goes; holding both streams from here on keeps its
        // lines before ours, so the verdict is the last line the run prints. A stream whose reader
        // is gone, or that a writer holds too long, is left to that writer.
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
        std::string err_text = Progress::take_open_line() ? "\n" : "";
        // The run goes on meanwhile until it prints: it may still add a file, or make a directory
        // again with its parents (x86-server's end of a boot saves the scratch state's variables
        // into a directory it makes, run directory included); further passes take those.
        std::error_code ec;
        for (int pass = 0; pass < 3 && fs::exists(dir, ec); ++pass) {
            fs::remove_all(dir, ec);
        }
        // On standard output, unless it is closed or stuck: then on standard error, if that takes it.
        const std::string line = runner + ": failed: ended by " + stop_signal_name(sig) + "\n";
        const auto write_deadline = std::chrono::steady_clock::now() + kStreamWait;
        bool written = false;
        if (out_held) {
            if (!err_text.empty() && err_open && write_by(STDERR_FILENO, err_text, write_deadline)) {
                err_text.clear();
            }
            written = write_by(STDOUT_FILENO, line, write_deadline);
        }
        if (!written && err_open) {
            write_by(STDERR_FILENO, err_text + line, write_deadline);
        }
        std::_Exit(128 + sig);
    });
    stop_thread = taker.native_handle();
    taker.detach();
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

}  // namespace

RunDir::RunDir(const char *runner) {
    const char *tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir == '\0') {
        status_ = Status::failure("TMPDIR is empty");
        return;
    }
    const std::string base = tmpdir != nullptr ? tmpdir : "/tmp";
    std::string tmpl = base + "/" + runner + "-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
        status_ = Status::failure((tmpdir != nullptr ? "TMPDIR " : "") + base + ": " + std::strerror(errno));
        return;
    }
    std::error_code ec;
    path_ = fs::absolute(tmpl, ec).string();
    if (ec) {
        path_ = tmpl;
    }
    ::setenv("TMPDIR", path_.c_str(), 1);
    take_stop_signals(runner, path_);
}

RunDir::~RunDir() {
    std::error_code ec;
    if (!path_.empty()) {
        fs::remove_all(path_, ec);
    }
}

}  // namespace runner
