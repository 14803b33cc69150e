#include "vclock/clock.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <list>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

namespace vclock {

namespace {

constexpr Nanos kNever = std::numeric_limits<Nanos>::max();
// Host time a stall must last before it counts as a deadlock: long enough for a thread outside
// the clock to deliver a notify, short enough that a test fails well within a second.
constexpr auto kDeadlockGrace = std::chrono::milliseconds(400);

struct Waiter {
    Waiter(const std::function<bool()> *p, Nanos d, const Describe *w = nullptr)
        : pred(p), deadline(d), what(w) {}

    const std::function<bool()> *pred;  // null for a plain sleep or a join
    Nanos deadline;
    const Describe *what;
    std::string who;
    bool done = false;       // released: deadline reached or pred held
    bool satisfied = false;  // pred returned true (it is not evaluated again)
    // Its own: a release wakes this thread alone, not every waiting one (hundreds of halted
    // processors would all wake at each step of the clock).
    std::condition_variable cv;
    std::list<Waiter *>::iterator listed;               // in State::waiters while it waits
    std::multimap<Nanos, Waiter *>::iterator timed_at;  // in State::timed while due at a deadline
    bool timed = false;
};

struct State {
    std::mutex mutex;
    Nanos now = 0;
    std::atomic<Nanos> now_seen{0};  // now, for readers that may already hold the lock
    int runnable = 0;                // participating threads that are not waiting
    int outside = 0;                 // threads in an OutsideWait
    std::list<Waiter *> waiters;
    std::multimap<Nanos, Waiter *> timed;  // the unreleased waiters with a deadline, earliest first
    std::multimap<Nanos, std::function<void()>> actions;
    bool advancing = false;
    int next_thread = 0;
    // Deadlock watch: wakeups counts every thread that became runnable, and every stall; a stall is
    // a deadlock when the count has not moved once its grace is over.
    std::uint64_t wakeups = 0;
    bool stalled = false;
    std::uint64_t stalled_at = 0;
    pid_t watchdog_pid = 0;  // a forked child (a death test) needs a watchdog of its own
    std::condition_variable watchdog_cv;
};

State &state() {
    static State *s = new State;  // never destroyed: threads may exit after static destruction
    return *s;
}

using Lock = std::unique_lock<std::mutex>;

// Every thread that touches the clock counts as runnable until it waits or exits.
struct Participation {
    bool registered = false;
    int number = 0;
    std::string name;
    std::function<void()> on_wait;  // on_next_wait's, run once
    ~Participation();
};
thread_local Participation tl_part;
thread_local bool tl_in_action = false;

void register_locked(State &s) {
    if (!tl_part.registered) {
        tl_part.registered = true;
        tl_part.number = ++s.next_thread;
        ++s.runnable;
        ++s.wakeups;
    }
}

std::string who_locked() {
    return tl_part.name.empty() ? "thread " + std::to_string(tl_part.number) : tl_part.name;
}

void wake_locked(State &s, Waiter &w) {
    w.done = true;
    if (w.timed) {
        s.timed.erase(w.timed_at);
        w.timed = false;
    }
    ++s.runnable;
    ++s.wakeups;
    w.cv.notify_one();  // under the lock: the waiter cannot leave (and free w) before this returns
}

void enqueue_locked(State &s, Waiter &w) {
    w.listed = s.waiters.insert(s.waiters.end(), &w);
    if (w.deadline != kNever) {
        w.timed_at = s.timed.emplace(w.deadline, &w);
        w.timed = true;
    }
}

// Blocks until w is released, then forgets it.
void wait_released_locked(State &s, Lock &lk, Waiter &w) {
    w.cv.wait(lk, [&w] { return w.done; });
    s.waiters.erase(w.listed);
}

// Re-evaluates waiting conditions; the caller holds the lock.
void evaluate_locked(State &s) {
    for (Waiter *w : s.waiters) {
        if (!w->done && w->pred != nullptr && (*w->pred)()) {
            w->satisfied = true;
            wake_locked(s, *w);
        }
    }
}

// The calling thread is about to wait or to leave: whoever waits for it to get this far goes on
// before time can move.
void reached_wait_locked(State &s) {
    if (tl_part.on_wait) {
        std::function<void()> fn = std::move(tl_part.on_wait);
        tl_part.on_wait = nullptr;
        fn();
        evaluate_locked(s);
    }
}

// Every taking-part thread waits on a condition that only another of them could make true.
bool deadlocked_locked(const State &s) {
    if (s.runnable > 0 || s.outside > 0 || !s.actions.empty()) {
        return false;
    }
    bool on_condition = false;
    for (const Waiter *w : s.waiters) {
        if (w->done || w->deadline != kNever) {
            return false;
        }
        on_condition = on_condition || w->pred != nullptr;
    }
    return on_condition;
}

[[noreturn]] void report_deadlock_locked(const State &s) {
    std::fflush(stdout);  // a run's own lines before the report stay in a piped output
    std::fprintf(stderr,
                 "vclock: deadlock at virtual time %llu ns: every thread waits and nothing is scheduled\n",
                 static_cast<unsigned long long>(s.now));
    std::vector<std::string> lines;  // sorted, so a report reads the same on every run
    for (const Waiter *w : s.waiters) {
        std::string what = w->what != nullptr && *w->what ? (*w->what)() : "a condition";
        lines.push_back("vclock:   " + w->who + " waits on " + what + "\n");
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string &l : lines) {
        std::fputs(l.c_str(), stderr);
    }
    std::fflush(stderr);
    std::abort();
}

void watchdog() {
    State &s = state();
    Lock lk(s.mutex);
    for (;;) {
        s.watchdog_cv.wait(lk, [&s] { return s.stalled; });
        std::uint64_t seen = s.stalled_at;
        s.watchdog_cv.wait_for(lk, kDeadlockGrace, [&s, seen] { return s.stalled_at != seen; });
        if (s.stalled_at != seen) {
            continue;  // a newer stall: it gets a grace of its own
        }
        if (s.wakeups == seen && deadlocked_locked(s)) {
            report_deadlock_locked(s);
        }
        s.stalled = false;  // the stall ended; the next one arms the watch again
    }
}

// Starts the grace period of a stall that looks like a deadlock.
void watch_stall_locked(State &s) {
    if (!deadlocked_locked(s)) {
        return;
    }
    s.stalled = true;
    s.stalled_at = ++s.wakeups;  // a fresh number, so the watchdog tells this stall from earlier ones
    if (s.watchdog_pid != getpid()) {
        try {
            std::thread(watchdog).detach();
            s.watchdog_pid = getpid();
        } catch (const std::system_error &) {
            // A host that starts no more threads: the next stall tries again. Thrown from here, the
            // error would leave time unable to move for every thread.
        }
    }
    s.watchdog_cv.notify_all();
}

// Moves time forward while no participating thread can run.
void advance_locked(State &s, Lock &lk) {
    if (s.advancing) {
        return;
    }
    s.advancing = true;
    while (s.runnable <= 0) {
        Nanos next = s.timed.empty() ? kNever : s.timed.begin()->first;
        if (!s.actions.empty() && s.actions.begin()->first < next) {
            next = s.actions.begin()->first;
        }
        if (next == kNever) {
            watch_stall_locked(s);
            break;  // every thread waits on a condition only: nothing can move time
        }
        if (next > s.now) {
            s.now = next;
            s.now_seen.store(next, std::memory_order_relaxed);
        }
        while (!s.actions.empty() && s.actions.begin()->first <= s.now) {
            auto fn = std::move(s.actions.begin()->second);
            s.actions.erase(s.actions.begin());
            lk.unlock();
            tl_in_action = true;
            fn();
            tl_in_action = false;
            lk.lock();
            evaluate_locked(s);
        }
        while (!s.timed.empty() && s.timed.begin()->first <= s.now) {
            wake_locked(s, *s.timed.begin()->second);
        }
    }
    s.advancing = false;
}

void block_locked(State &s, Lock &lk, Waiter &w) {
    if (tl_in_action) {
        std::fflush(stdout);
        std::string what = w.what != nullptr && *w.what ? (*w.what)()
                           : w.pred != nullptr          ? "a condition"
                                                        : "a sleep";
        std::fprintf(
            stderr,
            "vclock: an action scheduled with Clock::at tried to block on %s; actions run while time "
            "stands still and must not sleep or wait\n",
            what.c_str());
        std::fflush(stderr);
        std::abort();
    }
    register_locked(s);
    reached_wait_locked(s);
    w.who = who_locked();
    enqueue_locked(s, w);
    --s.runnable;
    advance_locked(s, lk);
    wait_released_locked(s, lk, w);
}

void leave_locked(State &s, Lock &lk) {
    --s.runnable;
    advance_locked(s, lk);
}

Participation::~Participation() {
    if (registered) {
        State &s = state();
        Lock lk(s.mutex);
        registered = false;
        reached_wait_locked(s);
        leave_locked(s, lk);
    }
}

}  // namespace

void set_thread_name(std::string name) {
    tl_part.name = std::move(name);
}

std::string thread_name() {
    return tl_part.name;
}

void on_next_wait(std::function<void()> fn) {
    std::lock_guard<std::mutex> g(state().mutex);
    tl_part.on_wait = std::move(fn);
}

Clock &Clock::instance() {
    static Clock clock;
    return clock;
}

std::mutex &Clock::lock() {
    return state().mutex;
}

Nanos Clock::now() const {
    State &s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    return s.now;
}

Nanos Clock::now_unlocked() const {
    return state().now_seen.load(std::memory_order_relaxed);
}

void Clock::sleep_until(Nanos t) {
    State &s = state();
    Lock lk(s.mutex);
    Waiter w{nullptr, t};
    block_locked(s, lk, w);
}

void Clock::sleep_for(Nanos d) {
    State &s = state();
    Lock lk(s.mutex);
    Nanos t = d >= kNever - s.now ? kNever - 1 : s.now + d;
    Waiter w{nullptr, t};
    block_locked(s, lk, w);
}

void Clock::at(Nanos t, std::function<void()> fn) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    s.actions.emplace(t, std::move(fn));
}

