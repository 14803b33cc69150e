/*
 * Locks a directory by opening it and putting a flock on that descriptor, which the object keeps
 * open until its destructor closes it.
 */
#include "state_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace x86_server {

StateLock::~StateLock() {
    // Still -1 unless take() succeeded; 0 is a valid descriptor.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

runner::Status StateLock::take(const std::string &dir) {
    // Close-on-exec: the lock is the run's, not that of a program it starts.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return runner::Status::failure(std::string("cannot be locked: ") + std::strerror(errno));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close() may overwrite errno before the reason is chosen.
        const int error = errno;
        ::close(fd);
        return runner::Status::failure(error == EWOULDBLOCK
                                           ? "is held by another run"
                                           : std::string("cannot be locked: ") + std::strerror(error));
    }
    fd_ = fd;
    return {};
}

}  // namespace x86_server
