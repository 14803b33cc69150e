// Spinlocks, mutexes and semaphores. Sleeping locks wait on the virtual clock, so a holder that
// sleeps lets time move for everyone.
#include <sched.h>

#include "vclock/clock.h"

#include "state.h"

#include <linux/kernel.h>
#include <linux/jiffies.h>
#include <linux/mutex.h>
#include <linux/sched.h>
#include <linux/semaphore.h>
#include <linux/spinlock.h>

namespace hk::detail {
extern thread_local int tl_atomic_depth;
}

using hk::detail::tl_atomic_depth;

namespace {

vclock::Clock &clk() { return vclock::Clock::instance(); }

// A pending injected signal interrupts the next interruptible wait.
bool take_signal()
{
    auto &s = hk::detail::state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    if (s.signal_pending) {
        s.signal_pending = false;
        return true;
    }
    return false;
}

bool try_take(int *count)
{
    if (*count > 0) {
        --*count;
        return true;
    }
    return false;
}

}  // namespace

extern "C" {

void spin_lock_init(spinlock_t *lock) { __atomic_store_n(&lock->locked, 0, __ATOMIC_RELEASE); }

void spin_lock(spinlock_t *lock)
{
    while (__atomic_exchange_n(&lock->locked, 1, __ATOMIC_ACQUIRE) != 0) {
        sched_yield();
    }
    ++tl_atomic_depth;
}

int spin_trylock(spinlock_t *lock)
{
    if (__atomic_exchange_n(&lock->locked, 1, __ATOMIC_ACQUIRE) != 0) {
        return 0;
    }
    ++tl_atomic_depth;
    return 1;
}

void spin_unlock(spinlock_t *lock)
{
    --tl_atomic_depth;
    __atomic_store_n(&lock->locked, 0, __ATOMIC_RELEASE);
}

void spin_lock_bh(spinlock_t *lock) { spin_lock(lock); }
void spin_unlock_bh(spinlock_t *lock) { spin_unlock(lock); }
void spin_lock_irq(spinlock_t *lock) { spin_lock(lock); }
void spin_unlock_irq(spinlock_t *lock) { spin_unlock(lock); }

unsigned long hk_spin_lock_irqsave(spinlock_t *lock)
{
    spin_lock(lock);
    return 0;
}

void spin_unlock_irqrestore(spinlock_t *lock, unsigned long flags)
{
    (void)flags;
    spin_unlock(lock);
}

void local_irq_disable(void) { ++tl_atomic_depth; }
void local_irq_enable(void) { --tl_atomic_depth; }

void mutex_init(struct mutex *lock)
{
    lock->locked = 0;
    lock->owner = nullptr;
}

void mutex_lock(struct mutex *lock)
{
    might_sleep();
    task_struct *me = current;
    clk().wait([lock, me] {
        if (lock->locked != 0) {
            return false;
        }
        lock->locked = 1;
        lock->owner = me;
        return true;
    });
}

int mutex_lock_interruptible(struct mutex *lock)
{
    if (take_signal()) {
        return -EINTR;
    }
    mutex_lock(lock);
    return 0;
}

int mutex_trylock(struct mutex *lock)
{
    std::lock_guard<std::mutex> g(clk().lock());
    if (lock->locked != 0) {
        return 0;
    }
    lock->locked = 1;
    lock->owner = current;
    return 1;
}

void mutex_unlock(struct mutex *lock)
{
    {
        std::lock_guard<std::mutex> g(clk().lock());
        lock->locked = 0;
        lock->owner = nullptr;
    }
    clk().notify();
}

int mutex_is_locked(struct mutex *lock)
{
    std::lock_guard<std::mutex> g(clk().lock());
    return lock->locked;
}

void mutex_destroy(struct mutex *lock) { (void)lock; }

void sema_init(struct semaphore *sem, int val)
{
    std::lock_guard<std::mutex> g(clk().lock());
    sem->count = val;
}

void down(struct semaphore *sem)
{
    might_sleep();
    clk().wait([sem] { return try_take(&sem->count); });
}

int down_interruptible(struct semaphore *sem)
{
    might_sleep();
    {
        std::lock_guard<std::mutex> g(clk().lock());
        if (try_take(&sem->count)) {
            return 0;
        }
    }
    if (take_signal()) {
        return -EINTR;
    }
    down(sem);
    return 0;
}

int down_killable(struct semaphore *sem) { return down_interruptible(sem); }

int down_trylock(struct semaphore *sem)
{
    std::lock_guard<std::mutex> g(clk().lock());
    return try_take(&sem->count) ? 0 : 1;
}

int down_timeout(struct semaphore *sem, long timeout)
{
    might_sleep();
    vclock::Nanos deadline = clk().now() + static_cast<vclock::Nanos>(timeout) * (1000000000ULL / HZ);
    return clk().wait_until([sem] { return try_take(&sem->count); }, deadline) ? 0 : -ETIME;
}

void up(struct semaphore *sem)
{
    {
        std::lock_guard<std::mutex> g(clk().lock());
        ++sem->count;
    }
    clk().notify();
}

}  // extern "C"
