// Locks work once set up, by their init function or a static initialiser; the first use of one that
// never was (zeroed memory only) is a kernel bug that fails the run, naming the operation and where
// the lock lies. A test can act on a device node the instant device_create makes it, as a user
// process that opens it at once would.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

#include <linux/mutex.h>
#include <linux/semaphore.h>
#include <linux/spinlock.h>

namespace {

// One lock of each kind, so a single zeroed object serves every row of the table of uses below.
struct Locks {
    struct mutex m;
    struct semaphore s;
    spinlock_t l;
};

DEFINE_MUTEX(g_defined_mutex);
DEFINE_SEMAPHORE(g_defined_sem);
DEFINE_SPINLOCK(g_defined_spin);
// Each initialiser is handed the very lock it sets up, which is why g_initialised appears in its
// own definition.
Locks g_initialised = {__MUTEX_INITIALIZER(g_initialised.m), __SEMAPHORE_INITIALIZER(g_initialised.s, 1),
                       __SPIN_LOCK_UNLOCKED(g_initialised.l)};

// Leaves the three locks free again. The semaphore has to come in with a count of 1: at 0 the
// first down would wait for an up that nobody makes.
void take_and_release(struct mutex *m, struct semaphore *s, spinlock_t *l) {
    mutex_lock(m);
    mutex_unlock(m);
    // The trylocks report in opposite ways: mutex_trylock gives 1 when it got the lock, while
    // down_trylock below gives 1 when it did not, as down has already taken the count to 0.
    EXPECT_EQ(mutex_trylock(m), 1);
    mutex_unlock(m);
    down(s);
    EXPECT_EQ(down_trylock(s), 1);
    up(s);
    unsigned long flags;
    spin_lock_irqsave(l, flags);
    spin_unlock_irqrestore(l, flags);
}

TEST(KernelLockInit, EveryWayOfSettingALockUpGivesOneThatWorks) {
    // Starts from the same zeroed memory that the death test below shows to be refused, so the
    // three init calls are what makes it usable.
    Locks zeroed{};
    mutex_init(&zeroed.m);
    sema_init(&zeroed.s, 1);
    spin_lock_init(&zeroed.l);
    take_and_release(&zeroed.m, &zeroed.s, &zeroed.l);
    take_and_release(&g_defined_mutex, &g_defined_sem, &g_defined_spin);
    take_and_release(&g_initialised.m, &g_initialised.s, &g_initialised.l);
}

// op, kind and setup are pasted into the expected report, so they must match its wording exactly;
// use performs the one operation under test.
struct UseCase {
    const char *op;
    const char *kind;
    const char *setup;
    void (*use)(Locks *);
};

// googletest finds this by the argument's type and prints the operation's name for a parameter
// instead of its raw bytes.
void PrintTo(const UseCase &c, std::ostream *os) {
    *os << c.op;
}

constexpr const char *kMutexSetup = "mutex_init or DEFINE_MUTEX";
constexpr const char *kSemSetup = "sema_init or DEFINE_SEMAPHORE";
constexpr const char *kSpinSetup = "spin_lock_init or DEFINE_SPINLOCK";

// Releasing operations have rows too: an unlock or up on a lock that was not set up must be
// reported just like an attempt to take it.
const UseCase kUses[] = {
    {"mutex_lock", "mutex", kMutexSetup, [](Locks *k) { mutex_lock(&k->m); }},
    {"mutex_lock_interruptible", "mutex", kMutexSetup,
     [](Locks *k) { (void)mutex_lock_interruptible(&k->m); }},
    {"mutex_trylock", "mutex", kMutexSetup, [](Locks *k) { (void)mutex_trylock(&k->m); }},
    {"mutex_unlock", "mutex", kMutexSetup, [](Locks *k) { mutex_unlock(&k->m); }},
    {"down", "semaphore", kSemSetup, [](Locks *k) { down(&k->s); }},
    {"down_interruptible", "semaphore", kSemSetup, [](Locks *k) { (void)down_interruptible(&k->s); }},
    {"down_killable", "semaphore", kSemSetup, [](Locks *k) { (void)down_killable(&k->s); }},
    {"down_trylock", "semaphore", kSemSetup, [](Locks *k) { (void)down_trylock(&k->s); }},
    {"down_timeout", "semaphore", kSemSetup, [](Locks *k) { (void)down_timeout(&k->s, 1); }},
    {"up", "semaphore", kSemSetup, [](Locks *k) { up(&k->s); }},
    {"spin_lock", "spinlock", kSpinSetup, [](Locks *k) { spin_lock(&k->l); }},
    {"spin_lock_irqsave", "spinlock", kSpinSetup,
     [](Locks *k) {
         unsigned long flags;
         spin_lock_irqsave(&k->l, flags);
         (void)flags;
     }},
    {"spin_lock_irq", "spinlock", kSpinSetup, [](Locks *k) { spin_lock_irq(&k->l); }},
    {"spin_lock_bh", "spinlock", kSpinSetup, [](Locks *k) { spin_lock_bh(&k->l); }},
    {"spin_trylock", "spinlock", kSpinSetup, [](Locks *k) { (void)spin_trylock(&k->l); }},
    {"spin_unlock", "spinlock", kSpinSetup, [](Locks *k) { spin_unlock(&k->l); }},
    {"spin_unlock_irqrestore", "spinlock", kSpinSetup, [](Locks *k) { spin_unlock_irqrestore(&k->l, 0); }},
    {"spin_unlock_irq", "spinlock", kSpinSetup, [](Locks *k) { spin_unlock_irq(&k->l); }},
    {"spin_unlock_bh", "spinlock", kSpinSetup, [](Locks *k) { spin_unlock_bh(&k->l); }},
};

class KernelLockUseDeathTest : public ::testing::TestWithParam<UseCase> {};

TEST_P(KernelLockUseDeathTest, AZeroedLockThatWasNeverSetUpIsABugAtItsFirstUse) {
    const UseCase &c = GetParam();
    // For the row "down" this reads: BUG: down on an uninitialised semaphore at 0x..., then the
    // task, then a line naming sema_init or DEFINE_SEMAPHORE. The address and the process number
    // vary, so they are patterns.
    std::string want = std::string("BUG: ") + c.op + " on an uninitialised " + c.kind +
                       " at 0x[0-9a-f]+: insmod/[0-9]+\nthe " + c.kind + " was not set up by " + c.setup +
                       " before its use\n";
    // The statement runs in a child process, so the fatal report ends the child and the remaining
    // rows still get their turn.
    EXPECT_DEATH(
        {
            static Locks zeroed{};
            c.use(&zeroed);
        },
        want);
}

// The operation becomes part of the test's name, so a new row needs a unique op made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Uses, KernelLockUseDeathTest, ::testing::ValuesIn(kUses),
                         [](const auto &param_info) { return std::string(param_info.param.op); });

