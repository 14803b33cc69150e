// What a reviewer finds by eye fails the run instead: a spinlock left held when a driver entry
// point, a module's init or a test case returns, any lock left held at a module's exit, and
// character-device numbers, devices, cdevs or classes given back that the module does not hold.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>
#include <string>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

#include <linux/spinlock.h>

namespace {

// Where the module took its lock: the function may be inlined into its caller in optimised builds,
// the module is named either way.
const std::string kTakenInModule = ", taken at [A-Za-z_]+\\+0x[0-9a-f]+ \\[hk_test_locks\\]: [^ /]+/[0-9]+\n";

struct EntryCase {
    const char *leave;
    std::function<void(hk::UserProcess &, int fd)> call;  // reaches the entry point
    const char *returned;                                 // what the report names as returning
};

class LockLeftHeldTest : public ::testing::TestWithParam<EntryCase> {
  protected:
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

TEST_P(LockLeftHeldTest, ASpinlockHeldOnReturnToUserSpaceFailsNamingItAndTheEntryPoint) {
    const EntryCase &c = GetParam();
    ASSERT_EQ(kernel.insmod("hk_test_locks", std::string("leave=") + c.leave), 0);
    EXPECT_DEATH(
        {
            hk::UserProcess proc;
            int fd = std::string(c.leave) == "open" ? -1 : proc.open("/dev/hk_locks", O_RDWR);
            c.call(proc, fd);
        },
        std::string("BUG: ") + c.returned +
            "\\+0x0 \\[hk_test_locks\\] returned with spinlock leak_lock held" + kTakenInModule);
}

const EntryCase kEntryCases[] = {
    {"open", [](hk::UserProcess &p, int) { p.open("/dev/hk_locks", O_RDWR); }, "open hk_locks_open"},
    {"release", [](hk::UserProcess &p, int fd) { p.close(fd); }, "release hk_locks_release"},
    {"read", [](hk::UserProcess &p, int fd) { p.read(fd, 0x10000000, 8); }, "read hk_locks_read"},
    {"write", [](hk::UserProcess &p, int fd) { p.write(fd, 0x10000000, 8); }, "write hk_locks_write"},
    {"ioctl", [](hk::UserProcess &p, int fd) { p.ioctl(fd, 0, 0); }, "ioctl hk_locks_ioctl"},
    {"mmap", [](hk::UserProcess &p, int fd) { p.mmap(fd, 4096, 0); }, "mmap hk_locks_mmap"},
};
INSTANTIATE_TEST_SUITE_P(EntryPoints, LockLeftHeldTest, ::testing::ValuesIn(kEntryCases),
                         [](const auto &entry) { return std::string(entry.param.leave); });

class ModuleLocksTest : public ::testing::Test {
  protected:
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

TEST_F(ModuleLocksTest, AnInitOrExitReturningWithALockHeldFails) {
    EXPECT_DEATH(
        kernel.insmod("hk_test_locks", "leave=init"),
        "BUG: the init of module hk_test_locks returned with spinlock leak_lock held" + kTakenInModule);
    struct Case {
        const char *leave;
        const char *lock;
    };
    for (const Case &c : {Case{"exit", "spinlock leak_lock"}, Case{"exit_mutex", "mutex leak_mutex"}}) {
        EXPECT_DEATH(
            {
                kernel.insmod("hk_test_locks", std::string("leave=") + c.leave);
                kernel.rmmod("hk_test_locks");
            },
            std::string("BUG: the exit of module hk_test_locks returned with ") + c.lock + " held" +
                kTakenInModule)
            << c.leave;
    }
}

// A driver may return to user space holding a sleeping lock on purpose; the module going away with
// it still held is the bug.
TEST_F(ModuleLocksTest, AMutexHeldAcrossCallsIsAllowedUntilTheExit) {
    ASSERT_EQ(kernel.insmod("hk_test_locks"), 0);
    auto hold = [](hk::UserProcess &proc, unsigned release) {
        int fd = proc.open("/dev/hk_locks", O_RDWR);
        EXPECT_EQ(proc.ioctl(fd, 1, 0), 0);
        if (release != 0) {
            EXPECT_EQ(proc.ioctl(fd, 2, 0), 0);
        }
        EXPECT_EQ(proc.close(fd), 0);
    };
    EXPECT_DEATH(
        {
            hk::UserProcess proc;
            hold(proc, 0);
            kernel.rmmod("hk_test_locks");
        },
        "BUG: the exit of module hk_test_locks returned with mutex leak_mutex held, taken at "
        "hk_locks_ioctl\\+0x[0-9a-f]+ \\[hk_test_locks\\]: [^ /]+/[0-9]+\n");
    hk::UserProcess proc;
    hold(proc, 1);
    EXPECT_EQ(kernel.rmmod("hk_test_locks"), 0);
}

TEST_F(ModuleLocksTest, WhatTheModuleDoesNotHoldCannotBeGivenBack) {
    const std::string caller =
        ", called from (hk_locks_exit|cleanup_module)\\+0x[0-9a-f]+ \\[hk_test_locks\\]";
    struct Case {
        const char *unheld;
        std::string report;
    };
    const Case cases[] = {
        {"region", "BUG: unregister_chrdev_region\\([0-9]+:1, 1\\) of a region not held" + caller +
                       "\nno region of major [0-9]+ is registered\n"},
        {"device",
         "BUG: device_destroy of device [0-9]+:1 that class hk_locks_class does not hold" + caller + "\n"},
        {"cdev", "BUG: cdev_del of a cdev that is not added" + caller + "\n"},
        {"class", "BUG: class_destroy of a class that does not exist" + caller + "\n"},
        // The kernel gives back only the exact range registered: another count leaves it held.
        {"region_count", "BUG: unregister_chrdev_region\\([0-9]+:0, 2\\) of a region not held" + caller +
                             "\nmajor [0-9]+ holds \"hk_locks\" from [0-9]+:0, 1 numbers\n"},
        // device_destroy looks for the number only within the class it is given.
        {"device_class",
         "BUG: device_destroy of device [0-9]+:0 that class hk_locks_other does not hold" + caller + "\n"},
    };
    for (const Case &c : cases) {
        EXPECT_DEATH(
            {
                kernel.insmod("hk_test_locks", std::string("unheld=") + c.unheld);
                kernel.rmmod("hk_test_locks");
            },
            c.report)
            << c.unheld;
    }
}

TEST(ReturnToUser, ASpinlockStillHeldAtTheEndOfACaseFailsIt) {
    DEFINE_SPINLOCK(case_lock);
    spin_lock(&case_lock);
    EXPECT_DEATH(hk::return_to_user("the case"),
                 "BUG: the case returned with spinlock case_lock held, taken at ");
    spin_unlock(&case_lock);
    hk::return_to_user("the case");
}

}  // namespace
