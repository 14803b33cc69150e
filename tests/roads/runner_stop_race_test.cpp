// A stop signal that comes while the run prints: the runner library's stop thread holds the output
// streams from the moment it takes the signal, so nothing the run prints comes after the failure
// line, and the failure line never lands inside a line of the run. Each try runs in a child process
// of its own: the stop thread ends the process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <ibv_test/temp_dir.h>

#include "runner/host.h"

namespace {

constexpr int kTries = 20;  // each try is a race the fault loses at random: enough to lose it surely

struct Child {
    int status = -1;
    std::string out;  // what the child printed on standard output
};

// Runs body in a child whose standard output is a pipe, after it made its run directory (as a runner
// does before any other thread starts) and printed its name; what it printed is collected. stop_when
// says, from what came so far, when to send SIGTERM (once); body never returns on its own.
Child RunStopped(const std::string &tmpdir, void (*body)(), bool (*stop_when)(const std::string &out)) {
    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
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
    ssize_t n = 0;
    while ((n = ::read(out[0], buf, sizeof(buf))) > 0) {
        c.out.append(buf, static_cast<std::size_t>(n));
        if (!stopped && stop_when(c.out)) {
            ::kill(pid, SIGTERM);
            stopped = true;
        }
    }
    ::close(out[0]);
    ::waitpid(pid, &c.status, 0);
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

}  // namespace
