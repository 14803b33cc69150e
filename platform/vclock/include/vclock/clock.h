// The machine's one time source: a deterministic discrete-event virtual clock.
//
// Time only moves when every thread that takes part in the simulation is waiting: sleeping on the
// clock or blocked in a wait() whose condition is false. The clock then jumps to the earliest
// wake-up or scheduled action. A thread takes part from its first call into the clock until it
// exits; a thread that waits on something outside the clock (joining a thread, say) wraps that wait
// in an OutsideWait so that time can move meanwhile.
//
// Nothing hangs: when every taking-part thread waits on a condition with no deadline and nothing is
// scheduled, the clock waits a short grace of host time (for a thread outside the clock that may
// still notify), then prints who waits on what to stderr and aborts. A thread inside an OutsideWait
// waits on the host, which the clock cannot see through, so no deadlock is declared meanwhile.
//
// Driver and model code never read host time; they use this clock (through the host kernel's and
// the host firmware's delay and timer services).
#ifndef VCLOCK_CLOCK_H
#define VCLOCK_CLOCK_H

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vclock {

using Nanos = std::uint64_t;

constexpr Nanos kUs = 1000;
constexpr Nanos kMs = 1000 * kUs;
constexpr Nanos kSec = 1000 * kMs;

// Says what a wait waits on, for the deadlock report; called with the clock's lock held.
using Describe = std::function<std::string()>;

// Names the calling thread in deadlock reports (a kernel task's comm, say).
void set_thread_name(std::string name);
// The calling thread's name; empty when none was given.
std::string thread_name();
// Runs fn once, with the clock's lock held, when the calling thread next waits (a sleep, a wait
// whose condition is false, a join that has to wait, an OutsideWait) or exits, before time can move on;
// waiting conditions are evaluated after it. A thread that waits for another to get that far (a kernel
// thread's first run, say) so goes on at the same virtual time, whatever order the host runs them in.
void on_next_wait(std::function<void()> fn);

class Clock {
  public:
    // The process-wide clock (one machine per process).
    static Clock &instance();

    Nanos now() const;
    // The same without taking the clock's lock, for code that may run under it (the kernel log
    // stamping a line printed from a wait's description or a deadlock report).
    Nanos now_unlocked() const;

    // Sleeps the calling thread for d of virtual time; scheduled actions due meanwhile run first.
    void sleep_for(Nanos d);
    void sleep_until(Nanos t);

    // Runs fn once virtual time reaches t (or at once on the next clock step if t is past), on the
    // thread that moves the clock, without the clock's lock held. Time stands still while fn runs,
    // so fn must not sleep or block: a wait that would block there aborts with a message.
    void at(Nanos t, std::function<void()> fn);
    void after(Nanos d, std::function<void()> fn) { at(now() + d, std::move(fn)); }

    // Blocks until pred() holds. pred is evaluated with the clock's lock held; code that changes
    // what it reads calls notify() afterwards (under no other lock ordering constraint).
    // what describes the wait for the deadlock report.
    void wait(const std::function<bool()> &pred, const Describe &what = {});
    // As wait(), but gives up at virtual time deadline; returns pred()'s final value.
    bool wait_until(const std::function<bool()> &pred, Nanos deadline, const Describe &what = {});
    // Re-evaluates every waiting condition; call after changing state a wait() reads.
    void notify();

    // The lock that guards state read by wait() conditions.
    std::mutex &lock();

    // Back to time 0 with no scheduled actions (between tests in one process).
    void reset();

    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;

  private:
    Clock() = default;
};

// A thread that takes part in virtual time from before it starts, so the clock never moves on
// while it has not run yet; the thread that creates it takes part from then on too. join() lets
// time move while it waits. An error that ends the thread's function (an allocation refused, a
// thread it could not start) ends the thread and is thrown again by join(), so it reaches the
// thread that waits for this one; the destructor's join drops it.
class Thread {
  public:
    explicit Thread(std::function<void()> fn);
    // A thread carrying a name for deadlock reports.
    Thread(std::string name, std::function<void()> fn);
    ~Thread();
    void join();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

  private:
    void start(std::function<void()> fn);

    std::thread thread_;
    std::string name_;
    std::exception_ptr error_;     // what ended the function, if it did not return
    bool finished_ = false;        // guarded by the clock's lock
    void *join_waiter_ = nullptr;  // the joiner's wait record, while it waits
};

// While alive, the calling thread counts as waiting (for a host-side wait such as a join).
class OutsideWait {
  public:
    OutsideWait();
    ~OutsideWait();
    OutsideWait(const OutsideWait &) = delete;
    OutsideWait &operator=(const OutsideWait &) = delete;
};

}  // namespace vclock

#endif
