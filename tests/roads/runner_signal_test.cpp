// SIGINT, SIGTERM or SIGHUP in the middle of a run, or a reader that closes the run's output: the
// runner removes the directory of the run (x86-server's scratch state with its disk images, the host
// kernel's module copies) and exits with 128 + the signal's number, after one line naming the signal
// where a stream takes it, a line of its own on a terminal too; also when its reader reads slowly or
// not at all. The stop signals are taken from the runner's first instruction on, the run of itself
// again included; one ignored when the runner starts stays ignored.
#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include <ibv_test/temp_dir.h>

#include "arm_server_run.h"
#include "terminal_run.h"

namespace {

namespace fs = std::filesystem;

// An entry in a directory of the run (prefix-XXXXXX in tmpdir) whose path below it starts so. The
// run may remove what is walked meanwhile (its stop does): the walk steps with error codes, never
// throws, and what went is not there.
bool RunHas(const std::string &tmpdir, const std::string &run_prefix, const std::string &entry_prefix) {
    std::error_code ec;
    for (fs::directory_iterator run(tmpdir, ec), end; !ec && run != end; run.increment(ec)) {
        if (run->path().filename().string().rfind(run_prefix, 0) != 0) {
            continue;
        }
        std::error_code walk_ec;
        for (fs::recursive_directory_iterator e(run->path(), walk_ec), last; !walk_ec && e != last;
             e.increment(walk_ec)) {
            std::error_code rel_ec;
            if (fs::relative(e->path(), run->path(), rel_ec).string().rfind(entry_prefix, 0) == 0) {
                return true;
            }
        }
    }
    return false;
}

// Who reads the run's standard output. Off Normal, standard output is a pipe of one page, so the
// runner soon waits for its reader, and standard error a file.
enum class Reader {
    Normal,   // both streams go to one file
    Slow,     // a few bytes at a time: the signal comes while the runner waits for its reader
    Stalled,  // reads until the run is under way, then no more: the signal comes on a full pipe
    Closes,   // closes the pipe after a few lines; no signal is sent (sig is SIGPIPE)
};

struct SignalCase {
    const char *name;
    const char *command;
    const char *run_prefix;    // the runner's directory of the run
    const char *entry_prefix;  // what the run has made in it once it is well under way
    int sig;
    const char *line;
    Reader reader = Reader::Normal;
    // The park signal sent from outside every 10 ms from the stop signal on, until the run ended.
    bool park_signals = false;
};

// The line after the last but one newline of text.
std::string LastLine(const std::string &text) {
    const std::size_t before = text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
    return before == std::string::npos ? text : text.substr(before + 1);
}

// Through the stream's buffer whole: a runner's file is megabytes, which a byte at a time took
// seconds under the sanitizers.
std::string Contents(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Waits for pid to end, or, traced, to stop, until the deadline; past it pid is killed, and the test
// fails instead of hanging.
bool WaitBy(pid_t pid, int &st, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const pid_t waited = ::waitpid(pid, &st, WNOHANG);
        if (waited != 0) {
            return waited == pid;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
            ADD_FAILURE() << "the runner neither ended nor stopped in time";
            return false;
        }
        ::usleep(10000);
    }
}

// In a child that runs a runner next, as a shell starts it: TMPDIR set, standard output to out and
// standard error to err, every stop signal at its default but ignored (0 for none), none blocked.
void StartLikeAShell(const std::string &tmpdir, int out, int err, int ignored) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        ::signal(sig, sig == ignored ? SIG_IGN : SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// A test's name for a row that is a runner's name.
std::string RunnerTestName(const ::testing::TestParamInfo<const char *> &i) {
    return std::string(i.param) == "x86-server" ? "X86Server" : "ArmServer";
}

struct PipedResult {
    int status = -1;     // exit status, -1 when the runner did not exit (or was killed after 60 s)
    std::string out;     // what the reader read of standard output
    std::string err;     // standard error
    double seconds = 0;  // from the signal to the runner's end
};

// Runs c's command with standard output on a pipe read as c.reader says and standard error to
// err_file, stopped now and then until the run is well under way (and, for a stalled reader, the
// pipe full) to be sent c.sig.
PipedResult RunWithReader(const SignalCase &c, const std::string &tmpdir, const std::string &err_file) {
    PipedResult r;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return r;
    }
    ::fcntl(fds[0], F_SETPIPE_SZ, 4096);
    const std::string cmd =
        "exec " + std::string(PLATFORM_BINARY_DIR) + "/bin/" + c.command + " 2>" + err_file;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // Kept until the signal is sent: whether the pipe is full is whether it takes no more.
    int write_end = fds[1];
    const int in = fds[0];
    bool sent = c.reader == Reader::Closes;
    bool ended = false;
    int st = 0;
    std::size_t lines = 0;
    char buf[4096];
    while (!ended) {
        if (!sent) {
            ::kill(pid, SIGSTOP);
            if (::waitpid(pid, &st, WUNTRACED) != pid || !WIFSTOPPED(st)) {
                ended = true;  // it ended before it got ready
                break;
            }
            pollfd full{write_end, POLLOUT, 0};
            const bool stalled = ::poll(&full, 1, 0) == 0;
            // A slow reader's signal comes once the runner prints, a stalled one's on a full pipe.
            const bool printing = r.out.size() >= 1024;
            if (RunHas(tmpdir, c.run_prefix, c.entry_prefix) && (c.reader != Reader::Stalled || stalled) &&
                (c.reader != Reader::Slow || printing)) {
                ::kill(pid, c.sig);
                sent = true;
                ::close(write_end);
                write_end = -1;
            }
            ::kill(pid, SIGCONT);
        }
        const bool under_way = RunHas(tmpdir, c.run_prefix, c.entry_prefix) || sent;
        if (c.reader == Reader::Stalled && under_way) {
            if (sent) {
                break;  // reads nothing more until the run ended
            }
            ::usleep(1000);
            continue;
        }
        // The slow reader reads 8 bytes a time until the signal went, then all that comes.
        const std::size_t want = c.reader == Reader::Slow && !sent ? 8
                                 : c.reader == Reader::Closes      ? 1
                                                                   : sizeof(buf);
        pollfd p{in, POLLIN, 0};
        if (::poll(&p, 1, sent ? 60000 : 1) < 0) {
            break;
        }
        if (p.revents == 0) {
            continue;
        }
        const ssize_t n = ::read(in, buf, want);
        if (n <= 0) {
            break;
        }
        r.out.append(buf, static_cast<std::size_t>(n));
        if (c.reader == Reader::Closes && buf[0] == '\n' && ++lines == 3) {
            break;
        }
        if (c.reader == Reader::Slow && !sent) {
            ::usleep(200);
        }
    }
    if (write_end >= 0) {
        ::close(write_end);
    }
    if (c.reader == Reader::Closes) {
        ::close(in);
    }
    // The run ends within a few seconds, whatever its reader does; 60 s is a guard against a hang.
    const auto signalled = std::chrono::steady_clock::now();
    const auto guard = signalled + std::chrono::seconds(60);
    pid_t waited = ended ? pid : 0;
    while (waited == 0 && std::chrono::steady_clock::now() < guard) {
        waited = ::waitpid(pid, &st, WNOHANG);
        if (waited == 0) {
            if (c.park_signals) {
                ::kill(pid, SIGURG);
            }
            ::usleep(10000);
        }
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    if (waited != pid) {
        ::kill(pid, SIGKILL);
        ::kill(pid, SIGCONT);
        ::waitpid(pid, &st, 0);
        ADD_FAILURE() << "the run did not end within 60 s of " << (sent ? "the signal" : "its start");
    } else if (WIFEXITED(st)) {
        r.status = WEXITSTATUS(st);
    }
    if (c.reader != Reader::Closes) {
        ssize_t n = 0;
        while ((n = ::read(in, buf, sizeof(buf))) > 0) {
            r.out.append(buf, static_cast<std::size_t>(n));
        }
        ::close(in);
    }
    r.err = Contents(err_file);
    return r;
}

class RunnerStopSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(RunnerStopSignalTest, RemovesTheRunsDirectoryAndExitsWith128PlusTheSignal) {
    const SignalCase &c = GetParam();
    ibv_test::TempDir dir;
    const std::string tmpdir = dir.path() + "/tmp";
    fs::create_directory(tmpdir);

    if (c.reader != Reader::Normal) {
        const PipedResult r = RunWithReader(c, tmpdir, dir.path() + "/err");
        EXPECT_EQ(r.status, 128 + c.sig) << r.err;
        // A slow reader still takes the line, at the start of a line of its own; a stalled or a
        // closed one leaves it to standard error, the one line there.
        const std::string &took = c.reader == Reader::Slow ? r.out : r.err;
        const std::string &other = c.reader == Reader::Slow ? r.err : r.out;
        EXPECT_EQ(LastLine(took), std::string(c.line) + "\n") << took;
        EXPECT_EQ(other.find(c.line), std::string::npos);
        if (c.reader != Reader::Slow) {
            EXPECT_EQ(r.err, std::string(c.line) + "\n");
        }
        EXPECT_TRUE(fs::is_empty(tmpdir));
        // The stop's own waits add up to 9.5 s at most (README); this run's, to the stream's 2 s.
        EXPECT_LT(r.seconds, 9.5);
        return;
    }
    roads::RunResult r = roads::run_until_ready_then_signal(
        c.command, tmpdir, dir.path() + "/out",
        [&](int) { return RunHas(tmpdir, c.run_prefix, c.entry_prefix); }, c.sig);

    EXPECT_EQ(r.status, 128 + c.sig) << r.out;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), std::string(c.line) + "\n");
    EXPECT_TRUE(fs::is_empty(tmpdir));
}

