// A stop signal that comes while the run prints: the runner library's stop thread holds the output
// streams from the moment it takes the signal, so nothing the run prints comes after the failure
// line, and the failure line never lands inside a line of the run. Each try runs in a child process
// of its own: the stop thread ends the process.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <ibv_test/temp_dir.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "hostkernel/harness.h"
#include "runner/host.h"
#include "sim/arm_soc.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTries = 20;  // each try is a race the fault loses at random: enough to lose it surely

struct Child {
    int status = -1;
    std::string out;     // what the child printed on standard output
    double seconds = 0;  // from the stop to the child's end
    // Whether the run's directory (the first line's) was there when the failure line came, before the
    // child was reaped.
    bool dir_at_line = false;
};

// Runs body in a child whose standard output is a pipe, after it made its run directory (as a runner
// does before any other thread starts) and printed its name; what it printed is collected. stop_when
// says, from what came so far, when to send SIGTERM (once); body never returns on its own. setup runs
// in the child first. Standard output is a pipe of a page; pause_after_stop leaves it unread for
// that long after the stop, so a body that fills it keeps the stop's line waiting that long; after_stop
// runs first, right after the stop. A child that does not end within a minute of its start or of the
// stop is killed: a failure.
Child RunStopped(const std::string &tmpdir, void (*body)(), bool (*stop_when)(const std::string &out),
                 void (*setup)() = nullptr,
                 std::chrono::milliseconds pause_after_stop = std::chrono::milliseconds(0),
                 void (*after_stop)(pid_t child) = nullptr) {
    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    ::fcntl(out[0], F_SETPIPE_SZ, 4096);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        if (setup != nullptr) {
            setup();
        }
        runner::RunDir dir("stoptest");
        std::printf("dir %s\n", dir.path().c_str());
        std::fflush(stdout);
        body();
        std::_Exit(0);
    }
    ::close(out[1]);
    Child c;
    char buf[4096];
    bool stopped = false;
    bool line_seen = false;
    auto stopped_at = std::chrono::steady_clock::now();
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (std::chrono::steady_clock::now() > stopped_at + std::chrono::seconds(60)) {
            ::kill(pid, SIGKILL);
            ADD_FAILURE() << "the child did not end within a minute of "
                          << (stopped ? "the stop" : "its start");
            break;
        }
        if (::poll(&p, 1, 100) == 0) {
            continue;
        }
        const ssize_t n = ::read(out[0], buf, sizeof(buf));
        if (n <= 0) {
            break;
        }
        c.out.append(buf, static_cast<std::size_t>(n));
        if (!stopped && stop_when(c.out)) {
            ::kill(pid, SIGTERM);
            stopped = true;
            stopped_at = std::chrono::steady_clock::now();
            if (after_stop != nullptr) {
                after_stop(pid);
            }
            std::this_thread::sleep_for(pause_after_stop);
        }
        if (!line_seen && c.out.find(": failed: ended by ") != std::string::npos) {
            line_seen = true;
            c.dir_at_line = fs::exists(c.out.substr(4, c.out.find('\n') - 4));
        }
    }
    ::close(out[0]);
    ::waitpid(pid, &c.status, 0);
    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped_at).count();
    return c;
}

// A child that prints lines on a thread as fast as it can, stopped once a line of that thread came.
Child StopWhilePrinting(const std::string &tmpdir) {
    return RunStopped(
        tmpdir,
        [] {
            std::thread([] {
                for (unsigned n = 0;; ++n) {
                    std::printf("run line %u\n", n);
                    std::fflush(stdout);
                }
            }).join();
        },
        [](const std::string &out) { return out.find('\n', out.find('\n') + 1) != std::string::npos; });
}

std::string LastLine(const std::string &out) {
    const std::size_t end = out.size() - (!out.empty() && out.back() == '\n' ? 1 : 0);
    const std::size_t start = out.rfind('\n', end - 1);
    return out.substr(start == std::string::npos ? 0 : start + 1,
                      end - (start == std::string::npos ? 0 : start + 1));
}

TEST(RunnerStopRaceTest, NothingThePrintingRunSaysComesAfterTheFailureLine) {
    ibv_test::TempDir tmp;
    for (int i = 0; i < kTries; ++i) {
        const Child c = StopWhilePrinting(tmp.path());
        ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
        EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
        ASSERT_EQ(LastLine(c.out), "stoptest: failed: ended by SIGTERM") << "try " << i;
        EXPECT_FALSE(std::filesystem::exists(c.out.substr(4, c.out.find('\n') - 4)));
    }
}

// A child as above that prints the start of a line and stops itself before it ends that line: what
// its standard output took.
Child StopInAHalfPrintedLine(const std::string &tmpdir) {
    return RunStopped(
        tmpdir,
        [] {
            std::printf("bmc-request 06 01");
            ::kill(::getpid(), SIGTERM);
            for (;;) {
                ::pause();
            }
        },
        [](const std::string &) { return false; });
}

// The stop comes between the pieces of a line (a printer that prints a line in several calls): the
// piece is not a line, so it never goes out in front of the failure line; the whole lines before it
// do.
TEST(RunnerStopRaceTest, AHalfPrintedLineNeverGoesOutBeforeTheFailureLine) {
    ibv_test::TempDir tmp;
    const Child c = StopInAHalfPrintedLine(tmp.path());
    ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    EXPECT_EQ(c.out, "dir " + dir + "\nstoptest: failed: ended by SIGTERM\n");
    EXPECT_FALSE(std::filesystem::exists(dir));
}

// A run whose thread keeps making a directory with its parents inside the run's directory, as
// x86-server's end of a boot saves the scratch state's variables: whatever it makes once the stop
// began goes with the directory.
void MakeStateDirectoriesForever() {
    const std::string dir = std::getenv("TMPDIR");
    std::thread([dir] {
        for (unsigned n = 0;; ++n) {
            std::error_code ec;
            fs::create_directories(dir + "/state/variables", ec);
            std::ofstream(dir + "/state/variables/" + std::to_string(n % 64)) << n;
        }
    }).join();
}

Child StopWhileMakingDirectories(const std::string &tmpdir) {
    return RunStopped(tmpdir, MakeStateDirectoriesForever, [](const std::string &) { return true; });
}

TEST(RunnerStopRaceTest, NothingTheRunMakesAfterTheStopOutlivesIt) {
    ibv_test::TempDir tmp;
    for (int i = 0; i < kTries; ++i) {
        const Child c = StopWhileMakingDirectories(tmp.path());
        ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
        EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
        ASSERT_TRUE(fs::is_empty(tmp.path()))
            << "try " << i << ": " << fs::begin(fs::directory_iterator(tmp.path()))->path();
    }
}

