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

namespace runner {
namespace {

namespace fs = std::filesystem;

std::string unreadable() {
    return std::string("cannot be read: ") + std::strerror(errno);
}

// What a file that is not a regular one is.
std::string kind_problem(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "is a directory";
    }
    const char *kind = S_ISFIFO(mode)   ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : nullptr;
    return kind != nullptr ? std::string("is ") + kind + ", not a regular file" : "is not a regular file";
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

// Takes SIGINT and SIGTERM for the whole process: what main's thread and every thread it starts
// later block, this thread waits for.
void take_stop_signals(const std::string &runner, const std::string &dir) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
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
        // The run goes on meanwhile and may still add a file; a second pass takes that one too.
        std::error_code ec;
        for (int pass = 0; pass < 3 && fs::exists(dir, ec); ++pass) {
            fs::remove_all(dir, ec);
        }
        std::printf("%s: failed: ended by %s\n", runner.c_str(), sig == SIGINT ? "SIGINT" : "SIGTERM");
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

std::string open_output_file(const std::string &path, int &fd) {
    fd = -1;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return kind_problem(st.st_mode);
    }
    // Made a FIFO meanwhile: O_NONBLOCK fails the open instead of waiting; fstat names it.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::string("cannot be written: ") + std::strerror(errno);
    }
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
