#include "state_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "runner/host.h"

namespace x86_server {

namespace fs = std::filesystem;

namespace {

runner::Status errno_failure(const char *what) {
    return runner::Status::failure(std::string(what) + std::strerror(errno));
}

}  // namespace

runner::Status check_disk_image(const std::string &path, std::uint64_t bytes) {
    struct stat st {};
    // lstat: a link is not followed to whatever it names.
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT ? runner::Status() : errno_failure("cannot be read: ");
    }
    if (runner::Status regular = check_state_file(path); !regular.ok()) {
        return regular;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return errno_failure("cannot be opened read-write: ");
    }
    ::close(fd);
    if (static_cast<std::uint64_t>(st.st_size) != bytes) {
        return runner::Status::failure("holds " + std::to_string(st.st_size) + " bytes, the board's disk " +
                                       std::to_string(bytes));
    }
    return {};
}

runner::Status check_state_dir(const std::string &dir) {
    // access() asks the file system: an immutable directory or a read-only mount stops root too.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        return errno_failure("cannot be written: ");
    }
    return {};
}

runner::Status check_writable_file(const std::string &path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        const std::string dir = fs::path(path).parent_path().string();
        return ::access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0
                   ? runner::Status()
                   : errno_failure("cannot be created: ");
    }
    if (runner::Status regular = check_state_file(path); !regular.ok()) {
        return regular;
    }
    // Read-write, as the append opens it: it reads the last byte before it writes.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        return errno_failure("cannot be opened read-write: ");
    }
    ::close(fd);
    return {};
}

runner::Status check_replaceable_file(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return runner::Status::failure("is a directory");
    }
    const std::string dir = fs::path(path).parent_path().string();
    // A file where its directory belongs: access() would only say Permission denied.
    if (!dir.empty() && ::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        return runner::Status::failure("cannot be created: " + dir + " " +
                                       runner::check_output_dir(dir).why());
    }
    if (::access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) != 0) {
        return errno_failure("cannot be created: ");
    }
    return {};
}

runner::Status check_state_file(const std::string &path) {
    // The runner's output check: lstat, and every kind but a regular file named as what it is.
    return runner::check_output_file(path);
}

runner::Status check_mark(const std::string &path, const std::string &nv_image) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT ? runner::Status() : errno_failure("cannot be read: ");
    }
    if (runner::Status regular = check_state_file(path); !regular.ok()) {
        return regular;
    }
    // A run writes the NV memory image before either mark and removes it only after both.
    if (::stat(nv_image.c_str(), &st) != 0) {
        return runner::Status::failure("without the NV memory image " + nv_image);
    }
    return {};
}

runner::Status append_to_file(const std::string &path, const std::string &text) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno_failure("cannot be written: ");
    }
    // A file whose last line lost its newline (cut short, or edited) would glue the text onto that
    // line: the text starts a line of its own.
    std::string appended = text;
    struct stat st {};
    char last = '\n';
    bool ok = text.empty() ||
              (::fstat(fd, &st) == 0 && (st.st_size == 0 || ::pread(fd, &last, 1, st.st_size - 1) == 1));
    if (last != '\n') {
        appended.insert(appended.begin(), '\n');
    }
    for (std::size_t done = 0; ok && done < appended.size();) {
        const ssize_t n = ::write(fd, appended.data() + done, appended.size() - done);
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    // The first failure names the reason; the close's own comes after a write that went through
    // (a file system that reports a full disk at the close).
    const runner::Status written = ok ? runner::Status() : errno_failure("cannot be written: ");
    return ::close(fd) != 0 && ok ? errno_failure("cannot be written: ") : written;
}

}  // namespace x86_server