INSTANTIATE_TEST_SUITE_P(
    Runners, RunnerStopSignalTest,
    ::testing::Values(
        // Without --state the machine runs on a scratch state: 18 GB of sparse disk images.
        SignalCase{"X86ServerSigint", "x86-server --boots 1000", "x86-server-", "state/backup-port1.img",
                   SIGINT, "x86-server: failed: ended by SIGINT"},
        SignalCase{"X86ServerSigterm", "x86-server --boots 1000", "x86-server-", "state/backup-port1.img",
                   SIGTERM, "x86-server: failed: ended by SIGTERM"},
        // A closed terminal or a logout.
        SignalCase{"X86ServerSighup", "x86-server --boots 1000", "x86-server-", "state/backup-port1.img",
                   SIGHUP, "x86-server: failed: ended by SIGHUP"},
        // The host kernel's copies of the modules it loaded.
        SignalCase{"ArmServerSigint", "arm-server", "arm-server-", "hostkernel.", SIGINT,
                   "arm-server: failed: ended by SIGINT"},
        SignalCase{"ArmServerSigterm", "arm-server", "arm-server-", "hostkernel.", SIGTERM,
                   "arm-server: failed: ended by SIGTERM"},
        SignalCase{"ArmServerSighup", "arm-server", "arm-server-", "hostkernel.", SIGHUP,
                   "arm-server: failed: ended by SIGHUP"},
        // A reader of a few bytes at a time: the signal comes while a line may be half through the
        // pipe; the verdict still starts a line of its own (grep '^x86-server: failed: ').
        SignalCase{"X86ServerSigtermSlowReader", "x86-server --disks 0 --boots 1000", "x86-server-",
                   "state/system.img", SIGTERM, "x86-server: failed: ended by SIGTERM", Reader::Slow},
        SignalCase{"X86ServerSighupSlowReader", "x86-server --disks 0 --boots 1000", "x86-server-",
                   "state/system.img", SIGHUP, "x86-server: failed: ended by SIGHUP", Reader::Slow},
        SignalCase{"ArmServerSigtermSlowReader", "arm-server", "arm-server-", "hostkernel.", SIGTERM,
                   "arm-server: failed: ended by SIGTERM", Reader::Slow},
        // A reader that stopped reading: the runner waits on a full pipe, holding standard output.
        SignalCase{"X86ServerSigtermStalledReader", "x86-server --disks 0 --boots 1000", "x86-server-",
                   "state/system.img", SIGTERM, "x86-server: failed: ended by SIGTERM", Reader::Stalled},
        SignalCase{"ArmServerSigintStalledReader", "arm-server", "arm-server-", "hostkernel.", SIGINT,
                   "arm-server: failed: ended by SIGINT", Reader::Stalled},
        // The park signal from outside all through the stop's waits: it parks no thread of the stop.
        SignalCase{"X86ServerSigtermStalledReaderParkSignals", "x86-server --disks 0 --boots 1000",
                   "x86-server-", "state/system.img", SIGTERM, "x86-server: failed: ended by SIGTERM",
                   Reader::Stalled, true},
        SignalCase{"ArmServerSigintStalledReaderParkSignals", "arm-server", "arm-server-", "hostkernel.",
                   SIGINT, "arm-server: failed: ended by SIGINT", Reader::Stalled, true},
        // runner | head -3
        SignalCase{"X86ServerClosedReader", "x86-server --disks 0 --boots 1000", "x86-server-", "", SIGPIPE,
                   "x86-server: failed: ended by SIGPIPE", Reader::Closes},
        SignalCase{"ArmServerClosedReader", "arm-server", "arm-server-", "", SIGPIPE,
                   "arm-server: failed: ended by SIGPIPE", Reader::Closes}),
    [](const ::testing::TestParamInfo<SignalCase> &i) { return std::string(i.param.name); });