void Clock::wait(const std::function<bool()> &pred, const Describe &what) {
    wait_until(pred, kNever, what);
}

bool Clock::wait_until(const std::function<bool()> &pred, Nanos deadline, const Describe &what) {
    State &s = state();
    Lock lk(s.mutex);
    if (pred()) {
        return true;
    }
    Waiter w{&pred, deadline, &what};
    block_locked(s, lk, w);
    return w.satisfied || pred();
}

void Clock::notify() {
    State &s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    evaluate_locked(s);
}

void Clock::reset() {
    State &s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    s.now = 0;
    s.now_seen.store(0, std::memory_order_relaxed);
    s.actions.clear();
}

OutsideWait::OutsideWait() {
    State &s = state();
    Lock lk(s.mutex);
    register_locked(s);
    reached_wait_locked(s);
    ++s.outside;
    leave_locked(s, lk);
}

OutsideWait::~OutsideWait() {
    State &s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    --s.outside;
    ++s.runnable;
    ++s.wakeups;
}

Thread::Thread(std::function<void()> fn) : Thread(std::string(), std::move(fn)) {}

Thread::Thread(std::string name, std::function<void()> fn) : name_(std::move(name)) {
    State &s = state();
    {
        std::lock_guard<std::mutex> g(s.mutex);
        // The spawning thread takes part too: until it waits, time cannot run ahead of the threads
        // it has yet to start.
        register_locked(s);
        ++s.runnable;  // counted from now; the new thread takes the count over
        ++s.wakeups;
    }
    try {
        start(std::move(fn));
    } catch (...) {
        // It never started: the count it took is given back, so time can move without it.
        std::lock_guard<std::mutex> g(s.mutex);
        --s.runnable;
        throw;
    }
}

