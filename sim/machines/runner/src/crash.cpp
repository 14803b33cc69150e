// What a crash (a fault in the run's code, or an abort) hands the stop: the crashing thread stops where
// it is and the stop thread ends the run with the crash's line, naming the loaded file the fault came
// in, then ends the process as the crash would have.
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <iterator>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__has_feature)
#include <sanitizer/common_interface_defs.h>
#endif

#include "host_io/load_ranges.h"
#include "stop_parts.h"

namespace runner::detail {

std::atomic<int> crash_signal{0};
const char *crash_file = nullptr;

namespace {

// The handlers the crash signals had before the runner's (a sanitizer's: its report comes first).
struct sigaction crash_before[std::size(kCrashSignals)];
// Whether the crash ends by the sanitizer's own exit, which waits for the stop (crash_stopped) in the
// crashing thread, rather than by the signal's default action.
std::atomic<bool> crash_reported{false};
sem_t crash_stopped;
// A crash signal handed to a sanitizer's handler, for its death callback.
std::atomic<int> crash_pending_signal{0};
std::uintptr_t crash_pending_pc = 0;

// Whether a sanitizer runs in the process: it handles some crash signals itself, reports, and exits.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RUNNER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RUNNER_SANITIZED 1
#endif
#endif
#ifndef RUNNER_SANITIZED
#define RUNNER_SANITIZED 0
#endif

// What crash_signal holds for a sanitizer's report that came with no signal (a failed check of its
// own, a bad access it found by its instrumentation): the stop thread is woken for it with kReportWake.
constexpr int kReportWithoutSignal = -1;
constexpr int kReportWake = SIGABRT;
#if defined(__SANITIZE_THREAD__)
constexpr char kSanitizer[] = "ThreadSanitizer";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr char kSanitizer[] = "ThreadSanitizer";
#else
constexpr char kSanitizer[] = "AddressSanitizer";
#endif
#else
constexpr char kSanitizer[] = "AddressSanitizer";
#endif

// The crashing thread's part: the stop thread ends the run, this thread waits where it is, counted
// parked. Only the first crash is told to the stop; a later one, or one while a stop is under way,
// parks.
RUNNER_PARK_UNINSTRUMENTED void hand_crash_to_the_stop(int sig, std::uintptr_t pc, bool reported) {
    int none = 0;
    if (stopping.load() || !crash_signal.compare_exchange_strong(none, sig)) {
        park_here();
    }
    crash_file = host_io::loaded_name_at(pc);
    crash_reported.store(reported);
    const std::size_t slot = parked_count.fetch_add(1);
    if (slot < kMaxThreads) {
        parked[slot].store(static_cast<pid_t>(::syscall(SYS_gettid)));
    }
    pthread_kill(stop_thread, sig == kReportWithoutSignal ? kReportWake : sig);
    if (reported) {
        while (::sem_wait(&crash_stopped) != 0) {
        }
        return;
    }
    for (;;) {
        ::pause();
    }
}

// The instruction a crash came at, from the context the kernel gave the handler.
std::uintptr_t crash_address(const void *context) {
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

// Which signal of kCrashSignals sig is.
std::size_t crash_index(int sig) {
    std::size_t i = 0;
    while (i + 1 < std::size(kCrashSignals) && kCrashSignals[i].number != sig) {
        ++i;
    }
    return i;
}

// Whether the signal is the run's own crash: the kernel raised it for a fault (a code above zero), or
// the process sent it itself (abort(), raise(): SI_TKILL, the one code whose sender's pid the kernel
// fills in and another process cannot send). Every other code, SI_USER, SI_QUEUE and the codes at or
// below zero that another process may queue with any pid it likes, is a signal sent: the instruction it
// came at did nothing wrong. A signal with no details is taken as the run's own.
bool own_crash(const siginfo_t *info) {
    return info == nullptr || info->si_code > 0 || (info->si_code == SI_TKILL && info->si_pid == ::getpid());
}

// A crash signal in any thread of the run. A sanitizer's handler that was there first reports first;
// it then ends the process through its death callback (on_sanitizer_death()), which waits for the
// stop. A crash in the stop's own threads is beyond help: the signal's default action. One sent ends
// the run as a stop signal does: the stop thread takes it, and this thread goes on until the stop parks
// it, so a lock it holds (a stream's, mid-line) is let go as for any stop.
RUNNER_PARK_UNINSTRUMENTED void on_crash(int sig, siginfo_t *info, void *context) {
    if (is_stop_thread(static_cast<pid_t>(::syscall(SYS_gettid)))) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    if (!own_crash(info)) {
        if (!stopping.load()) {
            pthread_kill(stop_thread, sig);
        }
        // An abort whose signal came without its details (the user's queued signals used up) is
        // read as sent, and abort() would raise it again with its default action once this returns.
        if (sig == SIGABRT && info != nullptr && info->si_code == SI_USER && info->si_pid == 0) {
            park_here();
        }
        return;
    }
    const struct sigaction &before = crash_before[crash_index(sig)];
    const bool sanitizer_first = (before.sa_flags & SA_SIGINFO) != 0
                                     ? before.sa_sigaction != nullptr
                                     : before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN;
    if (!sanitizer_first) {
        hand_crash_to_the_stop(sig, crash_address(context), false);
        return;
    }
    crash_pending_pc = crash_address(context);
    crash_pending_signal.store(sig);
    if ((before.sa_flags & SA_SIGINFO) != 0) {
        before.sa_sigaction(sig, info, context);
    } else {
        before.sa_handler(sig);
    }
    // A handler that came back ended nothing.
    hand_crash_to_the_stop(sig, crash_address(context), false);
}

#if RUNNER_SANITIZED
// A sanitizer's last act before its exit, after its report (of a crash signal, or of what it found
// itself): the stop's. A report in the stop's own threads has no stop to wait for.
void on_sanitizer_death() {
    if (is_stop_thread(static_cast<pid_t>(::syscall(SYS_gettid)))) {
        return;
    }
    if (const int sig = crash_pending_signal.load(); sig != 0) {
        hand_crash_to_the_stop(sig, crash_pending_pc, true);
    } else {
        hand_crash_to_the_stop(kReportWithoutSignal, 0, true);
    }
}
#endif

}  // namespace

const char *crash_name(int sig) {
    const int crash = crash_signal.load();
    if (crash == kReportWithoutSignal && sig == kReportWake) {
        return kSanitizer;
    }
    for (const auto &known : kCrashSignals) {
        if (known.number == sig && crash == sig) {
            return known.name;
        }
    }
    return nullptr;
}

// The end of a run that crashed: the sanitizer's exit, which its crashing thread waits to take, or the
// signal's default action (128 + its number, a core where the host makes one).
void end_as_crashed(int sig) {
    if (crash_reported.load()) {
        ::sem_post(&crash_stopped);
        for (;;) {
            ::pause();
        }
    }
    end_by_default_action(sig);
}

void end_by_default_action(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::syscall(SYS_tgkill, ::getpid(), ::syscall(SYS_gettid), sig);
}

// A crash ends the run as a stop does (on_crash()), on an alternate stack in this thread, so that one
// from its stack running out still has a stack to run on. Other threads crash on their own stack; one
// whose stack ran out ends by the signal's default action.
void take_crash_signals() {
    ::sem_init(&crash_stopped, 0, 0);
    stack_t now{};
    if (::sigaltstack(nullptr, &now) == 0 && (now.ss_flags & SS_DISABLE) != 0) {
        static char alternate[64 * 1024];
        const stack_t alt{.ss_sp = alternate, .ss_flags = 0, .ss_size = sizeof(alternate)};
        ::sigaltstack(&alt, nullptr);
    }
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
        struct sigaction crash {};
        crash.sa_sigaction = on_crash;
        crash.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&crash.sa_mask);
        sigaction(kCrashSignals[i].number, &crash, &crash_before[i]);
    }
#if RUNNER_SANITIZED
    __sanitizer_set_death_callback(on_sanitizer_death);
#endif
}

}  // namespace runner::detail