// A run that keeps starting short-lived threads, one a millisecond, each making a directory and files
// in the run's directory for 20 ms with every signal blocked, as the C library blocks them while it
// starts or ends a thread, then ending: the stop parks each thread, those it finds blocking too and
// those started after it listed them, before the removal, so nothing they make outlives it. Each
// thread makes its files with system calls alone: one that allocated would soon wait for an
// allocator's lock that a parked thread holds. Another thread fills standard output, so the stop's
// line waits a second for its reader, while the run's threads would go on if they were not parked.
Child StopWhileStartingThreads(const std::string &tmpdir) {
    return RunStopped(
        tmpdir,
        [] {
            const std::string dir = std::getenv("TMPDIR");
            for (unsigned n = 0;; ++n) {
                std::thread([dir, n] {
                    const std::string made = dir + "/" + std::to_string(n % 8);
                    std::string files[8];
                    for (unsigned f = 0; f < 8; ++f) {
                        files[f] = made + "/" + std::to_string(f);
                    }
                    sigset_t all;
                    sigfillset(&all);
                    sigset_t before;
                    pthread_sigmask(SIG_BLOCK, &all, &before);
                    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
                    for (unsigned k = 0; std::chrono::steady_clock::now() < until; ++k) {
                        ::mkdir(dir.c_str(), 0755);
                        ::mkdir(made.c_str(), 0755);
                        ::close(::open(files[k % 8].c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
                    }
                    pthread_sigmask(SIG_SETMASK, &before, nullptr);
                }).detach();
                if (n == 16) {
                    std::printf("threads under way\n");
                    std::fflush(stdout);
                    std::thread([] {
                        const char filler[] = "filler\n";
                        for (;;) {
                            (void)!::write(STDOUT_FILENO, filler, sizeof(filler) - 1);
                        }
                    }).detach();
                }
                ::usleep(1000);
            }
        },
        [](const std::string &out) { return out.find("threads under way\n") != std::string::npos; }, nullptr,
        std::chrono::seconds(1));
}

TEST(RunnerStopRaceTest, NothingAThreadStartedDuringTheStopMakesOutlivesIt) {
    ibv_test::TempDir tmp;
    // Each try waits a second for its reader.
    for (int i = 0; i < 5; ++i) {
        const Child c = StopWhileStartingThreads(tmp.path());
        ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
        EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
        EXPECT_EQ(LastLine(c.out), "stoptest: failed: ended by SIGTERM") << "try " << i;
        ASSERT_TRUE(fs::is_empty(tmp.path()))
            << "try " << i << ": " << fs::begin(fs::directory_iterator(tmp.path()))->path();
    }
}

// The same run as NothingTheRunMakesAfterTheStopOutlivesIt, with the user's limit of pending queued
// signals used up (ulimit -i 0): the stop parks the run as fast and as surely.
TEST(RunnerStopRaceTest, AUserOutOfQueuedSignalsIsStoppedAsSurely) {
    ibv_test::TempDir tmp;
    for (int i = 0; i < 5; ++i) {
        const Child c = RunStopped(
            tmp.path(), MakeStateDirectoriesForever, [](const std::string &) { return true; },
            [] {
                const rlimit none{.rlim_cur = 0, .rlim_max = 0};
                ::setrlimit(RLIMIT_SIGPENDING, &none);
            });
        ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
        EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
        EXPECT_EQ(LastLine(c.out), "stoptest: failed: ended by SIGTERM") << "try " << i;
        ASSERT_TRUE(fs::is_empty(tmp.path())) << "try " << i;
        EXPECT_LT(c.seconds, 4) << "try " << i;  // the park waits 5 s for a thread it could not reach
    }
}

// Whether matches is true of the /proc directory of some thread of pid.
template <typename F>
bool AThreadOf(pid_t pid, F matches) {
    std::error_code ec;
    for (fs::directory_iterator t("/proc/" + std::to_string(pid) + "/task", ec), end; !ec && t != end;
         t.increment(ec)) {
        if (matches(t->path())) {
            return true;
        }
    }
    return false;
}

// Whether a thread of pid other than its main one is inside the system call whose number the
// kernel's account starts with (/proc's syscall file: 257 openat(), 202 futex() on this host's ABI).
bool AThreadIsIn(pid_t pid, const std::string &call_number) {
    return AThreadOf(pid, [&](const fs::path &task) {
        std::string call;
        std::getline(std::ifstream(task / "syscall"), call);
        return task.filename() != std::to_string(pid) && call.rfind(call_number + " ", 0) == 0;
    });
}

// A thread of the run inside dlopen() of a file whose open waits (a FIFO; a hung network file
// system): it holds the dynamic loader's lock for as long, and the stop, which needs nothing of the
// loader, still ends the run with its line, its status and its directory gone.
TEST(RunnerStopRaceTest, AThreadStuckInsideTheLoaderNeverHoldsTheStopBack) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(),
        [] {
            const std::string fifo = std::string(std::getenv("TMPDIR")) + "/Image.efi";
            ::mkfifo(fifo.c_str(), 0600);
            std::thread([fifo] { ::dlopen(fifo.c_str(), RTLD_NOW | RTLD_LOCAL); }).detach();
            while (!AThreadIsIn(::getpid(), "257")) {
                ::usleep(1000);
            }
            std::printf("inside the loader\n");
            std::fflush(stdout);
            for (;;) {
                ::pause();
            }
        },
        [](const std::string &out) { return out.find("inside the loader\n") != std::string::npos; });
    ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
    EXPECT_EQ(LastLine(c.out), "stoptest: failed: ended by SIGTERM");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// A thread that blocks every signal never parks: the stop waits for it only a while, keeps removing
// what it makes, and never calls itself clean over a directory left behind.
TEST(RunnerStopRaceTest, AThreadThatNeverParksDelaysTheStopOnlyToItsBound) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(),
        [] {
            const std::string dir = std::getenv("TMPDIR");
            std::thread([dir] {
                sigset_t all;
                sigfillset(&all);
                pthread_sigmask(SIG_BLOCK, &all, nullptr);
                for (unsigned n = 0;; ++n) {
                    std::error_code ec;
                    fs::create_directories(dir + "/state/variables", ec);
                    std::ofstream(dir + "/state/variables/" + std::to_string(n % 64)) << n;
                    if (n == 0) {
                        std::printf("blocking thread under way\n");
                        std::fflush(stdout);
                    }
                }
            }).join();
        },
        [](const std::string &out) { return out.find("blocking thread under way\n") != std::string::npos; });
    ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    const std::string line = LastLine(c.out);
    // The thread makes the directory again as fast as the stop removes it, unless it came to wait
    // for a lock a parked thread holds: the line says the directory stayed, or may have; a clean line
    // only over a directory that is gone.
    const std::string left = "stoptest: failed: ended by SIGTERM; " + dir + " is left behind";
    const std::string may = "stoptest: failed: ended by SIGTERM; " + dir +
                            " may be left behind: a thread of the run did not stop";
    if (fs::exists(dir)) {
        EXPECT_TRUE(line == left || line == may) << line;
        fs::remove_all(dir);
    } else {
        EXPECT_TRUE(line == may || line == "stoptest: failed: ended by SIGTERM") << line;
    }
    EXPECT_LT(c.seconds, 30);  // a bound against a hang, not a timing
}

// The one signal a lock-waiting thread leaves unblocked (0: none), for the child.
int lock_waiter_unblocked = 0;

struct LockWaiterCase {
    const char *name;
    int unblocked;
};

class RunnerLockWaiterTest : public ::testing::TestWithParam<LockWaiterCase> {};

// A thread that blocks every signal, or every one but a signal next to the park signal, and waits for
// a lock that a parked thread holds (as the C library's end of a thread may) can do nothing more: the
// stop counts it halted, and ends clean at once rather than after its deadline. The park signal's
// own bit is the one read: a neighbour's would take the thread for one the park can reach.
TEST_P(RunnerLockWaiterTest, CountsAsHalted) {
    ibv_test::TempDir tmp;
    lock_waiter_unblocked = GetParam().unblocked;
    const Child c = RunStopped(
        tmp.path(),
        [] {
            static std::mutex held;
            held.lock();
            std::thread([] {
                sigset_t all;
                sigfillset(&all);
                if (lock_waiter_unblocked != 0) {
                    sigdelset(&all, lock_waiter_unblocked);
                }
                pthread_sigmask(SIG_BLOCK, &all, nullptr);
                const std::lock_guard<std::mutex> never(held);
            }).detach();
            while (!AThreadIsIn(::getpid(), "202")) {
                ::usleep(1000);
            }
            std::printf("waiting for the lock\n");
            std::fflush(stdout);
            for (;;) {
                ::pause();
            }
        },
        [](const std::string &out) { return out.find("waiting for the lock\n") != std::string::npos; });
    ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
    EXPECT_EQ(LastLine(c.out), "stoptest: failed: ended by SIGTERM");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    EXPECT_LT(c.seconds, 4);  // the park's deadline is 5 s
}