void Thread::start(std::function<void()> fn) {
    thread_ = std::thread([this, fn = std::move(fn)] {
        {
            std::lock_guard<std::mutex> g(state().mutex);
            tl_part.registered = true;
            tl_part.number = ++state().next_thread;
        }
        tl_part.name = name_;
        try {
            fn();
        } catch (...) {
            error_ = std::current_exception();  // read by the joiner, after the thread's end
        }
        // The joiner may run again from here on; this thread's own count ends with the thread.
        State &st = state();
        std::lock_guard<std::mutex> g(st.mutex);
        finished_ = true;
        if (join_waiter_ != nullptr) {
            wake_locked(st, *static_cast<Waiter *>(join_waiter_));
        }
    });
}

Thread::~Thread() {
    if (thread_.joinable()) {
        try {
            join();
        } catch (...) {
            // The thread's error: whoever destroys it without a join has an end of its own to make.
        }
    }
}

void Thread::join() {
    if (!thread_.joinable()) {
        return;  // joined already, its error (if any) thrown then
    }
    // A join waits on another taking-part thread, which the deadlock check sees through: it is a
    // waiter without a deadline, not an OutsideWait.
    State &s = state();
    Describe what = [this] { return "the end of " + (name_.empty() ? std::string("a thread") : name_); };
    Lock lk(s.mutex);
    register_locked(s);
    Waiter w{nullptr, kNever, &what};
    if (!finished_) {
        reached_wait_locked(s);
        w.who = who_locked();
        join_waiter_ = &w;
        enqueue_locked(s, w);
        leave_locked(s, lk);
        wait_released_locked(s, lk, w);
        join_waiter_ = nullptr;
    }
    lk.unlock();
    thread_.join();
    if (error_) {
        std::rethrow_exception(std::exchange(error_, nullptr));
    }
}

}  // namespace vclock
