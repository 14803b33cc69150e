// Spinlocks, mutexes and semaphores. Every wait is a wait on the virtual clock, so a holder that
// sleeps or delays lets time move for everyone, and a deadlock is reported with its waiters.
#include <string>

#include "vclock/clock.h"

#include "state.h"

#include <linux/kernel.h>
#include <linux/jiffies.h>
#include <linux/mutex.h>
#include <linux/sched.h>
#include <linux/semaphore.h>
#include <linux/spinlock.h>

namespace hk::detail {
// Implements the kernel's locking calls over the virtual clock. The exported functions check that
// the lock was set up, then go through shared helpers that take it or wait on the clock with a
// predicate which takes the lock itself once it is free. Releasing frees the lock first and then
// notifies the clock, so that waiters test their predicates again. Spinlocks work on atomics and
// raise tl_atomic_depth while held; mutexes and semaphores call might_sleep before they may wait.
// Spinlocks and mutexes also report each take and drop through lock_taken and lock_dropped, but
// semaphores have no holder to report.
extern thread_local int tl_atomic_depth;
}

using hk::detail::lock_dropped;
using hk::detail::lock_taken;
using hk::detail::task_name;
using hk::detail::tl_atomic_depth;

namespace {

vclock::Clock &clk() {
    return vclock::Clock::instance();
}

// Identifies the calling host thread: tasks can be shared (threads of one user process).
const void *this_thread() {
    // The address of a thread-local object differs between live threads, so it serves as an
    // identity; the value of token is never used.
    static thread_local char token;
    return &token;
}

// Takes one unit if there is one and never waits. The test and the decrement are not atomic by
// themselves, so callers must keep other threads away from the count.
bool try_take(int *count) {
    if (*count > 0) {
        --*count;
        return true;
    }
    return false;
}

std::string mutex_name(const struct mutex *lock) {
    return lock->name != nullptr ? lock->name : "(unnamed)";
}

[[noreturn]] void recursive_locking(const struct mutex *lock) {
    task_struct *me = current;
    std::string name = " (" + mutex_name(lock) + ")";
    hk::detail::die(
        {"============================================", "WARNING: possible recursive locking detected",
         "--------------------------------------------",
         std::string(me->comm) + "/" + std::to_string(me->pid) + " is trying to acquire lock:", name,
         "but task is already holding lock:", name,
         "BUG: recursive mutex_lock: " + std::string(me->comm) + "/" + std::to_string(me->pid)});
}

// Takes the mutex, or gives up with -EINTR when interruptible and a signal reaches the task first.
int lock_mutex(struct mutex *lock, bool interruptible, const void *caller) {
    task_struct *me = current;
    const void *self = this_thread();
    {
        std::lock_guard<std::mutex> g(clk().lock());
        // The test uses holder, not owner, because two threads can share one task, and one of them
        // waiting for the other is no recursion. Only this thread can store its own token, so the
        // answer cannot change between this check and the wait.
        if (lock->locked != 0 && lock->holder == self) {
            recursive_locking(lock);
        }
    }
    bool interrupted = false;
    clk().wait(
        [lock, me, self, interruptible, &interrupted] {
            // The lock is tried before the signal, so a free mutex is taken even with a signal
            // pending. Taking it inside the predicate leaves no gap between seeing it free and
            // owning it.
            if (lock->locked == 0) {
                lock->locked = 1;
                lock->owner = me;
                lock->holder = self;
                return true;
            }
            // The && keeps an uninterruptible waiter from calling take_signal, so it does not use
            // up a signal meant for another wait.
            interrupted = interruptible && hk::detail::take_signal(me);
            return interrupted;
        },
        [lock] { return "mutex " + mutex_name(lock) + " held by " + task_name(lock->owner); });
    if (interrupted) {
        return -EINTR;
    }
    lock_taken(lock, false, self, caller);
    return 0;
}

// A lock that neither its init function nor a static initialiser set up: zeroed memory only works
// by chance (a lock made after the code that uses it was reachable, say). The kernel's lock
// debugging reports it; here the test fails.
[[noreturn]] void uninitialised(const char *op, const char *kind, const char *setup, const void *lock) {
    task_struct *me = current;
    hk::detail::die({std::string("BUG: ") + op + " on an uninitialised " + kind + " at " +
                         hk::detail::address_name(lock) + ": " + me->comm + "/" + std::to_string(me->pid),
                     std::string("the ") + kind + " was not set up by " + setup + " before its use"});
}

// Spinlocks, mutexes and semaphores share the one magic value, so this tells that a lock was set
// up, not which kind it is.
bool marked(const unsigned int *magic) {
    return __atomic_load_n(magic, __ATOMIC_RELAXED) == SPINLOCK_MAGIC;
}

void mark(unsigned int *magic) {
    __atomic_store_n(magic, SPINLOCK_MAGIC, __ATOMIC_RELAXED);
}

void check_spinlock(const spinlock_t *lock, const char *op) {
    if (!marked(&lock->magic)) {
        uninitialised(op, "spinlock", "spin_lock_init or DEFINE_SPINLOCK", lock);
    }
}

void check_mutex(const struct mutex *lock, const char *op) {
    if (!marked(&lock->magic)) {
        uninitialised(op, "mutex", "mutex_init or DEFINE_MUTEX", lock);
    }
}

void check_semaphore(const struct semaphore *sem, const char *op) {
    if (!marked(&sem->magic)) {
        uninitialised(op, "semaphore", "sema_init or DEFINE_SEMAPHORE", sem);
    }
}

// locked is 0 (free), 1 (held) or 2 (held, and a spinner waits on the clock for it). The spinner
// takes part in virtual time as a waiter, so a holder that delays lets time move.
void take_spinlock(spinlock_t *lock, const char *op, const void *caller) {
    check_spinlock(lock, op);
    // The uncontended path changes 0 to 1 and skips the clock. If the lock was held, this may
    // overwrite a 2 with 1, but the wait predicate below writes 2 again.
    if (__atomic_exchange_n(&lock->locked, 1, __ATOMIC_ACQUIRE) != 0) {
        // Say A holds the lock at 1. B's predicate swaps in 2, reads 1 and waits; A's release
        // reads 2 and notifies; B swaps in 2 again, reads 0 and owns the lock. It stays at 2, so
        // B's own release notifies too, which further spinners need and which otherwise costs only
        // a spare wakeup.
        clk().wait([lock] { return __atomic_exchange_n(&lock->locked, 2, __ATOMIC_ACQUIRE) == 0; },
                   [lock] {
                       return "spinlock held by " +
                              task_name(__atomic_load_n(&lock->owner, __ATOMIC_RELAXED));
                   });
    }
    __atomic_store_n(&lock->owner, static_cast<const void *>(current), __ATOMIC_RELAXED);
    ++tl_atomic_depth;
    lock_taken(lock, true, current, caller);
}

void release_spinlock(spinlock_t *lock, const char *op) {
    check_spinlock(lock, op);
    // The bookkeeping and the owner are cleared before the lock is freed; done afterwards, they
    // could wipe out what the next holder has just recorded. The depth is per thread, so the
    // thread that took the lock must release it.
    lock_dropped(lock);
    --tl_atomic_depth;
    __atomic_store_n(&lock->owner, nullptr, __ATOMIC_RELAXED);
    if (__atomic_exchange_n(&lock->locked, 0, __ATOMIC_RELEASE) == 2) {
        clk().notify();
    }
}

int down_common(struct semaphore *sem, bool interruptible) {
    task_struct *me = current;
    bool interrupted = false;
    clk().wait(
        [sem, me, interruptible, &interrupted] {
            // The count is tried first, so -EINTR is returned only when no unit was available.
            if (try_take(&sem->count)) {
                return true;
            }
            interrupted = interruptible && hk::detail::take_signal(me);
            return interrupted;
        },
        [] { return std::string("semaphore"); });
    return interrupted ? -EINTR : 0;
}

}  // namespace