// The signals pid blocks (SigBlk in its status), none when it cannot be read.
unsigned long long BlockedSignals(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) == 0) {
            return std::stoull(line.substr(7), nullptr, 16);
        }
    }
    return 0;
}

bool IsIn(unsigned long long mask, int sig) {
    return ((mask >> (sig - 1)) & 1) != 0;
}

// Whether pid, running runner, blocks sig: the runner's main has begun (its first call blocks the stop
// signals); not the shell that starts it.
bool Blocks(int pid, const std::string &runner, int sig) {
    std::error_code ec;
    if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename() != runner) {
        return false;
    }
    return IsIn(BlockedSignals(pid), sig);
}

struct StartCase {
    const char *name;
    const char *runner;
    int sig;
};

class RunnerStopAtItsStartTest : public ::testing::TestWithParam<StartCase> {};

// A stop from the runner's first instruction on, before its directory of the run is made or while it
// is made: the verdict and the status all the same, and no directory left. Each try stops a fresh run
// at the first moment its main is seen running.
TEST_P(RunnerStopAtItsStartTest, EndsWithItsLineAndLeavesNoDirectory) {
    const StartCase &c = GetParam();
    ibv_test::TempDir dir;
    const std::string tmpdir = dir.path() + "/tmp";
    fs::create_directory(tmpdir);
    const std::string line = std::string(c.runner) + ": failed: ended by SIG" + sigabbrev_np(c.sig);
    int early_tries = 0;
    for (int i = 0; i < 10; ++i) {
        bool early = false;
        roads::RunResult r = roads::run_until_ready_then_signal(
            c.runner, tmpdir, dir.path() + "/out",
            [&](int pid) {
                if (!Blocks(pid, c.runner, c.sig)) {
                    return false;
                }
                early = fs::is_empty(tmpdir);
                return true;
            },
            c.sig);
        EXPECT_EQ(r.status, 128 + c.sig) << "try " << i << ": " << r.out;
        EXPECT_EQ(LastLine(r.out), line + "\n") << "try " << i;
        EXPECT_TRUE(fs::is_empty(tmpdir)) << "try " << i;
        early_tries += early ? 1 : 0;
    }
    // A busy host may let a try see the run first once its directory is made; most see it before.
    EXPECT_GT(early_tries, 0) << "no try stopped the run before its directory was made";
}

