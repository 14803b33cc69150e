// Faults that would hang a test or pass unseen: lock-order deadlocks, spinners against a delaying
// holder, sleeping in atomic context, recursive locking.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "vclock/clock.h"

#include <linux/delay.h>
#include <linux/kernel.h>
#include <linux/mutex.h>
#include <linux/sched.h>
#include <linux/semaphore.h>
#include <linux/slab.h>
#include <linux/spinlock.h>
#include <linux/uaccess.h>
#include <linux/vmalloc.h>

namespace {

using vclock::kUs;

// Both mutexes have file scope so that several tests can use them, and the expected reports quote
// their names, so a rename must change those texts too. They are left locked only in child
// processes that die; the test process's own copies stay free.
DEFINE_MUTEX(table_lock);
DEFINE_MUTEX(port_lock);

// Each worker holds one lock and wants the other's.
void take_in_opposite_orders() {
    vclock::Thread a("worker-a", [] {
        mutex_lock(&table_lock);
        // The same 1 ms sleep in both workers ensures each has its first lock before either asks
        // for the second. Without it one worker could take both locks and finish.
        msleep(1);
        mutex_lock(&port_lock);
    });
    vclock::Thread b("worker-b", [] {
        mutex_lock(&port_lock);
        msleep(1);
        mutex_lock(&table_lock);
    });
    // The calling thread blocks here, which makes it the third waiter in the report. The joins
    // never return.
    a.join();
    b.join();
}

// A deadlock that went undeclared would hang until the test runner's time-out.
TEST(KernelDeadlockDeathTest, TwoThreadsWaitingOnEachOtherFailWithBothNamed) {
    // The 1000000 ns is the workers' 1 ms sleep, the only time that passes. The caller has no name
    // of its own, so the pattern accepts any number for it.
    EXPECT_DEATH(take_in_opposite_orders(),
                 "vclock: deadlock at virtual time 1000000 ns: every thread waits and nothing is scheduled\n"
                 "vclock:   thread [0-9]+ waits on the end of worker-a\n"
                 "vclock:   worker-a waits on mutex port_lock held by worker-b/[0-9]+\n"
                 "vclock:   worker-b waits on mutex table_lock held by worker-a/[0-9]+\n");
}

TEST(KernelDeadlockDeathTest, ASpinnerWhoseHolderNeverUnlocksIsADeadlockNotALivelock) {
    // Joining the holder first means the lock is already held, by a task that is gone, when the
    // spinner asks for it. The spinner's name is set just before because the report prints it.
    EXPECT_DEATH(
        {
            DEFINE_SPINLOCK(l);
            vclock::Thread holder("holder", [&l] { spin_lock(&l); });  // exits still holding it
            holder.join();
            vclock::set_thread_name("spinner");
            spin_lock(&l);
        },
        "vclock:   spinner waits on spinlock held by an exited task\n");
}

// The holder's delays add up to 100 + 1000 = 1100 us. The spinner asks at 10 us, finds the lock
// taken, and must get it at 1100 us, the moment of the unlock.
TEST(KernelSpinlock, AHolderThatDelaysLetsTimeMoveForTheSpinner) {
    vclock::Clock &c = vclock::Clock::instance();
    DEFINE_SPINLOCK(l);
    std::vector<std::string> order;
    vclock::Thread holder("holder", [&] {
        unsigned long flags;
        spin_lock_irqsave(&l, flags);
        udelay(100);
        mdelay(1);
        // Both threads append while they hold the lock, so the vector needs no other guard and its
        // order is the order of ownership.
        order.push_back("holder-unlocks@" + std::to_string(c.now() / kUs));
        spin_unlock_irqrestore(&l, flags);
    });
    vclock::Thread spinner("spinner", [&] {
        // Ten microseconds let the holder take the lock first.
        ndelay(10000);
        spin_lock(&l);
        order.push_back("spinner-locks@" + std::to_string(c.now() / kUs));
        spin_unlock(&l);
    });
    holder.join();
    spinner.join();
    EXPECT_EQ(order, (std::vector<std::string>{"holder-unlocks@1100", "spinner-locks@1100"}));
    EXPECT_EQ(in_atomic(), 0);
}

TEST(KernelSpinlock, TrylockFailsWhileHeldAndSucceedsAfter) {
    DEFINE_SPINLOCK(l);
    spin_lock(&l);
    EXPECT_EQ(in_atomic(), 1);
    // The failing attempt comes from a second thread while this one holds the lock, and the join
    // keeps the lock held until the attempt is over.
    vclock::Thread other("other", [&l] { EXPECT_EQ(spin_trylock(&l), 0); });
    other.join();
    spin_unlock(&l);
    // A trylock that succeeds takes the lock like spin_lock, so it needs its own unlock for the
    // count to return to 0.
    EXPECT_EQ(spin_trylock(&l), 1);
    spin_unlock(&l);
    EXPECT_EQ(in_atomic(), 0);
}

// Everything else that may sleep, called under a spinlock (msleep is covered with the time tests).
struct MaySleep {
    // Becomes the test's name suffix, so it may hold only letters, digits and underscores.
    const char *name;
    void (*call)();
};

class SleepUnderSpinlockDeathTest : public ::testing::TestWithParam<MaySleep> {};

TEST_P(SleepUnderSpinlockDeathTest, IsABug) {
    // The call must die inside the statement: if it returned, the unlock would run and the death
    // test would fail. The report is expected to show irqs_disabled() as 0 even though the lock is
    // taken with spin_lock_irqsave.
    EXPECT_DEATH(
        {
            DEFINE_SPINLOCK(l);
            unsigned long flags;
            spin_lock_irqsave(&l, flags);
            GetParam().call();
            spin_unlock_irqrestore(&l, flags);
        },
        "BUG: sleeping function called from invalid context at [^\n]+:[0-9]+\n"
        "in_atomic\\(\\): 1, irqs_disabled\\(\\): 0, non_block: 0, pid: [0-9]+, name: insmod\n");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SleepUnderSpinlockDeathTest,
    ::testing::Values(MaySleep{"mutex_lock",
                               [] {
                                   // The mutex is new and free, so the lock would not have to
                                   // wait: the report is due because the call may sleep, not
                                   // because it does.
                                   DEFINE_MUTEX(m);
                                   mutex_lock(&m);
                               }},
                      MaySleep{"kmalloc_GFP_KERNEL", [] { kfree(kmalloc(8, GFP_KERNEL)); }},
                      MaySleep{"kzalloc_GFP_KERNEL", [] { kfree(kzalloc(8, GFP_KERNEL)); }},
                      MaySleep{"vmalloc", [] { vfree(vmalloc(8)); }},
                      MaySleep{"copy_from_user",
                               [] {
                                   char k[4];
                                   (void)copy_from_user(k, reinterpret_cast<const void *>(0x1000), sizeof(k));
                               }},
                      MaySleep{"copy_to_user",
                               [] {
                                   char k[4] = {};
                                   (void)copy_to_user(reinterpret_cast<void *>(0x1000), k, sizeof(k));
                               }},
                      MaySleep{"get_user",
                               [] {
                                   int v = 0;
                                   (void)get_user(v, reinterpret_cast<int *>(0x1000));
                                   (void)v;
                               }}),
    [](const ::testing::TestParamInfo<MaySleep> &p) { return std::string(p.param.name); });

// Only udelay moves the virtual clock here, so the exact 5 us also shows that locking and
// allocating take no virtual time.
TEST(KernelContext, AtomicAllocationsAndBusyWaitsAreFineUnderASpinlock) {
    vclock::Clock &c = vclock::Clock::instance();
    DEFINE_SPINLOCK(l);
    spin_lock(&l);
    void *p = kmalloc(16, GFP_ATOMIC);
    udelay(5);
    spin_unlock(&l);
    EXPECT_NE(p, nullptr);
    kfree(p);
    EXPECT_EQ(c.now(), 5 * kUs);
}

TEST(KernelContextDeathTest, SchedulingWhileAtomicIsABug) {
    // The 0x00000001 at the end of the report goes with the single spinlock held.
    EXPECT_DEATH(
        {
            DEFINE_SPINLOCK(l);
            spin_lock(&l);
            schedule();
        },
        "BUG: scheduling while atomic: insmod/[0-9]+/0x00000001\n");
}

TEST(KernelLockingDeathTest, RecursiveMutexLockIsReportedThenABug) {
    // The first lock succeeds and the second, by the same thread, must print the warning before
    // the BUG line. The bare line pattern in between accepts any one line of text.
    EXPECT_DEATH(
        {
            mutex_lock(&table_lock);
            mutex_lock(&table_lock);
        },
        "WARNING: possible recursive locking detected\n"
        "[^\n]*\n"
        "insmod/[0-9]+ is trying to acquire lock:\n"
        " \\(table_lock\\)\n"
        "but task is already holding lock:\n"
        " \\(table_lock\\)\n"
        "BUG: recursive mutex_lock: insmod/[0-9]+\n");
}

// Two threads of one task (as in a user process) contend normally: no recursion is reported.
TEST(KernelLocking, AnotherThreadOfTheSameTaskWaitsForTheLock) {
    vclock::Clock &c = vclock::Clock::instance();
    struct mutex m;
    mutex_init(&m);
    // mutex_init names the lock after the text of its argument, ampersand included.
    EXPECT_STREQ(m.name, "&m");
    std::vector<std::string> order;
    vclock::Thread first([&] {
        mutex_lock(&m);
        msleep(3);
        order.push_back("first-unlocks@" + std::to_string(c.now() / vclock::kMs));
        mutex_unlock(&m);
    });
    vclock::Thread second([&] {
        // The second thread asks at 1 ms, when the first already holds the lock, and waits until
        // the unlock at 3 ms. Both entries therefore read 3.
        msleep(1);
        mutex_lock(&m);
        order.push_back("second-locks@" + std::to_string(c.now() / vclock::kMs));
        mutex_unlock(&m);
    });
    first.join();
    second.join();
    EXPECT_EQ(order, (std::vector<std::string>{"first-unlocks@3", "second-locks@3"}));
}

TEST(KernelClockDeathTest, AScheduledActionThatBlocksOnASemaphoreIsRefused) {
    // The semaphore starts at 0, so down() has to block. It is static so that the captureless
    // action can reach it. The action is due at 1 ms, and msleep(2) carries the clock past that
    // point.
    EXPECT_DEATH(
        {
            static struct semaphore sem;
            sema_init(&sem, 0);
            vclock::Clock &c = vclock::Clock::instance();
            c.at(1 * vclock::kMs, [] { down(&sem); });
            msleep(2);
        },
        "vclock: an action scheduled with Clock::at tried to block on semaphore; "
        "actions run while time stands still and must not sleep or wait");
}

// A runner prints its steps to stdout, which is fully buffered when it is a pipe: an abort of the
// run must not lose the lines printed before it.
struct AbortCase {
    const char *name;
    std::function<void()> fault;
};

// Runs fault in a child whose stdout is a pipe after it printed one line; gives what the pipe got
// and whether the child ended by SIGABRT.
std::string piped_stdout_of(const std::function<void()> &fault, bool *aborted) {
    // When the pipe cannot be made, *aborted is left untouched, so the caller must set it
    // beforehand.
    int fds[2];
    if (pipe(fds) != 0) {
        return "pipe failed";
    }
    // Text still buffered at the fork would be copied into the child and could turn up in the pipe
    // as well.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
        // Full buffering keeps the next line in memory, so it reaches the pipe only if the abort
        // path flushes stdout.
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
        std::printf("runner: step 1 passed\n");
        fault();
        // If the fault returns, this line reaches the pipe and the child exits with 0, so both of
        // the caller's checks fail.
        std::printf("runner: not reached\n");
        std::fflush(stdout);
        _exit(0);
    }
    // While the parent kept its own write end open, the read loop below would never see the end of
    // the pipe.
    close(fds[1]);
    std::string out;
    char buf[256];
    // The pipe is drained before waitpid, so a child with much output cannot block on a full pipe
    // while the parent waits for its end.
    for (ssize_t n; (n = read(fds[0], buf, sizeof(buf))) > 0;) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    *aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    return out;
}

TEST(KernelAbortOutput, LinesPrintedBeforeABugOrADeadlockReachAPipedStdout) {
    const AbortCase cases[] = {
        {"BUG", [] { BUG(); }},
        {"deadlock", take_in_opposite_orders},
        {"blocking action",
         [] {
             vclock::Clock &c = vclock::Clock::instance();
             // The action is set relative to the current time and sleeps inside itself, which is
             // refused. The msleep after it moves time on to the action.
             c.at(c.now() + vclock::kMs, [&c] { c.sleep_for(vclock::kMs); });
             msleep(2);
         }},
    };
    for (const AbortCase &k : cases) {
        bool aborted = false;
        // The comparison is exact, so a lost line, a line printed twice and the "not reached" line
        // each fail it.
        EXPECT_EQ(piped_stdout_of(k.fault, &aborted), "runner: step 1 passed\n") << k.name;
        EXPECT_TRUE(aborted) << k.name;
    }
}

}  // namespace