extern "C" {

void hk_spin_lock_init(spinlock_t *lock, const char *name) {
    __atomic_store_n(&lock->locked, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&lock->owner, nullptr, __ATOMIC_RELAXED);
    lock->name = name;
    mark(&lock->magic);
}

void spin_lock(spinlock_t *lock) {
    // The return address is read here, in the exported function, so that it points into the code
    // that asked for the lock; inside take_spinlock it would point into this file.
    take_spinlock(lock, "spin_lock", __builtin_return_address(0));
}

int spin_trylock(spinlock_t *lock) {
    check_spinlock(lock, "spin_trylock");
    int expected = 0;
    // A compare-exchange leaves the value alone on failure. A plain exchange would turn 2 into 1,
    // and the holder's release would then skip the notify a spinner is waiting for.
    if (!__atomic_compare_exchange_n(&lock->locked, &expected, 1, false, __ATOMIC_ACQUIRE,
                                     __ATOMIC_RELAXED)) {
        return 0;
    }
    __atomic_store_n(&lock->owner, static_cast<const void *>(current), __ATOMIC_RELAXED);
    ++tl_atomic_depth;
    lock_taken(lock, true, current, __builtin_return_address(0));
    return 1;
}

void spin_unlock(spinlock_t *lock) {
    release_spinlock(lock, "spin_unlock");
}

void spin_lock_bh(spinlock_t *lock) {
    take_spinlock(lock, "spin_lock_bh", __builtin_return_address(0));
}
void spin_unlock_bh(spinlock_t *lock) {
    release_spinlock(lock, "spin_unlock_bh");
}
void spin_lock_irq(spinlock_t *lock) {
    take_spinlock(lock, "spin_lock_irq", __builtin_return_address(0));
}
void spin_unlock_irq(spinlock_t *lock) {
    release_spinlock(lock, "spin_unlock_irq");
}

// No interrupt state is saved: the flags are always 0 and spin_unlock_irqrestore ignores them. The
// irq and bh variants likewise differ from spin_lock only in the name that reports show.
unsigned long hk_spin_lock_irqsave(spinlock_t *lock) {
    take_spinlock(lock, "spin_lock_irqsave", __builtin_return_address(0));
    return 0;
}

void spin_unlock_irqrestore(spinlock_t *lock, unsigned long flags) {
    (void)flags;
    release_spinlock(lock, "spin_unlock_irqrestore");
}

void local_irq_disable(void) {
    // This is a count, not a flag: two disables followed by one enable still leave the thread
    // atomic.
    ++tl_atomic_depth;
}
void local_irq_enable(void) {
    --tl_atomic_depth;
}

void __mutex_init(struct mutex *lock, const char *name) {
    lock->locked = 0;
    lock->owner = nullptr;
    lock->holder = nullptr;
    // Only the pointer is kept, so the string must live as long as the mutex.
    lock->name = name;
    mark(&lock->magic);
}

void mutex_lock(struct mutex *lock) {
    check_mutex(lock, "mutex_lock");
    might_sleep();
    // The result can be dropped because an uninterruptible wait ends only with the mutex taken.
    lock_mutex(lock, false, __builtin_return_address(0));
}

int mutex_lock_interruptible(struct mutex *lock) {
    check_mutex(lock, "mutex_lock_interruptible");
    might_sleep();
    return lock_mutex(lock, true, __builtin_return_address(0));
}

int mutex_trylock(struct mutex *lock) {
    check_mutex(lock, "mutex_trylock");
    std::lock_guard<std::mutex> g(clk().lock());
    // Returns 0 for a mutex that the calling thread itself holds as well; recursion is reported
    // only by the waiting calls.
    if (lock->locked != 0) {
        return 0;
    }
    lock->locked = 1;
    lock->owner = current;
    lock->holder = this_thread();
    lock_taken(lock, false, lock->holder, __builtin_return_address(0));
    return 1;
}

void mutex_unlock(struct mutex *lock) {
    check_mutex(lock, "mutex_unlock");
    // Dropped from the bookkeeping while still held, before another thread can take the mutex and
    // record itself.
    lock_dropped(lock);
    {
        std::lock_guard<std::mutex> g(clk().lock());
        lock->locked = 0;
        lock->owner = nullptr;
        lock->holder = nullptr;
    }
    clk().notify();
}

int mutex_is_locked(struct mutex *lock) {
    std::lock_guard<std::mutex> g(clk().lock());
    // The answer may be out of date as soon as the clock's lock is released.
    return lock->locked;
}

void mutex_destroy(struct mutex *lock) {
    (void)lock;
}

void sema_init(struct semaphore *sem, int val) {
    std::lock_guard<std::mutex> g(clk().lock());
    sem->count = val;
    mark(&sem->magic);
}

void down(struct semaphore *sem) {
    check_semaphore(sem, "down");
    might_sleep();
    down_common(sem, false);
}

int down_interruptible(struct semaphore *sem) {
    check_semaphore(sem, "down_interruptible");
    might_sleep();
    return down_common(sem, true);
}

int down_killable(struct semaphore *sem) {
    check_semaphore(sem, "down_killable");
    might_sleep();
    return down_common(sem, true);
}

int down_trylock(struct semaphore *sem) {
    check_semaphore(sem, "down_trylock");
    std::lock_guard<std::mutex> g(clk().lock());
    // 0 means taken and 1 means not taken, the reverse of mutex_trylock and spin_trylock.
    return try_take(&sem->count) ? 0 : 1;
}

int down_timeout(struct semaphore *sem, long timeout) {
    check_semaphore(sem, "down_timeout");
    might_sleep();
    // The timeout is in jiffies. With an HZ of 250 a jiffy is 4000000 ns, so a timeout of 10 ends
    // 40 ms from now.
    vclock::Nanos deadline = clk().now() + static_cast<vclock::Nanos>(timeout) * (1000000000ULL / HZ);
    return clk().wait_until([sem] { return try_take(&sem->count); }, deadline,
                            [] { return std::string("semaphore (with a timeout)"); })
               ? 0
               : -ETIME;
}

void up(struct semaphore *sem) {
    check_semaphore(sem, "up");
    {
        std::lock_guard<std::mutex> g(clk().lock());
        // No holder is checked, so a task that never called down may call this, and the count may
        // rise above its initial value.
        ++sem->count;
    }
    clk().notify();
}

}  // extern "C"