INSTANTIATE_TEST_SUITE_P(Runners, RunnerStopAtItsStartTest,
                         ::testing::Values(StartCase{"X86ServerSigint", "x86-server", SIGINT},
                                           StartCase{"X86ServerSigterm", "x86-server", SIGTERM},
                                           StartCase{"ArmServerSighup", "arm-server", SIGHUP}),
                         [](const ::testing::TestParamInfo<StartCase> &i) {
                             return std::string(i.param.name);
                         });

// The stop signals in mask by name, in the order the runner lists them.
std::string StopSignalsIn(unsigned long long mask) {
    std::string names;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        if (IsIn(mask, sig)) {
            names += (names.empty() ? "SIG" : " SIG") + std::string(sigabbrev_np(sig));
        }
    }
    return names;
}

// ptrace()'s data argument, a number.
void *Data(long n) {
    return reinterpret_cast<void *>(n);
}

// Exit statuses of the traced child before it runs the runner: the host refuses what the test needs.
constexpr int kHostKeepsRandomisation = 120;
constexpr int kHostRefusesTracing = 121;

struct ReexecCase {
    const char *name;
    const char *runner;
    int ignored;          // a stop signal ignored when the runner starts, or 0
    const char *blocked;  // the stop signals blocked as it runs itself again
};

