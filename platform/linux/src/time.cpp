// Delays, sleeps and jiffies on the machine's virtual clock.
#include <string>

#include "vclock/clock.h"

#include "state.h"

#include <linux/delay.h>
#include <linux/jiffies.h>
#include <linux/kernel.h>
#include <linux/sched.h>

namespace hk::detail {

// Converts the kernel's delay and time calls to nanoseconds on the virtual clock and back to
// jiffies or milliseconds. The delay functions and the plain sleeps meet here; sleeps ask for the
// might_sleep check, while busy waits skip it.
void sleep_ns(std::uint64_t ns, bool may_sleep_check) {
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
void ndelay(unsigned long nsecs) {
    sleep_ns(nsecs, false);
}
void udelay(unsigned long usecs) {
    sleep_ns(static_cast<std::uint64_t>(usecs) * 1000, false);
}
void mdelay(unsigned long msecs) {
    sleep_ns(static_cast<std::uint64_t>(msecs) * 1000000, false);
}
void msleep(unsigned int msecs) {
    // The cast comes before the multiplication: 5000 ms is 5000000000 ns, which no longer fits in
    // 32 bits.
    sleep_ns(static_cast<std::uint64_t>(msecs) * 1000000, true);
}
void usleep_range(unsigned long min, unsigned long max) {
    (void)max;
    // Sleeps for the lower bound, so the length does not vary within the range.
    sleep_ns(static_cast<std::uint64_t>(min) * 1000, true);
}
void ssleep(unsigned int seconds) {
    sleep_ns(static_cast<std::uint64_t>(seconds) * 1000000000ULL, true);
}

// Sleeps until the time is up or a signal reaches the task; returns the milliseconds left.
unsigned long msleep_interruptible(unsigned int msecs) {
    might_sleep();
    vclock::Clock &c = vclock::Clock::instance();
    task_struct *me = current;
    vclock::Nanos end = c.now() + static_cast<vclock::Nanos>(msecs) * 1000000;
    c.wait_until([me] { return hk::detail::take_signal(me); }, end,
                 [] { return std::string("msleep_interruptible"); });
    vclock::Nanos now = c.now();
    // Rounds up, so an interrupted sleep with time left never returns 0: 1500000 ns left gives 2.
    return now >= end ? 0 : static_cast<unsigned long>((end - now + 999999) / 1000000);
}

unsigned long hk_jiffies(void) {
    return static_cast<unsigned long>(get_jiffies_64());
}
u64 get_jiffies_64(void) {
    // Counts completed jiffies only, starting from INITIAL_JIFFIES rather than zero.
    return INITIAL_JIFFIES + vclock::Clock::instance().now() / kNsPerJiffy;
}
unsigned long msecs_to_jiffies(unsigned int m) {
    // Rounds up so that a timeout is not shortened: with an HZ of 250, 5 ms is 1.25 jiffies and
    // gives (1250 + 999) / 1000 = 2.
    return (static_cast<unsigned long>(m) * HZ + 999) / 1000;
}
unsigned long usecs_to_jiffies(unsigned int u) {
    return (static_cast<unsigned long>(u) * HZ + 999999) / 1000000;
}
unsigned int jiffies_to_msecs(unsigned long j) {
    return static_cast<unsigned int>(j * 1000 / HZ);
}
u64 ktime_get_ns(void) {
    return vclock::Clock::instance().now();
}

void schedule(void) {
    // Checked explicitly, because the sleep below is told to skip its own check.
    hk::detail::check_schedulable();
    sleep_ns(0, false);
}
int cond_resched(void) {
    might_sleep();
    sleep_ns(0, false);
    return 0;
}

}  // extern "C"