INSTANTIATE_TEST_SUITE_P(Unblocked, RunnerLockWaiterTest,
                         ::testing::Values(LockWaiterCase{"None", 0},
                                           LockWaiterCase{"TheSignalBelowTheParkSignal", SIGURG - 1},
                                           LockWaiterCase{"TheSignalAboveTheParkSignal", SIGURG + 1}),
                         [](const ::testing::TestParamInfo<LockWaiterCase> &i) {
                             return std::string(i.param.name);
                         });

// The stop's line for the run's directory dir in each of its forms.
std::string StopLine(const std::string &dir, const std::string &left) {
    return "stoptest: failed: ended by SIGTERM" + (left.empty() ? "" : "; " + dir + left);
}
constexpr char kMayBeLeft[] = " may be left behind: a thread of the run did not stop";
constexpr char kIsLeft[] = " is left behind";
constexpr char kUnlisted[] = " may be left behind: the threads of the run could not be listed";

// A thread in a timed wait for a lock with every signal blocked wakes by itself and goes on: never
// counted halted, so the stop never calls itself clean while the thread may make the directory again.
TEST(RunnerStopRaceTest, AThreadInATimedWaitIsNeverCountedHalted) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(),
        [] {
            static std::timed_mutex held;
            held.lock();
            const std::string dir = std::getenv("TMPDIR");
            std::thread([dir] {
                sigset_t all;
                sigfillset(&all);
                pthread_sigmask(SIG_BLOCK, &all, nullptr);
                // Not through stdout: the stop's hold on its lock would halt the thread there.
                const char line[] = "waiting a while\n";
                (void)!::write(STDOUT_FILENO, line, sizeof(line) - 1);
                for (;;) {
                    (void)held.try_lock_for(std::chrono::milliseconds(300));
                    ::mkdir((dir + "/state").c_str(), 0755);
                }
            }).detach();
            for (;;) {
                ::pause();
            }
        },
        [](const std::string &out) { return out.find("waiting a while\n") != std::string::npos; });
    ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    const std::string line = LastLine(c.out);
    EXPECT_TRUE(line == StopLine(dir, kMayBeLeft) || line == StopLine(dir, kIsLeft)) << line;
    fs::remove_all(dir);
}

// A thread that blocks every signal, so no park reaches it, and makes the run's directory again for a
// while (a quarter of a second from the first removal it sees, which only the stop's can be), then no
// more; another thread keeps standard output full until the stop parks it, so the stop's line waits
// for its reader, and a directory made again after a removal that gave up too soon is there at the end.
void RemakeTheDirectoryAWhileAfterItsRemoval() {
    const std::string dir = std::getenv("TMPDIR");
    std::thread([dir] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        ::mkdir((dir + "/state").c_str(), 0755);
        // Not through stdout: the stop's hold on its lock would halt the thread there.
        const char line[] = "blocking thread under way\n";
        (void)!::write(STDOUT_FILENO, line, sizeof(line) - 1);
        auto until = std::chrono::steady_clock::time_point::max();
        while (std::chrono::steady_clock::now() < until) {
            const bool was_removed = ::mkdir(dir.c_str(), 0755) == 0;
            if ((::mkdir((dir + "/state").c_str(), 0755) == 0 || was_removed) &&
                until == std::chrono::steady_clock::time_point::max()) {
                until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
            }
        }
        for (;;) {
            ::pause();
        }
    }).detach();
    std::thread([] {
        const char filler[] = "filler\n";
        for (;;) {
            (void)!::write(STDOUT_FILENO, filler, sizeof(filler) - 1);
        }
    }).detach();
    for (;;) {
        ::pause();
    }
}

bool BlockingThreadUnderWay(const std::string &out) {
    return out.find("blocking thread under way\n") != std::string::npos;
}

// The thread that never parks keeps the park waiting to its deadline; the stop keeps removing for half a
// second after it, so the directory is gone, and the line says that a thread did not stop. The reader
// reads again after the deadline and the removal.
TEST(RunnerStopRaceTest, AThreadThatNeverParksIsRemovedAfterAndNamed) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(tmp.path(), RemakeTheDirectoryAWhileAfterItsRemoval, BlockingThreadUnderWay,
                               nullptr, std::chrono::seconds(6));
    ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    EXPECT_EQ(LastLine(c.out), StopLine(dir, kMayBeLeft));
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    fs::remove_all(dir);
}

// A run of more threads than one read of the thread listing returns: every one is parked, none left
// to make files after the removal.
TEST(RunnerStopRaceTest, EveryThreadOfAManyThreadedRunIsParked) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(),
        [] {
            const std::string dir = std::getenv("TMPDIR");
            for (unsigned n = 0; n < 300; ++n) {
                std::thread([made = dir + "/" + std::to_string(n % 8)] {
                    for (;;) {
                        ::mkdir(made.c_str(), 0755);
                        const timespec ms{.tv_sec = 0, .tv_nsec = 1000000};
                        ::nanosleep(&ms, nullptr);
                    }
                }).detach();
            }
            std::printf("threads under way\n");
            std::fflush(stdout);
            for (;;) {
                ::pause();
            }
        },
        [](const std::string &out) { return out.find("threads under way\n") != std::string::npos; });
    ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
    EXPECT_EQ(LastLine(c.out), "stoptest: failed: ended by SIGTERM");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    EXPECT_LT(c.seconds, 4);  // the park's deadline is 5 s
}

// Without /proc (a mount namespace with an empty one) the stop cannot list the run's threads: it
// parks what the process-wide park signal reaches, keeps removing what a thread it could not reach
// makes again, and its line says what may be left, never the clean line while a thread of the run may
// still make the directory. The reader reads again after the removal.
TEST(RunnerStopRaceTest, AStopThatCannotListTheThreadsKeepsRemovingAndSaysWhatMayBeLeft) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(), RemakeTheDirectoryAWhileAfterItsRemoval, BlockingThreadUnderWay,
        [] {
            if ((::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
                std::printf("no mount namespace\n");
                std::fflush(stdout);
                std::_Exit(0);
            }
        },
        std::chrono::seconds(1));
    if (c.out == "no mount namespace\n") {
        GTEST_SKIP() << "no mount namespace of its own here";
    }
    ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    EXPECT_EQ(LastLine(c.out), StopLine(dir, kUnlisted));
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    fs::remove_all(dir);
}

// TMPDIR a symbolic link that is repointed while the run is under way: the stop removes the run's
// directory where it was made, not where the link leads by then.
TEST(RunnerStopRaceTest, TheDirectoryGoesFromWhereItWasMadeWhenTMPDIRIsRepointed) {
    ibv_test::TempDir tmp;
    const fs::path before = fs::path(tmp.path()) / "before";
    const fs::path after = fs::path(tmp.path()) / "after";
    fs::create_directory(before);
    fs::create_directory(after);
    fs::create_directory_symlink(before, fs::path(tmp.path()) / "tmp");
    const Child c =
        RunStopped((fs::path(tmp.path()) / "tmp").string(),
                   [] {
                       const fs::path link = fs::path(std::getenv("TMPDIR")).parent_path();
                       const fs::path repointed = link.parent_path() / "tmp.new";
                       fs::create_directory_symlink(link.parent_path() / "after", repointed);
                       fs::rename(repointed, link);
                       std::printf("repointed\n");
                       std::fflush(stdout);
                       for (;;) {
                           ::pause();
                       }
                   },
                   [](const std::string &out) { return out.find("repointed\n") != std::string::npos; });
    ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
    EXPECT_EQ(LastLine(c.out), "stoptest: failed: ended by SIGTERM");
    EXPECT_TRUE(fs::is_empty(before));
    EXPECT_TRUE(fs::is_empty(after));
}

// Runs body in a child with TMPDIR set to tmpdir, to an end of its own (exit, as main's return gives):
// its status and what it printed on standard output.
Child RunToExit(const std::string &tmpdir, void (*body)()) {
    Child c;
    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "pipe";
        return c;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
        // The leak check now, not at exit: there it needs descriptors a row may have used up.
        __lsan_do_leak_check();
#endif
        body();
        std::exit(0);
    }
    ::close(out[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof(buf))) > 0;) {
        c.out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    ::waitpid(pid, &c.status, 0);
    return c;
}