class RunnerRunsItselfAgainTest : public ::testing::TestWithParam<ReexecCase> {};

// The runner runs itself again to turn address randomisation off (fix_host_addresses) with the stop
// signals it takes already blocked: a stop between its two images waits for the second, which takes
// it; unblocked, it would end the run by the signal itself, with no line. Traced, the runner's mask
// is read at that exec itself, not raced. --help too starts so, then ends.
TEST_P(RunnerRunsItselfAgainTest, WithTheStopSignalsBlocked) {
    const ReexecCase &c = GetParam();
    ibv_test::TempDir dir;
    const std::string tmpdir = dir.path() + "/tmp";
    fs::create_directory(tmpdir);
    const std::string out_file = dir.path() + "/out";
    std::string path = std::string(PLATFORM_BINARY_DIR) + "/bin/" + c.runner;
    std::string help = "--help";
    char *const argv[] = {path.data(), help.data(), nullptr};
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        StartLikeAShell(tmpdir, out, out, c.ignored);
        // Randomisation on, or the runner would not run itself again; whether the host lets it turn
        // it off is asked here as the runner asks.
        const int current = ::personality(0xffffffff);
        const unsigned long randomised = static_cast<unsigned long>(current) & ~ADDR_NO_RANDOMIZE;
        if (current == -1 || ::personality(randomised | ADDR_NO_RANDOMIZE) == -1 ||
            ::personality(randomised) == -1) {
            ::_exit(kHostKeepsRandomisation);
        }
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            ::_exit(kHostRefusesTracing);
        }
        ::raise(SIGSTOP);
        ::execv(path.c_str(), argv);
        ::_exit(127);
    }
    ::close(out);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int st = 0;
    ASSERT_TRUE(WaitBy(pid, st, deadline));
    if (WIFEXITED(st) && WEXITSTATUS(st) == kHostKeepsRandomisation) {
        GTEST_SKIP() << "the host keeps address randomisation on";
    }
    if (WIFEXITED(st) && WEXITSTATUS(st) == kHostRefusesTracing) {
        GTEST_SKIP() << "the host lets no process be traced";
    }
    ASSERT_TRUE(WIFSTOPPED(st) && WSTOPSIG(st) == SIGSTOP) << st;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, Data(PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
    ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    // The first exec runs the runner, the second is its own. It goes on untraced from there: a
    // sanitized build's leak check at the end refuses a traced process.
    int execs = 0;
    std::string blocked = "(not run again)";
    while (WaitBy(pid, st, deadline) && WIFSTOPPED(st)) {
        const bool exec = st >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8));
        if (exec && ++execs == 2) {
            blocked = StopSignalsIn(BlockedSignals(pid));
            ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        } else {
            // A signal the runner gets goes on to it.
            ::ptrace(PTRACE_CONT, pid, nullptr, Data(exec ? 0 : WSTOPSIG(st)));
        }
    }
    const std::string text = Contents(out_file);

    EXPECT_EQ(blocked, c.blocked);
    EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 0) << text;
    EXPECT_TRUE(fs::is_empty(tmpdir));
}

