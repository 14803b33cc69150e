// Kernel threads on the virtual clock: created stopped, run once woken (alone, up to their first
// wait), sleep in virtual time, and stop on request with their function's result.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"
#include "vclock/clock.h"

#include <linux/delay.h>
#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/kthread.h>
#include <linux/sched.h>

namespace {

std::atomic<int> g_rounds{0};
char g_comm[TASK_COMM_LEN];

int every_second(void *data) {
    std::memcpy(g_comm, current->comm, sizeof(g_comm));
    while (!kthread_should_stop()) {
        ++g_rounds;
        msleep(1000);
    }
    return *static_cast<int *>(data);
}

class KthreadTest : public ::testing::Test {
  protected:
    void SetUp() override { g_rounds = 0; }

    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

TEST_F(KthreadTest, RunsOnceWokenOnVirtualTimeAndStopsWithItsResult) {
    int result = 42;
    struct task_struct *t = kthread_create(every_second, &result, "ras_%s", "unmask");
    ASSERT_FALSE(IS_ERR(t));
    EXPECT_STREQ(t->comm, "ras_unmask");
    msleep(2500);
    EXPECT_EQ(g_rounds, 0);  // not woken yet
    wake_up_process(t);
    msleep(3500);
    EXPECT_EQ(g_rounds, 4);  // at 0, 1000, 2000 and 3000 ms after the wake
    EXPECT_EQ(kthread_stop(t), 42);
    EXPECT_STREQ(g_comm, "ras_unmask");
    int rounds = g_rounds;
    msleep(5000);
    EXPECT_EQ(g_rounds, rounds);
}

// The thread's first round runs before kthread_run returns, so a stop right after it always waits
// out the first sleep, and what is printed after the stop is stamped with that time, whatever order
// the host runs the threads in.
TEST_F(KthreadTest, AWokenThreadRunsAloneToItsFirstWait) {
    int result = 7;
    struct task_struct *t = kthread_run(every_second, &result, "ras_unmask");
    ASSERT_FALSE(IS_ERR(t));
    EXPECT_EQ(g_rounds, 1);
    EXPECT_EQ(vclock::Clock::instance().now(), 0u);
    EXPECT_EQ(kthread_stop(t), 7);
    printk("stopped\n");
    EXPECT_EQ(g_rounds, 1);
    EXPECT_EQ(hk::dmesg_text(), "[    1.000000] stopped\n");
}

TEST_F(KthreadTest, StoppedBeforeWakingNeverRunsAndCreationCanFail) {
    int result = 1;
    struct task_struct *t = kthread_create(every_second, &result, "idle");
    ASSERT_FALSE(IS_ERR(t));
    EXPECT_EQ(kthread_stop(t), -EINTR);
    EXPECT_EQ(g_rounds, 0);

    hk::ScopedFault fault(hk::FaultSite::KthreadCreate);
    struct task_struct *f = kthread_run(every_second, &result, "never");
    EXPECT_EQ(PTR_ERR(f), -ENOMEM);
}

}  // namespace

namespace {

// A module's exit must stop the threads that run its code: the unload would unmap the code they run
// and the mutex they wait on.
class KthreadExitTest : public ::testing::Test {
  protected:
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

TEST_F(KthreadExitTest, AnExitThatStopsItsThreadsUnloads) {
    ASSERT_EQ(kernel.insmod("hk_test_kthread_exit", "stop_at_exit=1"), 0);
    EXPECT_EQ(kernel.rmmod("hk_test_kthread_exit"), 0);
    EXPECT_FALSE(kernel.loaded("hk_test_kthread_exit"));
    msleep(1000);  // nothing of the module runs any more
    EXPECT_EQ(hk::log_text(), "");
}

TEST_F(KthreadExitTest, AnExitThatLeavesThreadsRunningNamesThemAndFailsTheRun) {
    // The thread that returned by itself (hk_done) is not named.
    EXPECT_DEATH(
        {
            if (kernel.insmod("hk_test_kthread_exit") == 0) {
                kernel.rmmod("hk_test_kthread_exit");
            }
        },
        "BUG: module hk_test_kthread_exit exited with kthreads still running: hk_worker_0/[0-9]+ "
        "hk_worker_1/[0-9]+\n");
}

// Another module's threads are that module's business: they do not hold up an exit that stopped
// its own threads, and they are not named for one that left its own running.
TEST_F(KthreadExitTest, AnotherModulesRunningThreadsAreNotCounted) {
    ASSERT_EQ(kernel.insmod("hk_test_kthread_exit", "stop_at_exit=1"), 0);  // its workers run on
    ASSERT_EQ(kernel.insmod("hk_test_kthread_other", "stop_at_exit=1"), 0);
    EXPECT_EQ(kernel.rmmod("hk_test_kthread_other"), 0);
    EXPECT_FALSE(kernel.loaded("hk_test_kthread_other"));
    EXPECT_EQ(hk::log_text(), "");
    EXPECT_EQ(kernel.rmmod("hk_test_kthread_exit"), 0);
}

TEST_F(KthreadExitTest, AnExitThatLeavesThreadsRunningNamesOnlyItsOwn) {
    EXPECT_DEATH(
        {
            if (kernel.insmod("hk_test_kthread_exit", "stop_at_exit=1") == 0 &&
                kernel.insmod("hk_test_kthread_other") == 0) {
                kernel.rmmod("hk_test_kthread_other");
            }
        },
        "BUG: module hk_test_kthread_other exited with kthreads still running: hkb_worker_0/[0-9]+ "
        "hkb_worker_1/[0-9]+\n");
}

}  // namespace
