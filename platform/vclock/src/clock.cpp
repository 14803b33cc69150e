#include "vclock/clock.h"

#include <limits>
#include <list>
#include <map>

namespace vclock {

namespace {

constexpr Nanos kNever = std::numeric_limits<Nanos>::max();

struct Waiter {
    const std::function<bool()> *pred;  // null for a plain sleep
    Nanos deadline;
    bool done = false;       // released: deadline reached or pred held
    bool satisfied = false;  // pred returned true (it is not evaluated again)
};

struct State {
    std::mutex mutex;
    std::condition_variable cv;
    Nanos now = 0;
    int runnable = 0;  // participating threads that are not waiting
    std::list<Waiter *> waiters;
    std::multimap<Nanos, std::function<void()>> actions;
    bool advancing = false;
};

State &state()
{
    static State *s = new State;  // never destroyed: threads may exit after static destruction
    return *s;
}

using Lock = std::unique_lock<std::mutex>;

// Every thread that touches the clock counts as runnable until it waits or exits.
struct Participation {
    bool registered = false;
    ~Participation();
};
thread_local Participation tl_part;

void register_locked(State &s)
{
    if (!tl_part.registered) {
        tl_part.registered = true;
        ++s.runnable;
    }
}

// Re-evaluates waiting conditions; the caller holds the lock.
void evaluate_locked(State &s)
{
    bool any = false;
    for (Waiter *w : s.waiters) {
        if (!w->done && w->pred != nullptr && (*w->pred)()) {
            w->done = true;
            w->satisfied = true;
            ++s.runnable;
            any = true;
        }
    }
    if (any) {
        s.cv.notify_all();
    }
}

// Moves time forward while no participating thread can run.
void advance_locked(State &s, Lock &lk)
{
    if (s.advancing) {
        return;
    }
    s.advancing = true;
    while (s.runnable <= 0) {
        Nanos next = kNever;
        for (Waiter *w : s.waiters) {
            if (!w->done && w->deadline < next) {
                next = w->deadline;
            }
        }
        if (!s.actions.empty() && s.actions.begin()->first < next) {
            next = s.actions.begin()->first;
        }
        if (next == kNever) {
            break;  // every thread waits on a condition only: nothing can move time
        }
        if (next > s.now) {
            s.now = next;
        }
        while (!s.actions.empty() && s.actions.begin()->first <= s.now) {
            auto fn = std::move(s.actions.begin()->second);
            s.actions.erase(s.actions.begin());
            lk.unlock();
            fn();
            lk.lock();
            evaluate_locked(s);
        }
        for (Waiter *w : s.waiters) {
            if (!w->done && w->deadline <= s.now) {
                w->done = true;
                ++s.runnable;
            }
        }
        s.cv.notify_all();
    }
    s.advancing = false;
}

void block_locked(State &s, Lock &lk, Waiter &w)
{
    register_locked(s);
    s.waiters.push_back(&w);
    --s.runnable;
    advance_locked(s, lk);
    s.cv.wait(lk, [&w] { return w.done; });
    s.waiters.remove(&w);
}

void leave_locked(State &s, Lock &lk)
{
    --s.runnable;
    advance_locked(s, lk);
}

Participation::~Participation()
{
    if (registered) {
        State &s = state();
        Lock lk(s.mutex);
        registered = false;
        leave_locked(s, lk);
    }
}

}  // namespace

Clock &Clock::instance()
{
    static Clock clock;
    return clock;
}

std::mutex &Clock::lock()
{
    return state().mutex;
}

Nanos Clock::now() const
{
    State &s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    return s.now;
}

void Clock::sleep_until(Nanos t)
{
    State &s = state();
    Lock lk(s.mutex);
    Waiter w{nullptr, t};
    block_locked(s, lk, w);
}

void Clock::sleep_for(Nanos d)
{
    State &s = state();
    Lock lk(s.mutex);
    Nanos t = d >= kNever - s.now ? kNever - 1 : s.now + d;
    Waiter w{nullptr, t};
    block_locked(s, lk, w);
}

void Clock::at(Nanos t, std::function<void()> fn)
{
    State &s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    s.actions.emplace(t, std::move(fn));
}

void Clock::wait(const std::function<bool()> &pred)
{
    wait_until(pred, kNever);
}

bool Clock::wait_until(const std::function<bool()> &pred, Nanos deadline)
{
    State &s = state();
    Lock lk(s.mutex);
    if (pred()) {
        return true;
    }
    Waiter w{&pred, deadline};
    block_locked(s, lk, w);
    return w.satisfied || pred();
}

void Clock::notify()
{
    State &s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    evaluate_locked(s);
}

void Clock::reset()
{
    State &s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    s.now = 0;
    s.actions.clear();
}

OutsideWait::OutsideWait()
{
    State &s = state();
    Lock lk(s.mutex);
    register_locked(s);
    leave_locked(s, lk);
}

OutsideWait::~OutsideWait()
{
    State &s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    ++s.runnable;
}

Thread::Thread(std::function<void()> fn)
{
    State &s = state();
    {
        std::lock_guard<std::mutex> g(s.mutex);
        // The spawning thread takes part too: until it waits, time cannot run ahead of the threads
        // it has yet to start.
        register_locked(s);
        ++s.runnable;  // counted from now; the new thread takes the count over
    }
    thread_ = std::thread([fn = std::move(fn)] {
        tl_part.registered = true;
        fn();
    });
}

Thread::~Thread()
{
    if (thread_.joinable()) {
        join();
    }
}

void Thread::join()
{
    OutsideWait w;
    thread_.join();
}

}  // namespace vclock
