#include "host_io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace host_io {
namespace {

FileProblem kind_problem(std::string text) {
    FileProblem p;
    p.text = text;
    p.reason = std::move(text);
    return p;
}

// A failed call's problem, from errno.
FileProblem call_problem(const char *what) {
    FileProblem p;
    p.reason = std::strerror(errno);
    p.text = std::string(what) + ": " + p.reason;
    return p;
}

FileProblem unreadable() {
    return call_problem("cannot be read");
}

FileProblem unwritable() {
    return call_problem("cannot be written");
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
FileProblem not_regular(mode_t mode) {
    if (S_ISDIR(mode)) {
        return kind_problem("is a directory");
    }
    return kind_problem(std::string("is ") + kind_name(mode) + ", not a regular file");
}

// Why an open of path to read failed: what it found there when the errno says little of that (a
// socket cannot be opened: ENXIO; a symbolic link to nothing: ENOENT), else the errno's text.
FileProblem open_problem(const std::string &path) {
    const int error = errno;
    struct stat st {};
    if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return not_regular(st.st_mode);
    }
    if (error == ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n >= 0 && static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return kind_problem("is a symbolic link to " + target + ", which does not exist");
        }
    }
    errno = error;
    return unreadable();
}

// Opens path for reading without waiting on a FIFO's writer or a device; fd is -1 after a problem,
// when it is not a readable regular file.
FileProblem open_regular(const std::string &path, int &fd) {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return open_problem(path);
    }
    struct stat st {};
    FileProblem problem;
    if (::fstat(fd, &st) != 0) {
        problem = unreadable();
    } else if (!S_ISREG(st.st_mode)) {
        problem = not_regular(st.st_mode);
    }
    if (!problem.ok()) {
        ::close(fd);
        fd = -1;
    }
    return problem;
}

}  // namespace

FileProblem check_input_file(const std::string &path) {
    int fd = -1;
    FileProblem problem = open_regular(path, fd);
    if (fd >= 0) {
        ::close(fd);
    }
    return problem;
}

FileProblem read_input_file(const std::string &path, std::string &contents, std::size_t limit) {
    int fd = -1;
    if (FileProblem opened = open_regular(path, fd); !opened.ok()) {
        return opened;
    }
    contents.clear();
    char buffer[1 << 16];
    ssize_t n = 0;
    while (contents.size() < limit &&
           (n = ::read(fd, buffer, std::min(sizeof(buffer), limit - contents.size()))) > 0) {
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    FileProblem problem = n < 0 ? unreadable() : FileProblem();
    ::close(fd);
    return problem;
}

FileProblem write_whole(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t n = ::write(fd, contents.data(), contents.size());
        if (n > 0) {
            contents.remove_prefix(static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            if (n == 0) {
                errno = EIO;
            }
            return unwritable();
        }
    }
    return {};
}

FileProblem check_output_file(const std::string &path) {
    struct stat st {};
    // lstat: a symbolic link is refused as such, whatever it points at (or does not).
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
        return {};
    }
    return not_regular(st.st_mode);
}

FileProblem check_output_dir(const std::string &dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        return unwritable();
    }
    if (!S_ISDIR(st.st_mode)) {
        return kind_problem(std::string("is ") + kind_name(st.st_mode) + ", not a directory");
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        return unwritable();
    }
    return {};
}

FileProblem open_output_file(const std::string &path, int &fd) {
    fd = -1;
    if (FileProblem writable = check_output_file(path); !writable.ok()) {
        return writable;
    }
    // Made a FIFO or a link meanwhile: O_NONBLOCK fails the open instead of waiting, O_NOFOLLOW
    // fails it on a link, and fstat names what it opened.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        return unwritable();
    }
    struct stat st {};
    FileProblem problem;
    if (::fstat(fd, &st) != 0) {
        problem = unwritable();
    } else if (!S_ISREG(st.st_mode)) {
        problem = not_regular(st.st_mode);
    } else if (::ftruncate(fd, 0) != 0) {
        problem = unwritable();
    }
    if (!problem.ok()) {
        ::close(fd);
        fd = -1;
    }
    return problem;
}

}  // namespace host_io
