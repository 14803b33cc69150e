/*
 * Runs kernel delays, jiffies, locks and context checks on virtual time, where a sleep moves a
 * shared clock instead of waiting on the host's. Several cases compare absolute clock values, so
 * they need to begin at time zero with jiffies at INITIAL_JIFFIES. Threads and actions scheduled
 * on that clock interleave in an exact order, which the cases record as strings carrying the
 * millisecond. The death cases sleep where sleeping is forbidden and match the kernel's report as
 * the process dies.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "vclock/clock.h"

#include <linux/delay.h>
#include <linux/jiffies.h>
#include <linux/mutex.h>
#include <linux/semaphore.h>
#include <linux/spinlock.h>

namespace {

using vclock::kMs;

TEST(VirtualTime, PollOfTenThousandHundredMicrosecondStepsTakesOneVirtualSecond) {
    vclock::Clock &c = vclock::Clock::instance();
    unsigned long j0 = jiffies;
    for (int i = 0; i < 10000; ++i) {
        udelay(100);
    }
    EXPECT_EQ(c.now(), vclock::kSec);
    EXPECT_EQ(jiffies - j0, static_cast<unsigned long>(HZ));
}

TEST(VirtualTime, JiffiesStartAtInitialJiffiesAndTheirLow32BitsWrapFiveMinutesAfterBoot) {
    EXPECT_EQ(INITIAL_JIFFIES, 0xfffedb08ul);
    EXPECT_EQ(jiffies, INITIAL_JIFFIES);
    EXPECT_EQ(get_jiffies_64(), static_cast<u64>(INITIAL_JIFFIES));
    unsigned long before = jiffies;
    // A jiffy is 4 ms, so 300 s are 75000 of them, and 0xfffedb08 is 2^32 - 75000. Stopping 4 ms
    // short leaves the low word at 0xffffffff; the next msleep adds the last tick and carries into
    // the upper half.
    vclock::Clock::instance().sleep_for(300 * vclock::kSec - 4 * kMs);
    EXPECT_EQ(static_cast<unsigned int>(jiffies), 0xffffffffu);
    msleep(4);
    EXPECT_EQ(static_cast<unsigned int>(jiffies), 0u);
    EXPECT_EQ(jiffies, 1ul << 32);
    EXPECT_TRUE(time_after(jiffies, before));
    EXPECT_EQ(jiffies_to_msecs(jiffies - before), 300000u);
}

TEST(VirtualTime, SleepsAndScheduledActionsInterleaveExactly) {
    vclock::Clock &c = vclock::Clock::instance();
    std::vector<std::string> seen;
    c.at(5 * kMs, [&] { seen.push_back("power-off@" + std::to_string(c.now() / kMs)); });
    msleep(3);
    seen.push_back("step@" + std::to_string(c.now() / kMs));
    // The sleep lasts the lower bound, 4 ms, and so runs from 3 to 7. The action due at 5 fires
    // inside it, before the second step is logged.
    usleep_range(4000, 8000);
    seen.push_back("step@" + std::to_string(c.now() / kMs));
    EXPECT_EQ(seen, (std::vector<std::string>{"step@3", "power-off@5", "step@7"}));
}

struct Shared {
    struct mutex lock;
    std::vector<std::string> order;
};

TEST(KernelSync, MutexHolderSleepingLetsTheWaiterRunAfterIt) {
    vclock::Clock &c = vclock::Clock::instance();
    Shared s;
    mutex_init(&s.lock);
    // The waiter asks for the lock at 1 ms and gets it at 10. Unlocking takes no virtual time, so
    // both entries read 10; the holder logs before it unlocks, which fixes their order.
    vclock::Thread a([&] {
        mutex_lock(&s.lock);
        msleep(10);
        s.order.push_back("a-release@" + std::to_string(c.now() / kMs));
        mutex_unlock(&s.lock);
    });
    vclock::Thread b([&] {
        msleep(1);
        mutex_lock(&s.lock);
        s.order.push_back("b-acquire@" + std::to_string(c.now() / kMs));
        mutex_unlock(&s.lock);
    });
    a.join();
    b.join();
    EXPECT_EQ(s.order, (std::vector<std::string>{"a-release@10", "b-acquire@10"}));
}

TEST(KernelSync, SemaphoreInterruptibleWaitSeesInjectedSignal) {
    struct semaphore sem;
    sema_init(&sem, 1);
    EXPECT_EQ(down_interruptible(&sem), 0);
    // The count is already 0 and no one calls up, so without the signal the next wait would never
    // end.
    hk::fault::signal_next_wait();
    EXPECT_EQ(down_interruptible(&sem), -EINTR);
    // down_trylock returns 1 when it fails. The interrupted wait took nothing, so one up is enough
    // for the next try to succeed.
    EXPECT_EQ(down_trylock(&sem), 1);
    up(&sem);
    EXPECT_EQ(down_trylock(&sem), 0);
}

TEST(KernelSync, SemaphoreTimeoutExpiresOnVirtualTime) {
    struct semaphore sem;
    sema_init(&sem, 0);
    // The timeout is in jiffies: 25 of 4 ms each give the 100 ms checked below.
    EXPECT_EQ(down_timeout(&sem, 25), -ETIME);
    EXPECT_EQ(vclock::Clock::instance().now(), 100 * kMs);
}

void sleep_in_irq(void *) {
    msleep(1);
}

TEST(KernelContextDeathTest, SleepingInInterruptContextIsABug) {
    EXPECT_DEATH(hk::run_in_irq(sleep_in_irq, nullptr),
                 "BUG: sleeping function called from invalid context at [^\n]+:[0-9]+\n"
                 "in_atomic\\(\\): 1, irqs_disabled\\(\\): 1, non_block: 0, pid: [0-9]+, name: insmod\n");
}

// The held lock alone makes in_atomic 1. The expected report has irqs_disabled 0 here, where the
// interrupt case has 1. The body runs in the death test's child process, so the lock is not left
// held in this one.
TEST(KernelContextDeathTest, SleepingUnderASpinlockIsABug) {
    EXPECT_DEATH(
        {
            DEFINE_SPINLOCK(l);
            unsigned long flags;
            spin_lock_irqsave(&l, flags);
            msleep(1);
            spin_unlock_irqrestore(&l, flags);
        },
        "BUG: sleeping function called from invalid context at [^\n]+:[0-9]+\n"
        "in_atomic\\(\\): 1, irqs_disabled\\(\\): 0, non_block: 0, pid: [0-9]+, name: insmod\n");
}

}  // namespace
