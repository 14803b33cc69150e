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

Status unreadable() {
    return Status::failure(std::string("cannot be read: ") + std::strerror(errno));
}

Status unwritable() {
    return Status::failure(std::string("cannot be written: ") + std::strerror(errno));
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
Status not_regular(mode_t mode) {
    if (S_ISDIR(mode)) {
        return Status::failure("is a directory");
    }
    return Status::failure(std::string("is ") + kind_name(mode) + ", not a regular file");
}

// Opens path for reading without waiting on a FIFO's writer or a device; fd is -1 after a failure,
// when it is not a readable regular file.
Status open_regular(const std::string &path, int &fd) {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return unreadable();
    }
    struct stat st {};
    Status status;
    if (::fstat(fd, &st) != 0) {
        status = unreadable();
    } else if (!S_ISREG(st.st_mode)) {
        status = not_regular(st.st_mode);
    }
    if (!status.ok()) {
        ::close(fd);
        fd = -1;
    }
    return status;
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

Status check_input_file(const std::string &path) {
    int fd = -1;
    Status status = open_regular(path, fd);
    if (fd >= 0) {
        ::close(fd);
    }
    return status;
}

Status read_input_file(const std::string &path, std::string &contents) {
    int fd = -1;
    if (Status opened = open_regular(path, fd); !opened.ok()) {
        return opened;
    }
    contents.clear();
    char buffer[1 << 16];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof(buffer))) > 0) {
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    Status status = n < 0 ? unreadable() : Status();
    ::close(fd);
    return status;
}

Status check_output_file(const std::string &path) {
    struct stat st {};
    // lstat: a symbolic link is refused as such, whatever it points at (or does not).
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
        return {};
    }
    return not_regular(st.st_mode);
}

Status check_output_dir(const std::string &dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        return unwritable();
    }
    if (!S_ISDIR(st.st_mode)) {
        return Status::failure(std::string("is ") + kind_name(st.st_mode) + ", not a directory");
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        return unwritable();
    }
    return {};
}

Status open_output_file(const std::string &path, int &fd) {
    fd = -1;
    if (Status writable = check_output_file(path); !writable.ok()) {
        return writable;
    }
    // Made a FIFO or a link meanwhile: O_NONBLOCK fails the open instead of waiting, O_NOFOLLOW
    // fails it on a link, and fstat names what it opened.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        return unwritable();
    }
    struct stat st {};
    Status status;
    if (::fstat(fd, &st) != 0) {
        status = unwritable();
    } else if (!S_ISREG(st.st_mode)) {
        status = not_regular(st.st_mode);
    } else if (::ftruncate(fd, 0) != 0) {
        status = unwritable();
    }
    if (!status.ok()) {
        ::close(fd);
        fd = -1;
    }
    return status;
}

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
