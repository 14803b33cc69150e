// SMM processors: each job and each SMI runs on a thread of its own that names its processor.
//
// SmmStartupThisAp returns at once in virtual time: the start waits only until the job reached its
// first step (a delay or a halt) or its end, so the jobs of one SMI run side by side on the clock.
// A start on a busy processor waits for its job; a halted one (HLT) refuses. A power-off or reset
// stops every processor at its next step: its thread unwinds to its start; the raiser's thread
// is never one of them.
#include "Core/Smm/processors.h"
#include "Core/Smm/smm_core.h"
#include "Library/DebugLib/debug_log.h"

#include <Library/BaseLib.h>

#include <deque>
#include <exception>
#include <memory>
#include <string>

#include "vclock/clock.h"

namespace uefi_host {

namespace {

// Thrown at a stopped processor's next step, caught where its thread starts.
struct ProcessorStopped {};

thread_local bool tOnProcessor = false;

struct Cpu {
    bool busy = false;     // guarded by the clock's lock
    bool halted = false;   // guarded by the clock's lock
    bool started = false;  // guarded by the clock's lock: the job reached its first step
    std::unique_ptr<vclock::Thread> thread;
};

struct Processors {
    std::deque<Cpu> cpus;  // a deque: references stay valid while it grows
    bool stopped = false;  // guarded by the clock's lock
    std::mutex queue_lock;
    int smm_depth = 0;  // guarded by queue_lock
    std::deque<std::pair<std::function<void()>, std::function<void()>>> queued;
};

Processors &State() {
    static Processors state;
    return state;
}

vclock::Clock &Clk() {
    return vclock::Clock::instance();
}

Cpu &CpuAt(UINTN index) {
    auto &cpus = State().cpus;
    std::lock_guard<std::mutex> hold(Clk().lock());
    while (cpus.size() <= index) {
        cpus.emplace_back();
    }
    return cpus[index];
}

bool Stopped() {
    std::lock_guard<std::mutex> hold(Clk().lock());
    return State().stopped;
}

// Runs fn as processor cpu's work on a new thread; the processor is busy until it ends.
void Launch(Cpu &cpu, UINTN index, std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> hold(Clk().lock());
        cpu.busy = true;
        cpu.started = false;
    }
    cpu.thread = std::make_unique<vclock::Thread>("smm-cpu" + std::to_string(index), [&cpu, index, fn] {
        tOnProcessor = true;
        SetCurrentProcessor(index);
        std::exception_ptr error;
        try {
            fn();
        } catch (const ProcessorStopped &) {
            // The machine went off under this processor.
        } catch (...) {
            // An error the host could not go on from (an allocation refused, a thread that could not
            // start): every processor stops at its next step, as at a power-off, and the error goes
            // to the thread that joins this one (vclock::Thread), up to the run's own.
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> hold(Clk().lock());
            cpu.busy = false;
            cpu.started = true;
            if (error) {
                State().stopped = true;
            }
        }
        Clk().notify();
        if (error) {
            std::rethrow_exception(error);
        }
    });
}

// Waits until no processor works (halted ones aside) and collects the finished threads.
void WaitIdle() {
    auto &cpus = State().cpus;
    Clk().wait(
        [&cpus] {
            for (const Cpu &c : cpus) {
                if (c.busy && !c.halted) {
                    return false;
                }
            }
            return true;
        },
        [] { return std::string("SMM processors to finish their jobs"); });
    for (Cpu &c : cpus) {
        bool done;
        {
            std::lock_guard<std::mutex> hold(Clk().lock());
            done = !c.busy;
        }
        if (done && c.thread != nullptr) {
            c.thread->join();
            c.thread.reset();
        }
    }
}

void Execute(const std::function<void()> &dispatch, const std::function<void()> &after) {
    if (Stopped()) {
        return;  // the machine is off: no SMI reaches a processor
    }
    UINTN index = CurrentSmm().smst.CurrentlyExecutingCpu;
    CpuAt(CurrentSmm().smst.NumberOfCpus);  // every processor's record exists before any thread runs
    Cpu &cpu = CpuAt(index);
    Launch(cpu, index, dispatch);
    try {
        cpu.thread->join();
    } catch (...) {
        // The SMI ended in an error: the processors it started, stopped by it, end before it goes on,
        // as they reach the board it is about to leave.
        cpu.thread.reset();
        try {
            WaitIdle();
        } catch (...) {
            // A second error of the same SMI: the first one is the one to name.
        }
        throw;
    }
    cpu.thread.reset();
    WaitIdle();
    // What the processors printed during this SMI comes before whatever is printed next.
    CurrentDebugLog().flush();
    if (after && !Stopped()) {
        after();
    }
}

void Drain() {
    auto &s = State();
    for (;;) {
        std::pair<std::function<void()>, std::function<void()>> next;
        {
            std::lock_guard<std::mutex> hold(s.queue_lock);
            if (s.queued.empty()) {
                --s.smm_depth;
                return;
            }
            next = std::move(s.queued.front());
            s.queued.pop_front();
        }
        Execute(next.first, next.second);
    }
}

}  // namespace

