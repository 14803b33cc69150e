// Interruptible waits: the lock when it is free, -EINTR only when a signal reaches the waiting task,
// and signals addressed to one task by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"
#include "vclock/clock.h"

#include <linux/delay.h>
#include <linux/fs.h>
#include <linux/mutex.h>
#include <linux/sched.h>
#include <linux/semaphore.h>

namespace {

using vclock::kMs;

// One lock of each kind behind the same three calls.
struct Lockable {
    const char *name;
    void (*init_held)();  // leaves the lock taken
    int (*take_interruptible)();
    void (*release)();
};

struct mutex g_mutex;
struct semaphore g_sem;

const Lockable kLockables[] = {
    {"mutex",
     [] {
         mutex_init(&g_mutex);
         mutex_lock(&g_mutex);
     },
     [] { return mutex_lock_interruptible(&g_mutex); }, [] { mutex_unlock(&g_mutex); }},
    {"semaphore", [] { sema_init(&g_sem, 0); }, [] { return down_interruptible(&g_sem); },
     [] { up(&g_sem); }},
};

// A task named "waiter" that takes the lock interruptibly: what it got, and when.
struct Waiter {
    explicit Waiter(const Lockable &l)
        : thread("waiter", [this, &l] {
              ret = l.take_interruptible();
              at = vclock::Clock::instance().now();
          }) {}

    int ret = 1;
    vclock::Nanos at = 0;
    vclock::Thread thread;
};

class InterruptibleTest : public ::testing::TestWithParam<Lockable> {
  protected:
};

TEST_P(InterruptibleTest, AFreeLockIsTakenEvenWithASignalPending) {
    const Lockable &l = GetParam();
    l.init_held();
    l.release();
    ASSERT_EQ(hk::send_signal(current->comm), 0);
    EXPECT_EQ(signal_pending(current), 1);
    EXPECT_EQ(l.take_interruptible(), 0);
    l.release();
}

TEST_P(InterruptibleTest, ASignalToTheBlockedTaskWakesItWithEintr) {
    const Lockable &l = GetParam();
    l.init_held();
    Waiter waiter(l);
    vclock::Thread sender("sender", [] {
        msleep(5);
        EXPECT_EQ(hk::send_signal("bystander"), -ESRCH);
        EXPECT_EQ(hk::send_signal("waiter"), 0);
    });
    sender.join();
    waiter.thread.join();
    EXPECT_EQ(waiter.ret, -EINTR);
    EXPECT_EQ(waiter.at, 5 * kMs);
    l.release();
}

TEST_P(InterruptibleTest, ASignalToAnotherTaskLeavesTheWaiterWaitingForTheLock) {
    const Lockable &l = GetParam();
    l.init_held();
    Waiter waiter(l);
    vclock::Thread other("other", [] { msleep(20); });
    msleep(1);
    ASSERT_EQ(hk::send_signal("other"), 0);
    msleep(9);
    l.release();
    waiter.thread.join();
    other.join();
    EXPECT_EQ(waiter.ret, 0);
    EXPECT_EQ(waiter.at, 10 * kMs);
    l.release();
}

INSTANTIATE_TEST_SUITE_P(Locks, InterruptibleTest, ::testing::ValuesIn(kLockables),
                         [](const ::testing::TestParamInfo<Lockable> &p) {
                             return std::string(p.param.name);
                         });

TEST(Interruptible, InjectedSignalReachesAnAlreadyBlockedWaiter) {
    sema_init(&g_sem, 0);
    int ret = 1;
    vclock::Thread waiter("waiter", [&] { ret = down_interruptible(&g_sem); });
    msleep(2);
    hk::fault::signal_next_wait();
    waiter.join();
    EXPECT_EQ(ret, -EINTR);
}

TEST(Interruptible, MsleepInterruptibleReturnsTheMillisecondsLeft) {
    unsigned long left = 0;
    vclock::Thread sleeper("sleeper", [&] { left = msleep_interruptible(30); });
    msleep(12);
    ASSERT_EQ(hk::send_signal("sleeper"), 0);
    sleeper.join();
    EXPECT_EQ(left, 18u);
    EXPECT_EQ(msleep_interruptible(5), 0u);  // the caller had no signal
    EXPECT_EQ(vclock::Clock::instance().now(), 17 * kMs);
}

// A signal a case leaves pending (here on the test's own thread, whose task outlives the case)
// does not reach the next case's waits.
TEST(Interruptible, ACleanStartLeavesNoSignalPending) {
    ASSERT_EQ(hk::send_signal(current->comm), 0);
    ASSERT_EQ(signal_pending(current), 1);
    hk::start_clean();
    EXPECT_EQ(signal_pending(current), 0);
    EXPECT_EQ(msleep_interruptible(5), 0u);
    EXPECT_EQ(vclock::Clock::instance().now(), 5 * kMs);
}

// A user process blocked in a system call is woken by a signal sent to it by name; the signal is
// delivered on the way back to user space, so the next call waits again.
class ProcessSignalTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(kernel.insmod("hk_test_chardev"), 0); }

    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

TEST_F(ProcessSignalTest, ABlockedSystemCallReturnsEintrAndTheNextOneWaitsAgain) {
    hk::UserProcess reader(0, 0, "reader");
    hk::UserProcess opener(0, 0, "opener");
    int rfd = reader.open("/dev/hk_test", O_RDWR);
    int ofd = opener.open("/dev/hk_test", O_RDWR);
    ASSERT_GE(rfd, 0);
    ASSERT_GE(ofd, 0);
    std::vector<long> results;
    vclock::Thread t("reader-thread", [&] {
        results.push_back(reader.ioctl(rfd, 2, 0));  // interrupted
        results.push_back(reader.ioctl(rfd, 2, 0));  // let through by the opener
    });
    msleep(3);
    ASSERT_EQ(hk::send_signal("reader"), 0);
    msleep(4);
    EXPECT_EQ(opener.ioctl(ofd, 3, 0), 0);
    t.join();
    EXPECT_EQ(results, (std::vector<long>{-EINTR, 0}));
    EXPECT_EQ(reader.close(rfd), 0);
    EXPECT_EQ(opener.close(ofd), 0);
}

TEST_F(ProcessSignalTest, AProcessBlockedForeverIsNamedInTheDeadlockReport) {
    hk::UserProcess reader(0, 0, "reader");
    int fd = reader.open("/dev/hk_test", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_DEATH(reader.ioctl(fd, 2, 0), "vclock:   reader waits on semaphore\n");
}

}  // namespace
