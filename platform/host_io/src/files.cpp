#include "host_io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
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

// What a symbolic link to nothing at path names: "is a symbolic link to TARGET, which does not
// exist", or, when TARGET is itself a link (whose chain ends in nothing), "... a symbolic link that
// leads to nothing". Empty when path is no such link.
std::string dangling_link(const std::string &path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return {};
    }
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
        return {};
    }
    target.resize(static_cast<std::size_t>(n));
    // A relative target is relative to the link's directory.
    const std::filesystem::path there = std::filesystem::path(path).parent_path() / target;
    const bool link = ::lstat(there.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    return "is a symbolic link to " + target +
           (link ? ", a symbolic link that leads to nothing" : ", which does not exist");
}

// Why an open of path to read failed: what it found there when the errno says little of that (a
// socket cannot be opened: ENXIO; a symbolic link to nothing: ENOENT), else the errno's text.
FileProblem open_problem(const std::string &path) {
    const int error = errno;
    struct stat st {};
    if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return not_regular(st.st_mode);
    }
    if (error == ENOENT) {
        if (std::string link = dangling_link(path); !link.empty()) {
            return kind_problem(std::move(link));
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

// Appends what fd holds from where it stands to contents, up to limit bytes in all.
FileProblem read_up_to(int fd, std::string &contents, std::size_t limit) {
    char buffer[1 << 16];
    while (contents.size() < limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof(buffer), limit - contents.size()));
        if (n == 0) {
            break;
        }
        if (n < 0 && errno != EINTR) {
            return unreadable();
        }
        contents.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    }
    return {};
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

InputFile::~InputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileProblem InputFile::open(const std::string &path) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    size_ = 0;
    FileProblem problem = open_regular(path, fd_);
    struct stat st {};
    if (problem.ok() && ::fstat(fd_, &st) == 0) {
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    return problem;
}

FileProblem InputFile::read_whole(std::string &contents, std::size_t most) {
    contents.clear();
    if (size_ > most) {
        return kind_problem("is " + std::to_string(size_) + " bytes, more than the " + std::to_string(most) +
                            " it may hold");
    }
    contents.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size_, most)));
    // One byte past most tells a file that grew meanwhile.
    const std::size_t limit = most < std::numeric_limits<std::size_t>::max() ? most + 1 : most;
    if (FileProblem read = read_up_to(fd_, contents, limit); !read.ok()) {
        contents.clear();
        return read;
    }
    if (contents.size() > most) {
        contents.clear();
        return kind_problem("grew past the " + std::to_string(most) + " bytes it may hold while it was read");
    }
    return {};
}

FileProblem read_input_file(const std::string &path, std::string &contents, std::size_t limit) {
    InputFile file;
    if (FileProblem opened = file.open(path); !opened.ok()) {
        return opened;
    }
    contents.clear();
    return read_up_to(file.fd(), contents, limit);
}

FileProblem read_bounded_file(const std::string &path, std::string &contents, std::size_t most) {
    InputFile file;
    if (FileProblem opened = file.open(path); !opened.ok()) {
        return opened;
    }
    return file.read_whole(contents, most);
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

FileProblem check_input_dir(const std::string &dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        const int error = errno;
        if (std::string link = error == ENOENT ? dangling_link(dir) : std::string(); !link.empty()) {
            return kind_problem(std::move(link));
        }
        errno = error;
        return unreadable();
    }
    if (!S_ISDIR(st.st_mode)) {
        return kind_problem(std::string("is ") + kind_name(st.st_mode) + ", not a directory");
    }
    return {};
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

namespace {

// Settles a file just opened to be written: a regular file, cut to nothing; otherwise closed, fd -1.
FileProblem settle_output_file(int &fd) {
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

constexpr int kOutputOpenFlags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

}  // namespace

FileProblem open_output_file(const std::string &path, int &fd) {
    fd = -1;
    if (FileProblem writable = check_output_file(path); !writable.ok()) {
        return writable;
    }
    // Made a FIFO or a link meanwhile: O_NONBLOCK fails the open instead of waiting, O_NOFOLLOW
    // fails it on a link, and fstat names what it opened.
    fd = ::open(path.c_str(), kOutputOpenFlags, 0644);
    if (fd < 0) {
        return unwritable();
    }
    return settle_output_file(fd);
}

FileProblem open_output_file_at(int dirfd, const std::string &name, int &fd) {
    fd = -1;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return kind_problem("is not a file name in its directory");
    }
    fd = ::openat(dirfd, name.c_str(), kOutputOpenFlags, 0644);
    if (fd < 0) {
        const int open_errno = errno;
        // A link, or a directory, where the file would be: named by its kind, never followed.
        struct stat st {};
        if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
            return not_regular(st.st_mode);
        }
        errno = open_errno;
        return unwritable();
    }
    return settle_output_file(fd);
}

}  // namespace host_io
