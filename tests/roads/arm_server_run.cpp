/*
 * Runs programs through the shell and turns what they print and how they end into a RunResult.
 * Output is kept as printed and also passed through a filter that cuts kernel time stamps, so
 * tests can match text without times. One path reads a pipe until the command closes it; the other
 * forks, sends output to a file and steers the child with stop and continue signals before reading
 * that file.
 */
#include "arm_server_run.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>

namespace roads {

namespace {

// The length of the kernel log's time stamp at the start of text, or 0.
std::size_t stamp_length(const std::string &text, std::size_t at) {
    // The search range begins at the line's start, so ^ matches there, and ends at its newline. "[
    // 1.039367] up" gives 15, the closing space included.
    static const std::regex stamp(R"(^\[ *[0-9]+\.[0-9]{6}\] )");
    std::smatch m;
    auto begin = text.begin() + static_cast<std::ptrdiff_t>(at);
    std::size_t eol = text.find('\n', at);
    auto end = eol == std::string::npos ? text.end() : text.begin() + static_cast<std::ptrdiff_t>(eol);
    return std::regex_search(begin, end, m, stamp) ? static_cast<std::size_t>(m.length(0)) : 0;
}

std::string without_stamps(const std::string &text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        at += stamp_length(text, at);
        std::size_t eol = text.find('\n', at);
        // A last line without a newline ends at text.size(), which also ends the loop.
        std::size_t next = eol == std::string::npos ? text.size() : eol + 1;
        out.append(text, at, next - at);
        at = next;
    }
    return out;
}

}  // namespace

RunResult run_command(const std::string &cmd) {
    RunResult r{-1, {}, {}};
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return r;
    }
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) {
        r.printed.append(buf.data(), n);
    }
    r.out = without_stamps(r.printed);
    // The pipe has been read to its end by now, so the command cannot be blocked on a full pipe
    // while pclose waits for it.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

RunResult run_until_ready_then_signal(const std::string &command, const std::string &tmpdir,
                                      const std::string &out_file, const std::function<bool(int pid)> &ready,
                                      int sig) {
    RunResult r{-1, {}, {}};
    // With exec the runner replaces the shell and keeps its pid, so the signals and ready(pid)
    // reach the runner itself.
    const std::string cmd =
        "exec " + std::string(PLATFORM_BINARY_DIR) + "/bin/" + command + " >" + out_file + " 2>&1";
    const pid_t pid = fork();
    if (pid < 0) {
        return r;
    }
    if (pid == 0) {
        setenv("TMPDIR", tmpdir.c_str(), 1);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int st = 0;
    bool sent = false;
    while (!sent) {
        usleep(1000);
        kill(pid, SIGSTOP);
        if (waitpid(pid, &st, WUNTRACED) != pid || !WIFSTOPPED(st)) {
            break;  // it ended before it got ready
        }
        if (ready(pid)) {
            // The child is still stopped here, so a signal it handles takes effect only after the
            // SIGCONT below.
            kill(pid, sig);
            sent = true;
        }
        kill(pid, SIGCONT);
    }
    if (sent) {
        while (waitpid(pid, &st, 0) == pid && !WIFEXITED(st) && !WIFSIGNALED(st)) {
        }
    }
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(out_file, std::ios::binary);
    r.printed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    r.out = without_stamps(r.printed);
    return r;
}

RunResult run(const std::string &args) {
    return run_command(std::string(PLATFORM_BINARY_DIR) + "/bin/arm-server " + args + " 2>&1");
}

}  // namespace roads
