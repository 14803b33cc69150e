// What the stop's parts share: the stop itself (host.cpp: the signals, the removal and the verdict),
// the crash hand-off (crash.cpp) and the park (park.cpp). Everything here runs in a signal handler or
// in the stop thread while the run's threads may hold any lock: nothing allocates or takes a lock.
#ifndef RUNNER_STOP_PARTS_H
#define RUNNER_STOP_PARTS_H

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>

namespace runner::detail {

struct SignalName {
    int number;
    const char *name;
};

// The signals of a crash (a fault in the run's code, a module's or an image's included, a breakpoint
// or a refused system call, or an abort), with their names: the stop ends the run for them as for a
// stop signal, then takes their default action.
inline constexpr SignalName kCrashSignals[] = {
    {.number = SIGSEGV, .name = "SIGSEGV"}, {.number = SIGBUS, .name = "SIGBUS"},
    {.number = SIGILL, .name = "SIGILL"},   {.number = SIGFPE, .name = "SIGFPE"},
    {.number = SIGABRT, .name = "SIGABRT"}, {.number = SIGTRAP, .name = "SIGTRAP"},
    {.number = SIGSYS, .name = "SIGSYS"}};

// The thread that takes the stop signals, once started.
extern pthread_t stop_thread;
// Whether the stop began; from then on no run directory is made.
extern std::atomic<bool> stopping;

// The signal that parks the run's threads once the stop has the streams: nothing the run does after
// that (a file made, a directory made again with its parents) can outlive the stop's removal. A
// standard signal, not a queued real-time one: the kernel never refuses it, whatever the user's limit
// of pending signals, and its default action (nothing) is what a stray one from outside gets.
constexpr int kParkSignal = SIGURG;

// Not instrumented by a sanitizer: a thread that a sanitizer has not finished starting (its parent
// parked before it could) would have the sanitizer report on a lock a parked thread may hold.
#define RUNNER_PARK_UNINSTRUMENTED __attribute__((no_sanitize("address", "thread")))

// The threads parked so far, by id; a thread that parks adds itself.
constexpr std::size_t kMaxThreads = 4096;
extern std::atomic<pid_t> parked[kMaxThreads];
extern std::atomic<std::size_t> parked_count;

// The stop's own threads (the stop thread and the two stream holders), by id: they block the park
// signal from their start, so no park signal, the stop's own or one from outside, ever parks them, and
// the park leaves them out.
extern std::atomic<pid_t> stop_threads[3];
extern sem_t stop_threads_known;

// Called first in each of the stop's own threads.
void note_stop_thread();
bool is_stop_thread(pid_t tid);

// Counts the calling thread parked and keeps it there for good.
[[noreturn]] RUNNER_PARK_UNINSTRUMENTED void park_here();
// The park signal's handler.
RUNNER_PARK_UNINSTRUMENTED void park(int);

// What the park came to.
enum class Parked {
    kAll,       // every other thread of the run parked, or halted where it cannot park
    kNotAll,    // a thread was still running at the deadline
    kUnlisted,  // the threads could not be listed: any of them may still run
};

// Parks every other thread of the run and waits until each is parked, or halted where it cannot park
// (halted_unparked()). A thread not parked yet is signalled again on every pass, so one started
// meanwhile is found on the next. A thread inside a long system call parks when it returns; one that
// blocks the signal never does: once only such threads are left, seen halted on every pass for
// kBlockedWait, or once it waited wait (running time), the stop goes on without them. A listing that fails on
// every pass for kBlockedWait (no /proc) leaves the stop blind: the process is sent the park signal on each
// of those passes, which parks one thread that takes it each time, and the stop goes on, unsure.
Parked park_the_run(std::chrono::nanoseconds wait);

// The time the process has run since this was made, for the stop's waits: a gap between two looks
// longer than any pass of the stop takes (the process stopped by SIGSTOP and continued later, the
// host suspended) counts as kLongestPass, so a wait never runs out while nothing of the run could move.
class RunningTime {
  public:
    RunningTime() : last_(std::chrono::steady_clock::now()) {}

    std::chrono::nanoseconds now() {
        const auto at = std::chrono::steady_clock::now();
        ran_ += std::min<std::chrono::nanoseconds>(at - last_, kLongestPass);
        last_ = at;
        return ran_;
    }

  private:
    static constexpr std::chrono::nanoseconds kLongestPass = std::chrono::milliseconds(50);
    std::chrono::steady_clock::time_point last_;
    std::chrono::nanoseconds ran_{0};
};

// The crash the stop ends the run for, once one came: its signal, and the loaded file (a module, an
// image) that its instruction lies in, if any.
extern std::atomic<int> crash_signal;
extern const char *crash_file;

// The crash's name for the stop's line when the signal the stop thread took, sig, is the one a crash
// handed it: its signal's name, or the sanitizer's for a report that came with no signal. Null for a
// stop signal, a crash signal sent from outside among them.
const char *crash_name(int sig);
// The end of a run that crashed: the sanitizer's exit, which its crashing thread waits to take, or the
// signal's default action (128 + its number, a core where the host makes one).
void end_as_crashed(int sig);
// The signal's default action, taken in the calling thread (128 + its number, a core where the host
// makes one).
void end_by_default_action(int sig);
// A crash ends the run as a stop does (on_crash()), on an alternate stack in this thread, so that one
// from its stack running out still has a stack to run on. Other threads crash on their own stack; one
// whose stack ran out ends by the signal's default action.
void take_crash_signals();

}  // namespace runner::detail

#endif