bool OnSmmProcessor() {
    return tOnProcessor;
}

void ProcessorStep() {
    if (!tOnProcessor) {
        return;
    }
    Cpu &cpu = CpuAt(CurrentProcessor());
    bool stop;
    bool first;
    {
        std::lock_guard<std::mutex> hold(Clk().lock());
        first = !cpu.started;
        cpu.started = true;
        stop = State().stopped;
    }
    if (first) {
        Clk().notify();  // only the starter waits on it; a notify per delay would re-check every waiter
    }
    if (stop) {
        throw ProcessorStopped{};
    }
}

EFI_STATUS StartupThisAp(EFI_AP_PROCEDURE procedure, UINTN index, VOID *arg) {
    ProcessorStep();
    Cpu &cpu = CpuAt(index);
    auto &s = State();
    Clk().wait([&cpu, &s] { return !cpu.busy || cpu.halted || s.stopped; },
               [index] { return "SMM processor " + std::to_string(index) + " to finish its job"; });
    {
        std::lock_guard<std::mutex> hold(Clk().lock());
        if (cpu.halted || s.stopped) {
            return EFI_NOT_READY;
        }
    }
    if (cpu.thread != nullptr) {
        cpu.thread->join();
        cpu.thread.reset();
    }
    Launch(cpu, index, [procedure, arg] { procedure(arg); });
    Clk().wait([&cpu] { return cpu.started; },
               [index] { return "SMM processor " + std::to_string(index) + " to start its job"; });
    return EFI_SUCCESS;
}

void RunSmi(std::function<void()> dispatch, std::function<void()> after) {
    auto &s = State();
    {
        std::lock_guard<std::mutex> hold(s.queue_lock);
        if (s.smm_depth > 0 || tOnProcessor) {
            s.queued.emplace_back(std::move(dispatch), std::move(after));
            return;
        }
        ++s.smm_depth;
    }
    Execute(dispatch, after);
    Drain();
}

void ResetProcessors() {
    auto &s = State();
    {
        std::lock_guard<std::mutex> hold(Clk().lock());
        s.stopped = true;
    }
    Clk().notify();
    for (Cpu &c : s.cpus) {
        if (c.thread != nullptr) {
            try {
                c.thread->join();
            } catch (...) {
                // A processor's error reached the run with the first SMI that met one; a second
                // one of that SMI has nowhere to go.
            }
        }
    }
    std::lock_guard<std::mutex> hold(Clk().lock());
    s.cpus.clear();
    s.stopped = false;
    std::lock_guard<std::mutex> queue(s.queue_lock);
    s.queued.clear();
    s.smm_depth = 0;
}

void SmmCore::stop_processors() {
    {
        std::lock_guard<std::mutex> hold(Clk().lock());
        State().stopped = true;
    }
    Clk().notify();
}

bool SmmCore::processors_stopped() const {
    return Stopped();
}

void SmmCore::wait_processors_idle() {
    WaitIdle();
}

std::vector<std::uint32_t> SmmCore::halted_processors() const {
    std::vector<std::uint32_t> out;
    std::lock_guard<std::mutex> hold(Clk().lock());
    for (std::size_t i = 0; i < State().cpus.size(); ++i) {
        if (State().cpus[i].halted) {
            out.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return out;
}

}  // namespace uefi_host

VOID EFIAPI CpuSleep(VOID) {
    using namespace uefi_host;
    if (!tOnProcessor) {
        CurrentDebugLog().add_assertion("CpuSleep outside an SMM processor");
        return;
    }
    UINTN index = CurrentProcessor();
    Cpu &cpu = CpuAt(index);
    {
        std::lock_guard<std::mutex> hold(Clk().lock());
        cpu.halted = true;
        cpu.started = true;
    }
    Clk().notify();
    Clk().wait([] { return State().stopped; },
               [index] { return "halted SMM processor " + std::to_string(index); });
    throw ProcessorStopped{};
}