// Prints the run directory's path and fills it as a run does, a few levels deep.
void Fill(const runner::RunDir &dir) {
    std::printf("dir %s\n", dir.path().c_str());
    std::fflush(stdout);
    fs::create_directories(dir.path() + "/hostkernel.1/a/b");
    std::ofstream(dir.path() + "/hostkernel.1/a/b/serlane.ko") << "copy";
    std::ofstream(dir.path() + "/hostkernel.1/ksafemem.ko") << "copy";
    std::ofstream(dir.path() + "/state.img") << "state";
}

// Opens descriptors until the process has none left but spare: the last one opened.
int UseDescriptorsLeaving(int spare) {
    const rlimit few{.rlim_cur = 64, .rlim_max = 64};
    ::setrlimit(RLIMIT_NOFILE, &few);
    int fds[64];
    int n = 0;
    while (n < 64 && (fds[n] = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0) {
        ++n;
    }
    for (int i = 0; i < spare && n > 0; ++i) {
        ::close(fds[--n]);
    }
    return n > 0 ? fds[n - 1] : -1;
}

// The run's directory when the run ends by itself (RunDir's end, before the exit), with everything in
// it: it goes from where it was made, with the descriptors the run has left; one the run could not
// remove then is tried again at exit, after the clean-ups registered later (a host layer's), and named
// when it stays.
struct DirEndCase {
    const char *name;
    void (*body)();
    const char *tail;  // printed after the directory's line; DIR stands for its path
    bool left;         // whether the directory stays
};

class RunnerDirEndTest : public ::testing::TestWithParam<DirEndCase> {};

TEST_P(RunnerDirEndTest, RemovesItOrSaysSo) {
    ibv_test::TempDir tmp;
    const fs::path made_in = fs::path(tmp.path()) / "made-in";
    fs::create_directory(made_in);
    fs::create_directory(fs::path(tmp.path()) / "after");
    fs::create_directory_symlink(made_in, fs::path(tmp.path()) / "tmp");
    const Child c = RunToExit((fs::path(tmp.path()) / "tmp").string(), GetParam().body);
    ASSERT_TRUE(c.out.starts_with("dir ")) << c.out;
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    std::string tail = GetParam().tail;
    if (const std::size_t at = tail.find("DIR"); at != std::string::npos) {
        tail.replace(at, 3, dir);
    }
    EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0) << c.status;
    EXPECT_EQ(c.out, "dir " + dir + "\n" + tail);
    EXPECT_EQ(fs::is_empty(made_in), !GetParam().left);
    EXPECT_TRUE(fs::is_empty(fs::path(tmp.path()) / "after"));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunnerDirEndTest,
    ::testing::Values(DirEndCase{"Plain",
                                 [] {
                                     const runner::RunDir dir("stoptest");
                                     Fill(dir);
                                 },
                                 "", false},
                      // Made 0700 whatever the umask: the run's copies are its own.
                      DirEndCase{"OnlyTheUsersOwn",
                                 [] {
                                     ::umask(022);
                                     const runner::RunDir dir("stoptest");
                                     Fill(dir);
                                     struct stat st {};
                                     ::stat(dir.path().c_str(), &st);
                                     std::printf("mode %o\n", static_cast<unsigned>(st.st_mode & 07777));
                                 },
                                 "mode 700\n", false},
                      // TMPDIR a link repointed during the run: the directory goes from where it was made.
                      DirEndCase{"TmpdirRepointed",
                                 [] {
                                     const runner::RunDir dir("stoptest");
                                     Fill(dir);
                                     const fs::path link = fs::path(dir.path()).parent_path();
                                     const fs::path repointed = link.parent_path() / "tmp.new";
                                     fs::create_directory_symlink(link.parent_path() / "after", repointed);
                                     fs::rename(repointed, link);
                                 },
                                 "", false},
                      // One descriptor to spare: enough for a directory of any depth.
                      DirEndCase{"OneDescriptorSpare",
                                 [] {
                                     const runner::RunDir dir("stoptest");
                                     Fill(dir);
                                     UseDescriptorsLeaving(1);
                                 },
                                 "", false},
                      // None to spare: an empty directory still goes.
                      DirEndCase{"NoDescriptorSpareEmpty",
                                 [] {
                                     const runner::RunDir dir("stoptest");
                                     std::printf("dir %s\n", dir.path().c_str());
                                     std::fflush(stdout);
                                     UseDescriptorsLeaving(0);
                                 },
                                 "", false},
                      // None to spare until a clean-up at exit lets one go.
                      DirEndCase{"NoDescriptorSpareUntilExit",
                                 [] {
                                     const runner::RunDir dir("stoptest");
                                     Fill(dir);
                                     static int last = UseDescriptorsLeaving(0);
                                     std::atexit([] { ::close(last); });
                                 },
                                 "", false},
                      // None to spare at all: the directory stays, and a line says so.
                      DirEndCase{"NoDescriptorSpareEver",
                                 [] {
                                     const runner::RunDir dir("stoptest");
                                     Fill(dir);
                                     UseDescriptorsLeaving(0);
                                 },
                                 "stoptest: DIR is left behind: Too many open files\n", true}),
    [](const ::testing::TestParamInfo<DirEndCase> &i) { return std::string(i.param.name); });

// The run as the first process of a PID namespace of its own that kept the host's /proc (unshare -pf
// with no /proc mounted for it), where /proc numbers its threads otherwise than gettid() does: this
// process passes the stop signal on to it and ends as it ends; the run goes on from the call.
pid_t run_in_namespace = 0;

void RunInAPidNamespaceWithTheHostsProc() {
    if (::unshare(CLONE_NEWPID) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) {
        std::printf("no PID namespace\n");
        std::fflush(stdout);
        std::_Exit(0);
    }
    run_in_namespace = ::fork();
    if (run_in_namespace == 0) {
        return;
    }
    ::signal(SIGTERM, [](int) { ::kill(run_in_namespace, SIGTERM); });
    int status = 0;
    while (::waitpid(run_in_namespace, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// Every thread is seen parked, the stop ends at once and clean.
TEST(RunnerStopRaceTest, AStopInAPidNamespaceWithTheHostsProcSeesItsThreadsParked) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(), MakeStateDirectoriesForever, [](const std::string &) { return true; },
        RunInAPidNamespaceWithTheHostsProc);
    if (c.out == "no PID namespace\n") {
        GTEST_SKIP() << "no PID namespace of its own here";
    }
    ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
    EXPECT_EQ(LastLine(c.out), "stoptest: failed: ended by SIGTERM");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    EXPECT_LT(c.seconds, 4);  // the park waits 5 s for a thread it does not see parked
}

// Whether a thread of pid has the park signal (SIGURG) pending: the park is under way.
bool AThreadHasTheParkSignalPending(pid_t pid) {
    return AThreadOf(pid, [](const fs::path &task) {
        std::ifstream status(task / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigPnd:", 0) == 0) {
                return ((std::stoull(line.substr(std::strlen("SigPnd:")), nullptr, 16) >> (SIGURG - 1)) &
                        1U) != 0;
            }
        }
        return false;
    });
}

