// Delays, sleeps and jiffies on the machine's virtual clock.
#include "vclock/clock.h"

#include "state.h"

#include <linux/delay.h>
#include <linux/jiffies.h>
#include <linux/kernel.h>
#include <linux/sched.h>

namespace hk::detail {

void sleep_ns(std::uint64_t ns, bool may_sleep_check)
{
    if (may_sleep_check) {
        might_sleep();
    }
    vclock::Clock::instance().sleep_for(ns);
}

}  // namespace hk::detail

using hk::detail::sleep_ns;

namespace {
constexpr std::uint64_t kNsPerJiffy = 1000000000ULL / HZ;
}

extern "C" {

// Busy waits are allowed in atomic context; they still take virtual time.
void ndelay(unsigned long nsecs) { sleep_ns(nsecs, false); }
void udelay(unsigned long usecs) { sleep_ns(static_cast<std::uint64_t>(usecs) * 1000, false); }
void mdelay(unsigned long msecs) { sleep_ns(static_cast<std::uint64_t>(msecs) * 1000000, false); }
void msleep(unsigned int msecs) { sleep_ns(static_cast<std::uint64_t>(msecs) * 1000000, true); }
void usleep_range(unsigned long min, unsigned long max)
{
    (void)max;
    sleep_ns(static_cast<std::uint64_t>(min) * 1000, true);
}
void ssleep(unsigned int seconds) { sleep_ns(static_cast<std::uint64_t>(seconds) * 1000000000ULL, true); }

unsigned long msleep_interruptible(unsigned int msecs)
{
    might_sleep();
    if (signal_pending(current)) {
        auto &s = hk::detail::state();
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        s.signal_pending = false;
        return msecs;
    }
    sleep_ns(static_cast<std::uint64_t>(msecs) * 1000000, true);
    return 0;
}

unsigned long hk_jiffies(void) { return static_cast<unsigned long>(vclock::Clock::instance().now() / kNsPerJiffy); }
u64 get_jiffies_64(void) { return vclock::Clock::instance().now() / kNsPerJiffy; }
unsigned long msecs_to_jiffies(unsigned int m) { return (static_cast<unsigned long>(m) * HZ + 999) / 1000; }
unsigned long usecs_to_jiffies(unsigned int u) { return (static_cast<unsigned long>(u) * HZ + 999999) / 1000000; }
unsigned int jiffies_to_msecs(unsigned long j) { return static_cast<unsigned int>(j * 1000 / HZ); }
u64 ktime_get_ns(void) { return vclock::Clock::instance().now(); }

void schedule(void) { sleep_ns(0, true); }
int cond_resched(void)
{
    schedule();
    return 0;
}

}  // extern "C"