INSTANTIATE_TEST_SUITE_P(
    Runners, RunnerRunsItselfAgainTest,
    ::testing::Values(ReexecCase{"ArmServer", "arm-server", 0, "SIGINT SIGTERM SIGHUP SIGPIPE"},
                      // trap '' PIPE: SIGPIPE stays ignored, not blocked for the stop to take.
                      ReexecCase{"X86ServerSigpipeIgnored", "x86-server", SIGPIPE, "SIGINT SIGTERM SIGHUP"}),
    [](const ::testing::TestParamInfo<ReexecCase> &i) { return std::string(i.param.name); });

// A runner started with SIGINT ignored (a background job of a script) keeps it ignored: SIGINT and
// SIGTERM sent together, only SIGTERM ends the run (SIGINT, the lower number, would be taken first).
TEST(RunnerStopSignalIgnored, StaysIgnored) {
    ibv_test::TempDir dir;
    const std::string tmpdir = dir.path() + "/tmp";
    fs::create_directory(tmpdir);
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &before);
    roads::RunResult r = roads::run_until_ready_then_signal(
        "x86-server --boots 1000", tmpdir, dir.path() + "/out",
        [&](int pid) {
            if (!RunHas(tmpdir, "x86-server-", "state/backup-port1.img")) {
                return false;
            }
            ::kill(pid, SIGINT);
            return true;
        },
        SIGTERM);
    sigaction(SIGINT, &before, nullptr);

    EXPECT_EQ(r.status, 128 + SIGTERM) << r.out;
    EXPECT_EQ(LastLine(r.out), "x86-server: failed: ended by SIGTERM\n");
    EXPECT_TRUE(fs::is_empty(tmpdir));
}

// A runner started with SIGPIPE ignored (trap '' PIPE; runner | head -1) keeps it ignored too: a write
// to a reader that is gone fails as any write can, and the run ends with that failure, exit status 1
// and its directory gone, rather than by the signal or waiting for one.
class RunnerPipeSignalIgnoredTest : public ::testing::TestWithParam<const char *> {};

TEST_P(RunnerPipeSignalIgnoredTest, AWriteToAGoneReaderFailsTheRun) {
    const std::string runner = GetParam();
    ibv_test::TempDir dir;
    const std::string tmpdir = dir.path() + "/tmp";
    fs::create_directory(tmpdir);
    const std::string err_file = dir.path() + "/err";
    std::string path = std::string(PLATFORM_BINARY_DIR) + "/bin/" + runner;
    char *const argv[] = {path.data(), nullptr};
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // The reader is gone before the runner writes.
    ::close(fds[0]);
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(err, 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        StartLikeAShell(tmpdir, fds[1], err, SIGPIPE);
        ::execv(path.c_str(), argv);
        ::_exit(127);
    }
    ::close(fds[1]);
    ::close(err);
    int st = 0;
    // The run ends within seconds; 30 s is a guard against a hang.
    WaitBy(pid, st, std::chrono::steady_clock::now() + std::chrono::seconds(30));
    const std::string text = Contents(err_file);

    EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 1) << text;
    EXPECT_EQ(text, runner + ": failed: standard output: Broken pipe\n");
    EXPECT_TRUE(fs::is_empty(tmpdir));
}

INSTANTIATE_TEST_SUITE_P(Runners, RunnerPipeSignalIgnoredTest, ::testing::Values("arm-server", "x86-server"),
                         RunnerTestName);