// A run stopped (SIGSTOP) once the park is under way, and continued only after the park's whole wait:
// a thread that blocks every signal for a while at a time parks once it unblocks them, after the run
// went on. The wait counts only time the run runs, so the stop sees the thread parked and ends clean.
TEST(RunnerStopRaceTest, AParkThatWasStoppedMeanwhileStillSeesTheRunParked) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(),
        [] {
            std::thread([] {
                // 100 ms of this thread's own running with every signal blocked, then a moment not.
                for (;;) {
                    sigset_t all;
                    sigfillset(&all);
                    sigset_t before;
                    pthread_sigmask(SIG_BLOCK, &all, &before);
                    timespec start{};
                    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
                    for (timespec now = start; now.tv_sec * 1000000000L + now.tv_nsec <
                                               start.tv_sec * 1000000000L + start.tv_nsec + 100000000L;) {
                        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
                    }
                    pthread_sigmask(SIG_SETMASK, &before, nullptr);
                }
            }).detach();
            std::printf("blocking thread under way\n");
            std::fflush(stdout);
            for (;;) {
                ::pause();
            }
        },
        BlockingThreadUnderWay, nullptr, std::chrono::milliseconds(0),
        [](pid_t child) {
            const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!AThreadHasTheParkSignalPending(child) && std::chrono::steady_clock::now() < guard) {
                ::usleep(100);
            }
            ::kill(child, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::seconds(6));  // the park's wait is 5 s
            ::kill(child, SIGCONT);
        });
    ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
    EXPECT_EQ(LastLine(c.out), "stoptest: failed: ended by SIGTERM");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// A park signal from outside before any stop parks nothing: the run goes on, and a stop later ends it
// as ever.
TEST(RunnerStopRaceTest, AParkSignalBeforeAStopChangesNothing) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(),
        [] {
            ::kill(::getpid(), SIGURG);
            std::thread([] {
                ::pthread_kill(::pthread_self(), SIGURG);
                std::printf("a thread went on\n");
            }).join();
            std::printf("the run went on\n");
            std::fflush(stdout);
            ::kill(::getpid(), SIGTERM);
            for (;;) {
                ::pause();
            }
        },
        [](const std::string &) { return false; });
    ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    EXPECT_EQ(c.out,
              "dir " + dir + "\na thread went on\nthe run went on\nstoptest: failed: ended by SIGTERM\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// A crash's default action makes no core file of the child.
void NoCoreFile() {
    const rlimit no_core{.rlim_cur = 0, .rlim_max = 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
}

// A run whose module's code crashes (an ioctl that reads a null structure's member) ends as a stop
// does: the others parked, its line naming the crash and the module, its directory gone; then the
// signal's default action. Under a sanitizer, the sanitizer's report comes first, and its exit ends
// the run.
TEST(RunnerStopRaceTest, AModulesCrashEndsTheRunAsAStop) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(),
        [] {
            NoCoreFile();
            sim::ArmSoc soc;
            hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
            hk::UserProcess user;
            const int fd = kernel.insmod("hk_test_chardev") == 0 ? user.open("/dev/hk_test", O_RDWR) : -1;
            std::printf("loaded %d\n", fd >= 0);
            std::fflush(stdout);
            user.ioctl(fd, 5, 8);
            std::printf("went on\n");
            std::fflush(stdout);
        },
        [](const std::string &) { return false; });
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 1) << c.status;
#else
    EXPECT_TRUE(WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGSEGV) << c.status;