class NodeCreatedTest : public ::testing::Test {
  protected:
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

// The test module's gate is a semaphore at 0: a user opens it (3) and passes it (2) while the
// module's init is still inside device_create.
TEST_F(NodeCreatedTest, AUserActsOnTheNodeBeforeTheDriverHasItsDeviceBack) {
    hk::UserProcess user;
    std::vector<std::string> seen;
    std::vector<long> results;
    // Runs inside insmod, at the moment the node appears, and works on locals of this case by
    // reference.
    hk::on_node_created([&](const std::string &path) {
        seen.push_back(path);
        int fd = user.open(path, O_RDWR);
        // A failure here returns from the callback alone, not from the test; results then stays
        // short and the comparison below fails too.
        ASSERT_GE(fd, 0);
        // The order matters: the gate starts at 0, so it has to be opened with 3 before 2 can pass
        // it.
        results.push_back(user.ioctl(fd, 3, 0));
        results.push_back(user.ioctl(fd, 2, 0));
        user.close(fd);
    });
    ASSERT_EQ(kernel.insmod("hk_test_chardev"), 0);
    // Must be cleared before the second insmod. With late_gate=1 the callback would use the gate
    // ahead of its setup, which is the fatal bug the next case provokes on purpose.
    hk::on_node_created(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"/dev/hk_test"}));
    // Exactly two zeros: the callback ran once and both of its ioctls succeeded.
    EXPECT_EQ(results, (std::vector<long>{0, 0}));

    // Set up after the node exists, the gate still works for a user who comes later.
    ASSERT_EQ(kernel.rmmod("hk_test_chardev"), 0);
    ASSERT_EQ(kernel.insmod("hk_test_chardev", "late_gate=1"), 0);
    int fd = user.open("/dev/hk_test", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(user.ioctl(fd, 3, 0), 0);
    EXPECT_EQ(user.ioctl(fd, 2, 0), 0);
    user.close(fd);
}

// The report names up because opening the gate is the first use made of it. The semaphore lies in
// the module, so its place is given as module plus offset, and the task is the user process, tool,
// instead of insmod.
TEST_F(NodeCreatedTest, ALockSetUpAfterItsNodeExistsIsABugForAUserWhoOpensItAtOnce) {
    EXPECT_DEATH(
        {
            hk::UserProcess user;
            hk::on_node_created([&](const std::string &path) {
                int fd = user.open(path, O_RDWR);
                // If the open fails, no ioctl is made and the expected report does not appear, so
                // EXPECT_DEATH itself fails the case.
                if (fd >= 0) {
                    user.ioctl(fd, 3, 0);
                }
            });
            kernel.insmod("hk_test_chardev", "late_gate=1");
        },
        "BUG: up on an uninitialised semaphore at hk_test_chardev\\+0x[0-9a-f]+: tool/[0-9]+\n"
        "the semaphore was not set up by sema_init or DEFINE_SEMAPHORE before its use\n");
}

}  // namespace
