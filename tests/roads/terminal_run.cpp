#include "terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace roads {

TerminalRun::TerminalRun(const std::string &command, bool output_on_terminal, const std::string &tmpdir,
                         const std::string &env) {
    terminal_fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_fd_ < 0 || grantpt(terminal_fd_) != 0 || unlockpt(terminal_fd_) != 0) {
        return;
    }
    int pipe_fds[2] = {-1, -1};
    if (!output_on_terminal && pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return;
    }
    pipe_fd_ = pipe_fds[0];
    // Opened here, before the fork: the terminal reads as hung up while no process has it open.
    const int tty = open(ptsname(terminal_fd_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        if (pipe_fds[1] >= 0) {
            close(pipe_fds[1]);
        }
        return;
    }
    const std::string cmd = "exec " + std::string(PLATFORM_BINARY_DIR) + "/bin/" + command;
    pid_ = fork();
    if (pid_ == 0) {
        // A session of its own: the terminal is not its controlling one, so no hang-up reaches it.
        setsid();
        dup2(output_on_terminal ? tty : pipe_fds[1], STDOUT_FILENO);
        dup2(tty, STDERR_FILENO);
        if (!tmpdir.empty()) {
            setenv("TMPDIR", tmpdir.c_str(), 1);
        }
        if (!env.empty()) {
            const std::size_t eq = env.find('=');
            setenv(env.substr(0, eq).c_str(), eq == std::string::npos ? "" : env.c_str() + eq + 1, 1);
        }
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(tty);
    if (pipe_fds[1] >= 0) {
        close(pipe_fds[1]);
    }
}

TerminalRun::~TerminalRun() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        kill(pid_, SIGCONT);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {terminal_fd_, pipe_fd_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

// One read of fd into into, after waiting for data when wait is set; false at its end.
bool TerminalRun::read_some(int fd, std::string &into, bool wait) {
    if (fd < 0) {
        return false;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, wait ? -1 : 0) <= 0) {
        return !wait;
    }
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n <= 0) {
        return false;  // the terminal reads EIO once the run closed its side
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (fd != terminal_fd_ || buffer[i] != '\r') {
            into += buffer[i];
        }
    }
    return true;
}

bool TerminalRun::wait_for(const std::string &text) {
    for (;;) {
        const std::size_t at = terminal_.find(text, found_);
        if (at != std::string::npos) {
            found_ = at + text.size();
            return true;
        }
        if (!read_some(terminal_fd_, terminal_, true)) {
            return false;
        }
    }
}

void TerminalRun::read_terminal() {
    pollfd p{terminal_fd_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0 && read_some(terminal_fd_, terminal_, false)) {
    }
}

void TerminalRun::read_pipe() {
    pollfd p{pipe_fd_, POLLIN, 0};
    while (pipe_fd_ >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0 &&
           read_some(pipe_fd_, output_, false)) {
    }
}

int TerminalRun::finish() {
    // Both at once: a run blocked on a full pipe would never close its terminal.
    bool terminal_open = terminal_fd_ >= 0;
    bool pipe_open = pipe_fd_ >= 0;
    while (terminal_open || pipe_open) {
        pollfd p[2] = {{terminal_open ? terminal_fd_ : -1, POLLIN, 0},
                       {pipe_open ? pipe_fd_ : -1, POLLIN, 0}};
        if (poll(p, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        if (terminal_open && p[0].revents != 0) {
            terminal_open = read_some(terminal_fd_, terminal_, false);
        }
        if (pipe_open && p[1].revents != 0) {
            pipe_open = read_some(pipe_fd_, output_, false);
        }
    }
    int st = 0;
    if (pid_ <= 0 || waitpid(pid_, &st, 0) != pid_) {
        return -1;
    }
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace roads
