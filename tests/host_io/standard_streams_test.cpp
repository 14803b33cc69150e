// take_standard_streams() and finish() in child processes whose standard streams each case sets up:
// a closed descriptor, a full device, a pipe (blocking or not, with or without a reader, written while
// a timer interrupts the writes), a terminal.
#include <host_io/standard_streams.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

namespace {

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR)) {
        text.append(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
    }
    return text;
}

std::string HowItEnded(int status) {
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return WTERMSIG(status) == SIGPIPE ? "SIGPIPE" : "signal " + std::to_string(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}

// The process state /proc gives pid: 'S' while it waits in a call, 'Z' once it has ended.
char StateOf(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t at = stat.rfind(')');
    return at == std::string::npos || at + 2 >= stat.size() ? '?' : stat[at + 2];
}

// Descriptors 0, 1 and 2 closed (true) or left open in a child, which then takes its standard
// streams: each is left as it was ("kept") or given /dev/null, and the next file opened gets 3.
struct ClosedCase {
    const char *name;
    bool closed[3];
    const char *after;  // each descriptor after take_standard_streams(), then the next one opened
};

void PrintTo(const ClosedCase &c, std::ostream *os) {
    *os << c.name;
}

class ClosedDescriptorTest : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedDescriptorTest, GetsDevNullThatFailsAsTheClosedOneAndKeepsItsNumber) {
    const ClosedCase &c = GetParam();
    struct stat null_st {};
    ASSERT_EQ(::stat("/dev/null", &null_st), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Known streams (a pipe of its own) and nothing else open but the report, far up.
        const int out = ::fcntl(report[1], F_DUPFD, 512);
        int own[2];
        if (out < 0 || ::pipe(own) != 0 || ::dup2(own[0], 0) < 0 || ::dup2(own[1], 1) < 0 ||
            ::dup2(own[1], 2) < 0 || ::close_range(3, static_cast<unsigned>(out - 1), 0) != 0) {
            ::_exit(100);
        }
        for (int fd = 0; fd < 3; ++fd) {
            if (c.closed[fd]) {
                ::close(fd);
            }
        }
        host_io::take_standard_streams("prog");
        std::string after;
        for (int fd = 0; fd < 3; ++fd) {
            struct stat st {};
            const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
            after += std::to_string(fd) + ": ";
            if (::fstat(fd, &st) != 0) {
                after += "closed";
            } else if (S_ISCHR(st.st_mode) && st.st_rdev == null_st.st_rdev) {
                after += mode == O_RDONLY   ? "/dev/null read-only"
                         : mode == O_WRONLY ? "/dev/null write-only"
                                            : "/dev/null";
            } else {
                after += S_ISFIFO(st.st_mode) ? "kept" : "other";
            }
            after += ", ";
        }
        after += "next: " + std::to_string(::open("/dev/null", O_RDONLY));
        const bool sent = ::write(out, after.data(), after.size()) == static_cast<ssize_t>(after.size());
        ::_exit(sent ? 0 : 101);
    }
    ::close(report[1]);
    const std::string after = ReadAll(report[0]);
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(HowItEnded(status), "exit 0");
    EXPECT_EQ(after, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, ClosedDescriptorTest,
    ::testing::Values(
        ClosedCase{"None", {false, false, false}, "0: kept, 1: kept, 2: kept, next: 3"},
        ClosedCase{"Input", {true, false, false}, "0: /dev/null write-only, 1: kept, 2: kept, next: 3"},
        ClosedCase{"Output", {false, true, false}, "0: kept, 1: /dev/null read-only, 2: kept, next: 3"},
        ClosedCase{"Error", {false, false, true}, "0: kept, 1: kept, 2: /dev/null read-only, next: 3"},
        ClosedCase{"InputAndError",
                   {true, false, true},
                   "0: /dev/null write-only, 1: kept, 2: /dev/null read-only, next: 3"},
        ClosedCase{"All",
                   {true, true, true},
                   "0: /dev/null write-only, 1: /dev/null read-only, 2: /dev/null read-only, next: 3"}),
    [](const ::testing::TestParamInfo<ClosedCase> &i) { return std::string(i.param.name); });

// What a child's standard output is.
enum class Output {
    Full,             // /dev/full
    Closed,           // closed when the child starts
    Pipe,             // a pipe the test reads
    FullNonBlocking,  // a non-blocking pipe, full when the child writes; the test reads once it waits
    NoReader,         // a pipe whose reader has gone
    // A pipe, full when the child writes, that the test reads slowly once the child's timer has
    // interrupted a write that waits for room: a signal every millisecond, its handler installed
    // without SA_RESTART, so that each write that waits is cut short and some fail with EINTR.
    Interrupted,
    // /dev/full, then, after a flush, a descriptor 1 that is closed: two errors in turn.
    FullThenClosed,
};

struct OutputCase {
    const char *name;
    Output output;
    std::size_t bytes;  // written with one fwrite, every byte value in turn
    int status;         // given to finish()
    const char *end;    // how the child ended
    const char *err;    // its standard error, whole
};

void PrintTo(const OutputCase &c, std::ostream *os) {
    *os << c.name;
}

std::string Payload(std::size_t bytes) {
    std::string payload(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) {
        payload[i] = static_cast<char>(i * 7 % 256);
    }
    return payload;
}

// The interrupted child's SIGALRM handler: it returns, and leaves a tick on descriptor 3 (a pipe
// the test reads) for each signal.
constexpr int kTicks = 3;

void Tick(int) {
    const int saved = errno;
    const char tick = 't';
    [[maybe_unused]] const ssize_t n = ::write(kTicks, &tick, 1);
    errno = saved;
}

class StandardOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(StandardOutputTest, FinishReportsOutputThatCouldNotBeWritten) {
    const OutputCase &c = GetParam();
    const std::string payload = Payload(c.bytes);
    const bool interrupted = c.output == Output::Interrupted;
    int out[2];
    int err[2];
    int ticks[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    ASSERT_EQ(::pipe(ticks), 0);
    // The handler never waits for the test to take its ticks.
    ASSERT_EQ(::fcntl(ticks[1], F_SETFL, O_NONBLOCK), 0);
    // A full pipe: the child's first write cannot go, whatever the test has read.
    std::string filled;
    if (c.output == Output::FullNonBlocking || interrupted) {
        ASSERT_EQ(::fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
        const std::string chunk(4096, 'f');
        ssize_t n = 0;
        while ((n = ::write(out[1], chunk.data(), chunk.size())) > 0) {
            filled.append(chunk, 0, static_cast<std::size_t>(n));
        }
        ASSERT_EQ(errno, EAGAIN);
        if (interrupted) {
            ASSERT_EQ(::fcntl(out[1], F_SETFL, 0), 0);
        }
    }
    if (c.output == Output::NoReader) {
        ::close(out[0]);
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(err[1], 2);
        switch (c.output) {
            case Output::Full:
            case Output::FullThenClosed:
                ::dup2(::open("/dev/full", O_WRONLY), 1);
                break;
            case Output::Closed:
                ::close(1);
                break;
            default:
                ::dup2(out[1], 1);
                break;
        }
        ::dup2(ticks[1], kTicks);
        ::close_range(kTicks + 1, ~0U, 0);
        host_io::take_standard_streams("prog");
        if (interrupted) {
            struct sigaction tick {};
            tick.sa_handler = Tick;
            ::sigaction(SIGALRM, &tick, nullptr);
            const itimerval every_ms{{0, 1000}, {0, 1000}};
            ::setitimer(ITIMER_REAL, &every_ms, nullptr);
        }
        std::fwrite(payload.data(), 1, payload.size(), stdout);
        if (c.output == Output::FullThenClosed) {
            std::fflush(stdout);
            ::close(1);
            std::fwrite(payload.data(), 1, payload.size(), stdout);
        }
        ::_exit(host_io::finish("prog", c.status));
    }
    ::close(err[1]);
    ::close(out[1]);
    ::close(ticks[1]);
    if (c.output == Output::FullNonBlocking || interrupted) {
        // Read only once the child waits for room (or has ended): its write met the full pipe.
        char state = '?';
        while ((state = StateOf(pid)) != 'S' && state != 'Z') {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (interrupted) {
        // The ticks so far, then one more: a signal that came while the child waited for room, with
        // nothing of its write gone, so that the write failed with EINTR (or the end of a child that
        // took that for an error and gave up).
        pollfd now{ticks[0], POLLIN, 0};
        char tick[4096];
        while (::poll(&now, 1, 0) > 0 && ::read(ticks[0], tick, sizeof(tick)) > 0) {
        }
        [[maybe_unused]] const ssize_t one_more = ::read(ticks[0], tick, 1);
    }
    std::string printed;
    std::thread reader;
    if (interrupted) {
        // Slowly: each write of the child waits for room, and the timer cuts it short.
        reader = std::thread([&] {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(out[0], buffer, sizeof(buffer))) > 0) {
                printed.append(buffer, static_cast<std::size_t>(n));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    } else if (c.output != Output::NoReader) {
        reader = std::thread([&] { printed = ReadAll(out[0]); });
    }
    const std::string errors = ReadAll(err[0]);
    if (reader.joinable()) {
        reader.join();
        ::close(out[0]);
    }
    ::close(err[0]);
    ::close(ticks[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(HowItEnded(status), c.end);
    EXPECT_EQ(errors, c.err);
    if (c.output == Output::Pipe || c.output == Output::FullNonBlocking || interrupted) {
        // Compared whole, not printed: up to a MiB.
        EXPECT_EQ(printed.size(), filled.size() + payload.size());
        EXPECT_TRUE(printed == filled + payload) << "what went through differs";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, StandardOutputTest,
    ::testing::Values(OutputCase{"Full", Output::Full, 100, 0, "exit 1",
                                 "prog: failed: standard output: No space left on device\n"},
                      // A failure the program had already is the one it exits with.
                      OutputCase{"FullKeepsStatus", Output::Full, 100, 3, "exit 3",
                                 "prog: failed: standard output: No space left on device\n"},
                      OutputCase{"Closed", Output::Closed, 100, 0, "exit 1",
                                 "prog: failed: standard output: Bad file descriptor\n"},
                      // More than a buffer's worth, every byte value, NULs included.
                      OutputCase{"Pipe", Output::Pipe, 100000, 0, "exit 0", ""},
                      OutputCase{"PipeKeepsStatus", Output::Pipe, 10, 2, "exit 2", ""},
                      OutputCase{"NothingWritten", Output::Pipe, 0, 0, "exit 0", ""},
                      OutputCase{"FullNonBlockingPipe", Output::FullNonBlocking, 1 << 20, 0, "exit 0", ""},
                      // A write cut short by a signal goes on where it stopped.
                      OutputCase{"InterruptedWrites", Output::Interrupted, 1 << 18, 0, "exit 0", ""},
                      // The first error is the cause; what fails after it does not replace it.
                      OutputCase{"FirstOfTwoErrors", Output::FullThenClosed, 100, 0, "exit 1",
                                 "prog: failed: standard output: No space left on device\n"},
                      // A reader that has gone ends the program as it always did.
                      OutputCase{"NoReader", Output::NoReader, 100, 0, "SIGPIPE", ""}),
    [](const ::testing::TestParamInfo<OutputCase> &i) { return std::string(i.param.name); });

// Buffered as the C library buffers descriptor 1: by line on a terminal, fully otherwise.
TEST(StandardOutputBuffering, ByLineOnATerminalOnly) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        GTEST_SKIP() << "no pseudo-terminal";
    }
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    for (const auto &[name, fd, line_buffered] :
         {std::tuple{"terminal", terminal, true}, std::tuple{"pipe", pipe_fds[1], false}}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(fd, 1);
            host_io::take_standard_streams("prog");
            ::_exit(__flbf(stdout) != 0 ? 10 : 20);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_EQ(HowItEnded(status), line_buffered ? "exit 10" : "exit 20") << name;
    }
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ::close(terminal);
    ::close(master);
}

}  // namespace