#endif
    EXPECT_EQ(c.out,
              "dir " + dir + "\nloaded 1\nstoptest: failed: crashed (SIGSEGV) in hk_test_chardev.ko\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// A run that loaded a module keeps the one crash path it had: the host kernel's clean-up of its
// private directory (inside the run's) leaves the runner's abort handler in place, and an abort ends
// the run with the stop's line and its directory gone.
TEST(RunnerStopRaceTest, AnAbortAfterAModuleLoadEndsTheRunAsAStop) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(),
        [] {
            NoCoreFile();
            struct sigaction before {};
            ::sigaction(SIGABRT, nullptr, &before);
            sim::ArmSoc soc;
            hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
            std::printf("loaded %d\n", kernel.insmod("hk_test_chardev") == 0);
            struct sigaction after {};
            ::sigaction(SIGABRT, nullptr, &after);
            std::printf("abort handler %s\n",
                        after.sa_sigaction == before.sa_sigaction ? "kept" : "replaced");
            std::fflush(stdout);
            std::abort();
        },
        [](const std::string &) { return false; });
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    EXPECT_TRUE(WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGABRT) << c.status;
    EXPECT_EQ(c.out, "dir " + dir + "\nloaded 1\nabort handler kept\nstoptest: failed: crashed (SIGABRT)\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// A fault of each kind in the run's own code: the stop ends the run as for a module's crash, its line
// naming the signal and no file. Under AddressSanitizer the sanitizer takes the signals it handles
// (segmentation faults, bus errors, arithmetic faults), reports and exits with 1; the others end by
// their default action there too.
struct CrashCase {
    const char *name;
    int sig;
    const char *line;
    bool sanitizer_reports;
    void (*crash)();
};

class RunnerCrashTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(RunnerCrashTest, EndsTheRunAsAStop) {
    ibv_test::TempDir tmp;
    static void (*crash)() = nullptr;
    crash = GetParam().crash;
    const Child c = RunStopped(
        tmp.path(),
        [] {
            NoCoreFile();
            crash();
            std::printf("went on\n");
            std::fflush(stdout);
        },
        [](const std::string &) { return false; });
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
#if defined(__SANITIZE_ADDRESS__)
    const bool by_exit = GetParam().sanitizer_reports;
#else
    const bool by_exit = false;
#endif
    if (by_exit) {
        EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 1) << c.status;
    } else {
        EXPECT_TRUE(WIFSIGNALED(c.status) && WTERMSIG(c.status) == GetParam().sig) << c.status;
    }
    EXPECT_EQ(c.out, "dir " + dir + "\n" + GetParam().line + "\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RunnerCrashTest,
    ::testing::Values(
        // A read of a mapped file's page past its end, once the file was cut.
        CrashCase{"BusError", SIGBUS, "stoptest: failed: crashed (SIGBUS)", true,
                  [] {
                      const std::string file = std::string(std::getenv("TMPDIR")) + "/mapped";
                      const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                      if (fd < 0 || ::ftruncate(fd, 4096) != 0) {
                          return;
                      }
                      void *page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
                      if (page == MAP_FAILED || ::ftruncate(fd, 0) != 0) {
                          return;
                      }
                      std::printf("read %d\n", *static_cast<volatile const char *>(page));
                  }},
        CrashCase{"IntegerDivisionByZero", SIGFPE, "stoptest: failed: crashed (SIGFPE)", true,
                  [] {
                      // Both read at run time: a constant dividend of 1 is compiled to a comparison.
                      volatile int dividend = 7;
                      volatile int zero = 0;
                      std::printf("quotient %d\n", dividend / zero);
                  }},
        CrashCase{"Trap", SIGILL, "stoptest: failed: crashed (SIGILL)", false, [] { __builtin_trap(); }},
#if defined(__x86_64__)
        // A breakpoint byte run into (int3): the kernel raises SIGTRAP for it.
        CrashCase{"Breakpoint", SIGTRAP, "stoptest: failed: crashed (SIGTRAP)", false,
                  [] { __asm__ volatile("int3"); }},
#endif
        CrashCase{"Abort", SIGABRT, "stoptest: failed: crashed (SIGABRT)", false, [] { std::abort(); }}),
    [](const ::testing::TestParamInfo<CrashCase> &i) { return std::string(i.param.name); });

// Sends sig to this process from another one, as kill(1) does.
void KillFromOutside(int sig) {
    const pid_t run = ::getpid();
    const pid_t sender = ::fork();
    if (sender == 0) {
        ::kill(run, sig);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(sender, &status, 0);
}

// Runs send(run, tid) in another process: run is this process, tid the calling thread.
template <typename F>
void FromOutside(F send) {
    const pid_t run = ::getpid();
    const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    const pid_t sender = ::fork();
    if (sender == 0) {
        send(run, tid);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(sender, &status, 0);
}

// Sends sig to the calling thread from another process, as tgkill(2) does: SI_TKILL, the sender's pid.
void TkillFromOutside(int sig) {
    FromOutside([sig](pid_t run, pid_t tid) { ::syscall(SYS_tgkill, run, tid, sig); });
}

// Queues sig to this process from another one with the code and the sender's pid it likes, as
// rt_sigqueueinfo(2) lets it for a code below zero but SI_TKILL.
void QueueFromOutside(int sig, int code, bool runs_own_pid) {
    FromOutside([sig, code, runs_own_pid](pid_t run, pid_t) {
        siginfo_t info{};
        info.si_signo = sig;
        info.si_code = code;
        info.si_pid = runs_own_pid ? run : ::getpid();
        info.si_uid = ::getuid();
        ::syscall(SYS_rt_sigqueueinfo, run, sig, &info);
    });
}

// A crash signal is the run's own only when the kernel raised it for a fault or the run sent it
// itself: every code another process can send, whatever pid it gives as its own, ends the run as a
// stop, the line naming no crash, the status 128 + the signal's number.
struct SentCase {
    const char *name;
    int sig;
    void (*send)(int sig);
};

class RunnerCrashSignalSentByCodeTest : public ::testing::TestWithParam<SentCase> {};

TEST_P(RunnerCrashSignalSentByCodeTest, EndsTheRunAsAStop) {
    ibv_test::TempDir tmp;
    static SentCase sent{};
    sent = GetParam();
    const Child c = RunStopped(
        tmp.path(),
        [] {
            NoCoreFile();
            sent.send(sent.sig);
            for (;;) {
                ::pause();
            }
        },
        [](const std::string &) { return false; });
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    ASSERT_TRUE(WIFEXITED(c.status)) << c.status << " " << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + sent.sig);
    EXPECT_EQ(c.out, "dir " + dir + "\nstoptest: failed: ended by SIG" + sigabbrev_np(sent.sig) + "\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RunnerCrashSignalSentByCodeTest,
    ::testing::Values(
        SentCase{"SigqueueSegv", SIGSEGV, [](int sig) { QueueFromOutside(sig, SI_QUEUE, false); }},
        // sigqueue with the run's own pid in place of the sender's.
        SentCase{"SigqueueWithTheRunsPidBus", SIGBUS, [](int sig) { QueueFromOutside(sig, SI_QUEUE, true); }},
        SentCase{"TgkillFromAnotherProcessSegv", SIGSEGV, TkillFromOutside},
        SentCase{"TgkillFromAnotherProcessAbrt", SIGABRT, TkillFromOutside},
        // Codes the C library gives its timers, message queues and asynchronous I/O, and ones it
        // has no name for: another process may queue each, with the run's pid.
        SentCase{"TimerCodeFpe", SIGFPE, [](int sig) { QueueFromOutside(sig, SI_TIMER, true); }},
        SentCase{"MessageQueueCodeSegv", SIGSEGV, [](int sig) { QueueFromOutside(sig, SI_MESGQ, true); }},
        SentCase{"AsynchronousIoCodeSegv", SIGSEGV, [](int sig) { QueueFromOutside(sig, SI_ASYNCIO, true); }},
        SentCase{"CodeMinus5Ill", SIGILL, [](int sig) { QueueFromOutside(sig, -5, true); }},
        SentCase{"CodeMinus7Segv", SIGSEGV, [](int sig) { QueueFromOutside(sig, -7, true); }},
        SentCase{"CodeMinus60Segv", SIGSEGV, [](int sig) { QueueFromOutside(sig, -60, true); }},
        // The run's own abort when the user may have no signal queued (ulimit -i 0): its signal
        // comes as one sent with no sender, and reads so.
        SentCase{"AbortWithoutQueuedSignals", SIGABRT,
                 [](int) {
                     const rlimit none{.rlim_cur = 0, .rlim_max = 0};
                     ::setrlimit(RLIMIT_SIGPENDING, &none);
                     std::abort();
                 }},
        SentCase{"KillTrap", SIGTRAP, KillFromOutside}, SentCase{"KillSys", SIGSYS, KillFromOutside}),
    [](const ::testing::TestParamInfo<SentCase> &i) { return std::string(i.param.name); });

// A crash signal sent to a thread while it prints, holding standard output's lock: the thread lets
// the lock go as for any stop, and the stop's line goes to standard output at once, never to standard
// error after the stop's wait for the stream.
TEST(RunnerStopRaceTest, ACrashSignalSentToAPrintingThreadEndsTheRunAtOnceOnStandardOutput) {
    ibv_test::TempDir tmp;
    for (int i = 0; i < 5; ++i) {
        const Child c = RunStopped(
            tmp.path(),
            [] {
                static std::atomic<pid_t> printer{0};
                std::thread([] {
                    printer.store(static_cast<pid_t>(::syscall(SYS_gettid)));
                    for (unsigned n = 0;; ++n) {
                        std::printf("run line %u\n", n);
                    }
                }).detach();
                while (printer.load() == 0) {
                    std::this_thread::yield();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                FromOutside([](pid_t run, pid_t) { ::syscall(SYS_tgkill, run, printer.load(), SIGSEGV); });
                for (;;) {
                    ::pause();
                }
            },
            [](const std::string &) { return false; });
        ASSERT_TRUE(WIFEXITED(c.status)) << c.status;
        EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGSEGV);
        // On standard output: a thread parked holding its lock would send it to standard error.
        ASSERT_EQ(LastLine(c.out), "stoptest: failed: ended by SIGSEGV") << "try " << i;
        EXPECT_TRUE(fs::is_empty(tmp.path()));
    }
}

// Every signal whose default action ends the process is a stop: the line names it, the directory
// goes, and the run ends with 128 + its number, by the signal's default action where it asks for a
// core (a user's quit, a limit of CPU time or file size).
struct StopByCase {
    const char *name;
    int (*sig)();
    const char *line;
    bool by_default_action;
};

class RunnerStopBySignalTest : public ::testing::TestWithParam<StopByCase> {};

TEST_P(RunnerStopBySignalTest, EndsTheRunWithItsLineAndNothingLeft) {
    ibv_test::TempDir tmp;
    static int sig = 0;
    sig = GetParam().sig();
    const Child c = RunStopped(
        tmp.path(),
        [] {
            KillFromOutside(sig);
            for (;;) {
                ::pause();
            }
        },
        [](const std::string &) { return false; },
        [] {
            NoCoreFile();
            ::signal(sig, SIG_DFL);  // as a shell starts it in the foreground
        });
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    if (GetParam().by_default_action) {
        EXPECT_TRUE(WIFSIGNALED(c.status) && WTERMSIG(c.status) == sig) << c.status;
    } else {
        EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 128 + sig) << c.status;
    }
    EXPECT_EQ(c.out, "dir " + dir + "\nstoptest: failed: ended by " + GetParam().line + "\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, RunnerStopBySignalTest,
    ::testing::Values(StopByCase{"Quit", [] { return SIGQUIT; }, "SIGQUIT", true},
                      StopByCase{"Usr1", [] { return SIGUSR1; }, "SIGUSR1", false},
                      StopByCase{"Usr2", [] { return SIGUSR2; }, "SIGUSR2", false},
                      StopByCase{"Alrm", [] { return SIGALRM; }, "SIGALRM", false},
                      StopByCase{"Vtalrm", [] { return SIGVTALRM; }, "SIGVTALRM", false},
                      StopByCase{"Prof", [] { return SIGPROF; }, "SIGPROF", false},
                      StopByCase{"Xcpu", [] { return SIGXCPU; }, "SIGXCPU", true},
                      StopByCase{"Xfsz", [] { return SIGXFSZ; }, "SIGXFSZ", true},
                      StopByCase{"Pwr", [] { return SIGPWR; }, "SIGPWR", false},
                      StopByCase{"Stkflt", [] { return SIGSTKFLT; }, "SIGSTKFLT", false},
                      StopByCase{"Rtmin", [] { return SIGRTMIN; }, "SIGRTMIN", false},
                      StopByCase{"RtminPlus1", [] { return SIGRTMIN + 1; }, "SIGRTMIN+1", false},
                      StopByCase{"RtmaxMinus1", [] { return SIGRTMAX - 1; }, "SIGRTMAX-1", false},
                      StopByCase{"Rtmax", [] { return SIGRTMAX; }, "SIGRTMAX", false}),
    [](const ::testing::TestParamInfo<StopByCase> &i) { return std::string(i.param.name); });

// Signals ignored when the run started (nohup, a shell's background job) stay ignored: the run goes on
// until a stop signal it takes.
TEST(RunnerStopRaceTest, SignalsIgnoredAtTheStartStayIgnored) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(),
        [] {
            KillFromOutside(SIGUSR1);
            KillFromOutside(SIGQUIT);
            KillFromOutside(SIGRTMIN + 2);
            std::printf("went on\n");
            std::fflush(stdout);
            KillFromOutside(SIGTERM);
            for (;;) {
                ::pause();
            }
        },
        [](const std::string &) { return false; },
        [] {
            NoCoreFile();
            ::signal(SIGUSR1, SIG_IGN);
            ::signal(SIGQUIT, SIG_IGN);
            ::signal(SIGRTMIN + 2, SIG_IGN);
        });
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 128 + SIGTERM) << c.status;
    EXPECT_EQ(c.out, "dir " + dir + "\nwent on\nstoptest: failed: ended by SIGTERM\n");
}