// On a terminal a long step's line stays open while the step runs ("x86-server: boot 3: ReadyToBoot
// (RAM restore) ..."); a stop signal then ends that line, so its own line starts a line. The runner
// library's test seam holds the first step with its line open, so the stop surely finds it open.
TEST(RunnerStopSignalOnATerminal, IsALineOfItsOwnAfterAnOpenStepLine) {
    ibv_test::TempDir dir;
    const std::string tmpdir = dir.path() + "/tmp";
    fs::create_directory(tmpdir);
    roads::TerminalRun run("x86-server --disks 0 --boots 1000", true, tmpdir, "RUNNER_TEST_HOLD_STEP=1");

    ASSERT_TRUE(run.wait_for(" ...")) << run.terminal();
    kill(run.pid(), SIGINT);

    EXPECT_EQ(run.finish(), 128 + SIGINT);
    const std::string &shown = run.terminal();
    // The held step's line, ended, then the verdict.
    const std::string end =
        "\nx86-server: boot 1: ReadyToBoot (RAM restore) ...\nx86-server: failed: ended by SIGINT\n";
    ASSERT_GE(shown.size(), end.size()) << shown;
    EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << shown;
    EXPECT_TRUE(fs::is_empty(tmpdir));
}

// A runner runs itself again to turn the host's address randomisation off; it keeps its name there,
// so ps, top and pgrep find it (run through /proc/self/exe, the kernel would call it "exe").
class RunnerNameTest : public ::testing::TestWithParam<const char *> {};

TEST_P(RunnerNameTest, IsTheRunnersOwnOnceItRuns) {
    const std::string runner = GetParam();
    ibv_test::TempDir dir;
    const std::string tmpdir = dir.path() + "/tmp";
    fs::create_directory(tmpdir);
    std::string comm;

    // The run's directory is made after the runner ran itself again.
    roads::RunResult r = roads::run_until_ready_then_signal(
        runner, tmpdir, dir.path() + "/out",
        [&](int pid) {
            if (!RunHas(tmpdir, runner + "-", "")) {
                return false;
            }
            std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), comm);
            return true;
        },
        SIGTERM);

    EXPECT_EQ(r.status, 128 + SIGTERM) << r.out;
    EXPECT_EQ(comm, runner);
}

INSTANTIATE_TEST_SUITE_P(Runners, RunnerNameTest, ::testing::Values("x86-server", "arm-server"),
                         RunnerTestName);

// The dynamic flags of an ELF file (DT_FLAGS, DT_FLAGS_1), 0 when it has none.
std::pair<std::uint64_t, std::uint64_t> DynamicFlags(const std::string &file) {
    const std::string bytes = Contents(file);
    Elf64_Ehdr eh{};
    if (bytes.size() < sizeof(eh)) {
        return {};
    }
    std::memcpy(&eh, bytes.data(), sizeof(eh));
    std::pair<std::uint64_t, std::uint64_t> flags;
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh{};
        if (eh.e_shoff + (i + 1) * sizeof(sh) > bytes.size()) {
            break;
        }
        std::memcpy(&sh, bytes.data() + eh.e_shoff + i * sizeof(sh), sizeof(sh));
        for (std::uint64_t at = sh.sh_offset;
             sh.sh_type == SHT_DYNAMIC && at + sizeof(Elf64_Dyn) <= bytes.size() &&
             at < sh.sh_offset + sh.sh_size;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn d{};
            std::memcpy(&d, bytes.data() + at, sizeof(d));
            if (d.d_tag == DT_FLAGS) {
                flags.first = d.d_un.d_val;
            } else if (d.d_tag == DT_FLAGS_1) {
                flags.second = d.d_un.d_val;
            }
        }
    }
    return flags;
}

// Every call of a runner's own is bound when it starts, not at its first call through the dynamic
// loader, whose lock a run's thread may hold for good (inside dlopen() of a file that waits): the
// stop never waits for it.
class RunnerBindingTest : public ::testing::TestWithParam<const char *> {};

TEST_P(RunnerBindingTest, BindsEveryCallAtStart) {
    const auto [flags, flags_1] = DynamicFlags(std::string(PLATFORM_BINARY_DIR) + "/bin/" + GetParam());
    EXPECT_TRUE((flags & DF_BIND_NOW) != 0 || (flags_1 & DF_1_NOW) != 0) << flags << " " << flags_1;
}

INSTANTIATE_TEST_SUITE_P(Runners, RunnerBindingTest, ::testing::Values("x86-server", "arm-server"),
                         RunnerTestName);

}  // namespace
