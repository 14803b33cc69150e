#include "runner/host.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "runner/progress.h"

namespace runner {
namespace {

namespace fs = std::filesystem;

std::string unreadable() {
    return std::string("cannot be read: ") + std::strerror(errno);
}

// What a file is, as a problem's text names it.
const char *kind_name(mode_t mode) {
    return S_ISREG(mode)    ? "a regular file"
           : S_ISDIR(mode)  ? "a directory"
           : S_ISLNK(mode)  ? "a symbolic link"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISSOCK(mode) ? "a socket"
                            : "an unknown kind of file";
}

// What a file that is not a regular one is.
std::string kind_problem(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "is a directory";
    }
    return std::string("is ") + kind_name(mode) + ", not a regular file";
}

// Opens path for reading without waiting on a FIFO's writer or a device; fd is -1 with the
// problem returned when it is not a readable regular file.
std::string open_regular(const std::string &path, int &fd) {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return unreadable();
    }
    struct stat st {};
    std::string problem;
    if (::fstat(fd, &st) != 0) {
        problem = unreadable();
    } else if (!S_ISREG(st.st_mode)) {
        problem = kind_problem(st.st_mode);
    }
    if (!problem.empty()) {
        ::close(fd);
        fd = -1;
    }
    return problem;
}

// The signals that end a run, with their names.
constexpr std::pair<int, const char *> kStopSignals[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

const char *stop_signal_name(int sig) {
    for (const auto &[number, name] : kStopSignals) {
        if (number == sig) {
            return name;
        }
    }
    return "a signal";
}

// Takes the stop signals for the whole process: what main's thread and every thread it starts later
// block, this thread waits for.
void take_stop_signals(const std::string &runner, const std::string &dir) {
    sigset_t stop;
    sigemptyset(&stop);
    for (const auto &[sig, name] : kStopSignals) {
        sigaddset(&stop, sig);
    }
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::thread([stop, runner, dir] {
        int sig = 0;
        while (sigwait(&stop, &sig) != 0) {
        }
        // The run goes on while the directory goes; holding both streams from here on keeps its
        // lines before ours, so the verdict is the last line the run prints.
        flockfile(stdout);
        flockfile(stderr);
        std::fflush(stdout);
        // A step's line left open on a terminal ends first: the verdict starts a line of its own.
        Progress::end_open_line();
        // The run goes on meanwhile until it prints: it may still add a file, or make a directory
        // again with its parents (x86-server's end of a boot saves the scratch state's variables
        // into a directory it makes, run directory included); further passes take those.
        std::error_code ec;
        for (int pass = 0; pass < 3 && fs::exists(dir, ec); ++pass) {
            fs::remove_all(dir, ec);
        }
        std::printf("%s: failed: ended by %s\n", runner.c_str(), stop_signal_name(sig));
        std::fflush(stdout);
        std::_Exit(128 + sig);
    }).detach();
}

}  // namespace

std::string input_file_problem(const std::string &path) {
    int fd = -1;
    std::string problem = open_regular(path, fd);
    if (fd >= 0) {
        ::close(fd);
    }
    return problem;
}

std::string read_input_file(const std::string &path, std::string &out) {
    int fd = -1;
    if (std::string problem = open_regular(path, fd); !problem.empty()) {
        return problem;
    }
    out.clear();
    char buffer[1 << 16];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof(buffer))) > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    std::string problem = n < 0 ? unreadable() : "";
    ::close(fd);
    return problem;
}

std::string output_file_problem(const std::string &path) {
    struct stat st {};
    // lstat: a symbolic link is refused as such, whatever it points at (or does not).
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
        return "";
    }
    return kind_problem(st.st_mode);
}

std::string output_dir_problem(const std::string &dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        return std::string("cannot be written: ") + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return std::string("is ") + kind_name(st.st_mode) + ", not a directory";
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        return std::string("cannot be written: ") + std::strerror(errno);
    }
    return "";
}

std::string open_output_file(const std::string &path, int &fd) {
    fd = -1;
    if (std::string problem = output_file_problem(path); !problem.empty()) {
        return problem;
    }
    // Made a FIFO or a link meanwhile: O_NONBLOCK fails the open instead of waiting, O_NOFOLLOW
    // fails it on a link, and fstat names what it opened.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::string("cannot be written: ") + std::strerror(errno);
    }
    struct stat st {};
    std::string problem;
    if (::fstat(fd, &st) != 0) {
        problem = std::string("cannot be written: ") + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = kind_problem(st.st_mode);
    } else if (::ftruncate(fd, 0) != 0) {
        problem = std::string("cannot be written: ") + std::strerror(errno);
    }
    if (!problem.empty()) {
        ::close(fd);
        fd = -1;
    }
    return problem;
}

RunDir::RunDir(const char *runner) {
    const char *tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir == '\0') {
        error_ = "TMPDIR is empty";
        return;
    }
    const std::string base = tmpdir != nullptr ? tmpdir : "/tmp";
    std::string tmpl = base + "/" + runner + "-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
        error_ = (tmpdir != nullptr ? "TMPDIR " : "") + base + ": " + std::strerror(errno);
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