// A state file's temporary copy written past the file-size limit: the kernel's SIGXFSZ stops the run,
// and the copy goes with it, though the thread that made it never came back to remove it.
TEST(RunnerStopRaceTest, AFileSizeLimitStopsTheRunAndTheStatesTemporaryFileGoes) {
    ibv_test::TempDir tmp;
    ibv_test::TempDir state;
    static std::string state_dir;
    state_dir = state.path();
    const Child c = RunStopped(
        tmp.path(),
        [] {
            runner::StateTempFile copy(state_dir + "/nv-memory.img.tmp-XXXXXX");
            std::printf("made %d\n", copy.fd() >= 0);
            std::fflush(stdout);
            std::printf("sized %d\n", ::ftruncate(copy.fd(), 1 << 20) == 0);
            for (;;) {
                ::pause();
            }
        },
        [](const std::string &) { return false; },
        [] {
            NoCoreFile();
            ::signal(SIGXFSZ, SIG_DFL);
            const rlimit small{.rlim_cur = 4096, .rlim_max = 4096};
            ::setrlimit(RLIMIT_FSIZE, &small);
        });
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    EXPECT_TRUE(WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGXFSZ) << c.status;
    EXPECT_EQ(c.out, "dir " + dir + "\nmade 1\nstoptest: failed: ended by SIGXFSZ\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    EXPECT_TRUE(fs::is_empty(state.path()));
}

// A crash signal sent from another process is no fault of the run's: the run ends as for a stop
// signal, its line naming no crash and no file, its status 128 + the signal's number.
class RunnerCrashSignalSentTest : public ::testing::TestWithParam<int> {};

TEST_P(RunnerCrashSignalSentTest, EndsTheRunAsAStop) {
    ibv_test::TempDir tmp;
    static int sig = 0;
    sig = GetParam();
    const Child c = RunStopped(
        tmp.path(),
        [] {
            NoCoreFile();
            KillFromOutside(sig);
            for (;;) {
                ::pause();
            }
        },
        [](const std::string &) { return false; });
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    ASSERT_TRUE(WIFEXITED(c.status)) << c.status << " " << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + sig);
    EXPECT_EQ(c.out, "dir " + dir + "\nstoptest: failed: ended by SIG" + sigabbrev_np(sig) + "\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

INSTANTIATE_TEST_SUITE_P(Signals, RunnerCrashSignalSentTest,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(sigabbrev_np(i.param));
                         });

// Crash signals sent from outside as the run starts, before it has its handlers for them: they wait
// for the stop thread or the handlers, and the run ends by one of them as a stop, never by a default
// action with no line. They are sent inside that window, through the test seam, every time.
TEST(RunnerStopRaceTest, CrashSignalsSentAsTheRunStartsEndItAsAStop) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(), [] {}, [](const std::string &) { return false; },
        [] {
            NoCoreFile();
            ::personality(ADDR_NO_RANDOMIZE);  // not run again
            // To this thread alone, as tgkill(2) sends them: the stop thread cannot take them first,
            // so each meets what this thread has when it takes them.
            runner::test::on_taking_streams = [] {
                TkillFromOutside(SIGABRT);
                TkillFromOutside(SIGFPE);
            };
            char name[] = "stoptest";
            char *argv[] = {name, nullptr};
            runner::start_run("stoptest", argv);
            for (;;) {
                ::pause();
            }
        });
    ASSERT_TRUE(WIFEXITED(c.status)) << c.status << " " << c.out;
    const int sig = WEXITSTATUS(c.status) - 128;
    EXPECT_TRUE(sig == SIGABRT || sig == SIGFPE) << sig;
    EXPECT_EQ(c.out, std::string("stoptest: failed: ended by SIG") + sigabbrev_np(sig) + "\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// A sanitizer's report that comes with no signal (an overflow its instrumentation found) ends the run
// as a crash: the stop's line naming the sanitizer, the directory gone, then the sanitizer's exit.
TEST(RunnerStopRaceTest, ASanitizersReportWithoutASignalEndsTheRunAsACrash) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "no sanitizer in this build";
#else
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(),
        [] {
            static volatile std::size_t past_the_end = 4;
            char *bytes = new char[4];
            std::printf("read %d\n", bytes[past_the_end]);
            delete[] bytes;
        },
        [](const std::string &) { return false; });
    const std::string dir = c.out.substr(4, c.out.find('\n') - 4);
    EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 1) << c.status;
    EXPECT_EQ(c.out, "dir " + dir + "\nstoptest: failed: crashed (AddressSanitizer)\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
#endif
}

// A stop at a point of the run's start that no signal from outside can be timed to hit, through the
// runner library's test seams: the line, the status, and no directory left.
struct StopAtCase {
    const char *name;
    void (*setup)();  // runs in the child in place of the run; never returns
};

// Sends the stop signal to the process, then waits for the stop.
void StopHere() {
    ::kill(::getpid(), SIGTERM);
    for (;;) {
        ::pause();
    }
}

class RunnerStopAtTest : public ::testing::TestWithParam<StopAtCase> {};

