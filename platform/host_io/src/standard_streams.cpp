#include "host_io/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host_io {
namespace {

// The errno of the first write to standard output that failed; writes may come from any thread.
std::atomic<int> g_output_error{0};

void note_output_error(int error) {
    int none = 0;
    g_output_error.compare_exchange_strong(none, error);
}

// The standard output stream's write: all of buf, or as much as went before an error, which it keeps.
// A short count is the C library's sign of an error. The write() itself raises SIGPIPE for a reader
// that has gone, as it would for the C library's own stream.
ssize_t write_standard_output(void *, const char *buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDOUT_FILENO, buf + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A non-blocking descriptor (shared with whoever made it so) is waited on, not given up.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{STDOUT_FILENO, POLLOUT, 0};
            (void)::poll(&p, 1, -1);
            continue;
        }
        note_output_error(n < 0 ? errno : EIO);
        return static_cast<ssize_t>(done);
    }
    return static_cast<ssize_t>(done);
}

// A closed descriptor takes /dev/null, opened so that it fails as the closed one did: reading
// standard input and writing standard output or error give EBADF. When /dev/null cannot be opened
// the program ends at once, before it opens anything that could take the stream's number, with one
// line on standard error if that takes it.
void open_if_closed(const char *program, int fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
        return;
    }
    // The lower ones are open, so the open takes fd.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened < 0) {
        char line[256];
        const int n =
            std::snprintf(line, sizeof(line), "%s: failed: /dev/null: %s\n", program, std::strerror(errno));
        if (n > 0) {
            (void)!::write(STDERR_FILENO, line, std::min(static_cast<std::size_t>(n), sizeof(line) - 1));
        }
        std::_Exit(kNoNullDevice);
    }
    if (opened != fd) {
        (void)::dup2(opened, fd);
        (void)::close(opened);
    }
}

}  // namespace

void take_standard_streams(const char *program) {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        open_if_closed(program, fd);
    }
    cookie_io_functions_t io{};
    io.write = write_standard_output;
    FILE *out = ::fopencookie(nullptr, "w", io);
    if (out == nullptr) {
        return;
    }
    // The C library decides a cookie stream's buffering without looking at the descriptor.
    (void)std::setvbuf(out, nullptr, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    // The C library's own stream is left as it is: nothing has been written to it yet.
    stdout = out;
}

int standard_output_error() {
    (void)std::fflush(stdout);
    return g_output_error.load();
}

int finish(const char *program, int status) {
    const int error = standard_output_error();
    if (error == 0) {
        return status;
    }
    std::fprintf(stderr, "%s: failed: standard output: %s\n", program, std::strerror(error));
    return status != 0 ? status : 1;
}

}  // namespace host_io