TEST_P(RunnerStopAtTest, EndsWithTheLineAndNothingLeft) {
    ibv_test::TempDir tmp;
    const Child c = RunStopped(
        tmp.path(), [] {}, [](const std::string &) { return false; }, GetParam().setup);
    ASSERT_TRUE(WIFEXITED(c.status)) << c.status << " " << c.out;
    EXPECT_EQ(WEXITSTATUS(c.status), 128 + SIGTERM);
    EXPECT_EQ(c.out, "stoptest: failed: ended by SIGTERM\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Points, RunnerStopAtTest,
    ::testing::Values(
        // Once the stop signals are blocked, before the standard streams are taken.
        StopAtCase{"AsTheStreamsAreTaken",
                   [] {
                       ::personality(ADDR_NO_RANDOMIZE);  // not run again
                       runner::test::on_taking_streams = [] { ::kill(::getpid(), SIGTERM); };
                       char name[] = "stoptest";
                       char *argv[] = {name, nullptr};
                       runner::start_run("stoptest", argv);
                       for (;;) {
                           ::pause();
                       }
                   }},
        // The directory just made, RunDir does not know it yet.
        StopAtCase{"InsideMkdtemp", [] { runner::test::on_dir_made = StopHere; }},
        // No directory made, and a thread that never parks: nothing to say about a directory. The
        // stop comes once the thread blocks every signal, so the park can never reach it.
        StopAtCase{"BeforeAnyDirectoryWithAThreadThatNeverParks",
                   [] {
                       runner::take_stop_signals("stoptest");
                       static sem_t blocking;
                       ::sem_init(&blocking, 0, 0);
                       std::thread([] {
                           sigset_t all;
                           sigfillset(&all);
                           pthread_sigmask(SIG_BLOCK, &all, nullptr);
                           ::sem_post(&blocking);
                           for (;;) {
                               const timespec ms{.tv_sec = 0, .tv_nsec = 1000000};
                               ::nanosleep(&ms, nullptr);
                           }
                       }).detach();
                       while (::sem_wait(&blocking) != 0) {
                       }
                       StopHere();
                   }}),
    [](const ::testing::TestParamInfo<StopAtCase> &i) { return std::string(i.param.name); });

// The failure line comes once the directory is gone: a script that acts on the line never finds it,
// even before the run is reaped. The directory holds enough files for its removal to take a while.
TEST(RunnerStopRaceTest, TheDirectoryIsGoneWhenTheLineComes) {
    ibv_test::TempDir tmp;
    for (int i = 0; i < 5; ++i) {
        const Child c = RunStopped(
            tmp.path(),
            [] {
                const std::string dir = std::getenv("TMPDIR");
                for (int n = 0; n < 2000; ++n) {
                    std::ofstream(dir + "/" + std::to_string(n)) << n;
                }
                std::printf("files made\n");
                std::fflush(stdout);
                for (;;) {
                    ::pause();
                }
            },
            [](const std::string &out) { return out.find("files made\n") != std::string::npos; });
        ASSERT_TRUE(WIFEXITED(c.status)) << c.out;
        EXPECT_EQ(LastLine(c.out), "stoptest: failed: ended by SIGTERM");
        EXPECT_FALSE(c.dir_at_line) << "try " << i;
    }
}

// A write to a reader that is gone: the writer stays where SIGPIPE found it, so the run ends by the
// stop (141, its directory gone), never by the writer going on to exit as it would next.
TEST(RunnerStopRaceTest, AWriteToAGoneReaderEndsTheRunAsAStop) {
    ibv_test::TempDir tmp;
    for (int i = 0; i < 5; ++i) {
        int out[2];
        int go[2];
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::pipe(go), 0);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::close(go[1]);
            ::setenv("TMPDIR", tmp.path().c_str(), 1);
            runner::RunDir dir("stoptest");
            std::printf("dir %s\n", dir.path().c_str());
            std::fflush(stdout);
            char c = 0;
            (void)::read(go[0], &c, 1);  // the reader is gone
            std::printf("a line nobody reads\n");
            std::fflush(stdout);
            std::_Exit(0);
        }
        ::close(out[1]);
        ::close(go[0]);
        std::string first;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') {
            first += c;
        }
        ::close(out[0]);
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        ::close(go[1]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "try " << i;
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGPIPE) << "try " << i;
        EXPECT_FALSE(fs::exists(first.substr(4))) << first;
    }
}

// Whether a thread of pid is inside a write to its standard output (the kernel's account of the
// system call each thread is in: "1 0x1 ..." is write(1, ...) on this host's ABI).
bool WritingToStandardOutput(pid_t pid) {
    return AThreadOf(pid, [](const fs::path &task) {
        std::string call;
        std::getline(std::ifstream(task / "syscall"), call);
        return call.rfind("1 0x1 ", 0) == 0;
    });
}

// When the reader of a run's standard output reads again, once the stop came to a writer stuck in
// one long write.
enum class Resume {
    Never,       // not before the run ended
    AtOnce,      // as soon as the stop is sent: the writer ends its line
    OnceParked,  // once the stop gave up waiting for the writer and parked it mid-line
};

struct StuckResult {
    int status = -1;
    std::string out;  // standard output, as the reader took it
    std::string err;  // standard error
    std::string dir;  // the run's directory
    double seconds = 0;
};

// A run that prints one line of 256 KiB in one call to a pipe of a page that nobody reads, stopped
// (SIGTERM) once it is inside that write; its reader reads again as resume says.
StuckResult StopAStuckWriter(const std::string &tmpdir, Resume resume) {
    StuckResult r;
    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "pipe";
        return r;
    }
    ::fcntl(out[0], F_SETPIPE_SZ, 4096);
    const std::string err_file = tmpdir + "/../stuck-err";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        ::close(err);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        runner::RunDir dir("stoptest");
        std::printf("dir %s\n", dir.path().c_str());
        std::fflush(stdout);
        const std::string line(256 * 1024, 'x');
        std::printf("%s\n", line.c_str());
        for (;;) {
            ::pause();  // the run goes on until the stop ends it
        }
    }
    ::close(out[1]);
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') {
        r.dir += c;
    }
    r.dir = r.dir.substr(4);
    // A minute is a guard against a child that never gets there.
    const auto ready_by = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!WritingToStandardOutput(pid) && std::chrono::steady_clock::now() < ready_by) {
        ::usleep(1000);
    }
    const auto start = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
    if (resume == Resume::OnceParked) {
        while (WritingToStandardOutput(pid) &&
               std::chrono::steady_clock::now() < start + std::chrono::seconds(60)) {
            ::usleep(1000);
        }
    }
    if (resume != Resume::Never) {
        char buf[65536];
        ssize_t n = 0;
        while ((n = ::read(out[0], buf, sizeof(buf))) > 0) {
            r.out.append(buf, static_cast<std::size_t>(n));
        }
    }
    // The run ends within a few seconds; a minute is a guard against a hang.
    const auto guard = start + std::chrono::seconds(60);
    int st = 0;
    pid_t waited = 0;
    while ((waited = ::waitpid(pid, &st, WNOHANG)) == 0 && std::chrono::steady_clock::now() < guard) {
        ::usleep(10000);
    }
    if (waited != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &st, 0);
        ADD_FAILURE() << "the run did not end within 60 s of the stop";
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (resume == Resume::Never) {
        ::fcntl(out[0], F_SETFL, O_NONBLOCK);
        char buf[65536];
        ssize_t n = 0;
        while ((n = ::read(out[0], buf, sizeof(buf))) > 0) {
            r.out.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(out[0]);
    std::ifstream err(err_file, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return r;
}

constexpr char kStopLine[] = "stoptest: failed: ended by SIGTERM\n";

struct StuckCase {
    const char *name;
    Resume resume;
    // Where the stop's line goes: after the writer's whole line on standard output, or on standard
    // error with nothing of it on standard output.
    bool line_on_output;
};

class RunnerStuckWriterTest : public ::testing::TestWithParam<StuckCase> {};

// A writer stuck in one long write on a reader that stopped reading holds standard output: the stop
// waits for it only a while, then parks it mid-line and says its line on standard error, never
// glued to the half line; a reader that reads on lets the writer end its line, and the stop's line
// follows it on standard output.
TEST_P(RunnerStuckWriterTest, TheLineStartsALineAndTheRunEnds) {
    const StuckCase &c = GetParam();
    ibv_test::TempDir tmp;
    const std::string tmpdir = tmp.path() + "/tmp";
    fs::create_directory(tmpdir);
    const StuckResult r = StopAStuckWriter(tmpdir, c.resume);
    EXPECT_EQ(r.status, 128 + SIGTERM);
    if (c.line_on_output) {
        EXPECT_EQ(r.out, std::string(256 * 1024, 'x') + "\n" + kStopLine);
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_EQ(r.err, kStopLine);
        EXPECT_EQ(r.out.find("stoptest"), std::string::npos)
            << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 80));
    }
    EXPECT_TRUE(fs::is_empty(tmpdir));
    EXPECT_LT(r.seconds, 30);  // a bound against a hang, not a timing
}

INSTANTIATE_TEST_SUITE_P(
    Readers, RunnerStuckWriterTest,
    ::testing::Values(StuckCase{"NeverReadsAgain", Resume::Never, false},
                      StuckCase{"ReadsOnAtOnce", Resume::AtOnce, true},
                      StuckCase{"ReadsAgainOnceTheWriterIsParked", Resume::OnceParked, false}),
    [](const ::testing::TestParamInfo<StuckCase> &i) { return std::string(i.param.name); });

}  // namespace
