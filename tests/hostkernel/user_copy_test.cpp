/*
 * Exercises a simulated kernel's user-memory copies, device-node permissions and module lifetime
 * by loading hk_test_chardev and acting on /dev/hk_test as simulated user processes. UserCopyTest
 * loads the module with its default parameters before each test, while NodeModeTest leaves loading
 * to the test body so that each row can choose the node's mode. The copy test places a request in
 * process memory, arms a fault at a chosen byte and reads the results back from the same memory.
 * The remaining tests follow what the module holds, such as an open file, a device number region
 * or a class, through unloading and failed loads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

#include <linux/device.h>
#include <linux/fs.h>
#include <linux/uaccess.h>

namespace {

// Its address is the ioctl argument, so the layout must agree with what the module reads. The
// caller fills in buf and len; not_copied comes back as the number of bytes a copy fell short.
struct Req {
    unsigned long buf;
    unsigned int len;
    unsigned int not_copied;
};

class UserCopyTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the bodies can rely on the module
    // being loaded.
    void SetUp() override { ASSERT_EQ(kernel.insmod("hk_test_chardev"), 0); }

    // Declared before kernel, which is built on this object's bus and must be destroyed first.
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

TEST_F(UserCopyTest, NodeIsRootOnlyByDefault) {
    auto node = kernel.node("/dev/hk_test");
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->uid, 0u);
    EXPECT_EQ(node->mode, 0600u);
    hk::UserProcess user(1000, 1000);
    EXPECT_EQ(user.open("/dev/hk_test", O_RDWR), -EACCES);
    hk::UserProcess root;
    EXPECT_GE(root.open("/dev/hk_test", O_RDWR), 0);
    // Root gets past the mode check but not past a missing node, so the two errors stay distinct.
    EXPECT_EQ(root.open("/dev/nothing", O_RDWR), -ENOENT);
}

// A caller's access to a root-owned node of a given mode: the owner's bits apply to its owner, the
// group's to a member of its group, the others' to the rest, and root passes.
struct NodeAccess {
    const char *name;
    int mode;
    unsigned uid;
    unsigned gid;
    int flags;
    bool allowed;
};

class NodeModeTest : public ::testing::TestWithParam<NodeAccess> {
  protected:
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

TEST_P(NodeModeTest, OpenChecksTheCallersClassOfBits) {
    const NodeAccess &a = GetParam();
    // std::to_string writes the mode in decimal: octal 0640 is passed as "416". The node->mode
    // check below confirms that it arrives as the same number.
    ASSERT_EQ(kernel.insmod("hk_test_chardev", "node_mode=" + std::to_string(a.mode)), 0);
    auto node = kernel.node("/dev/hk_test");
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->uid, 0u);
    EXPECT_EQ(node->gid, 0u);
    EXPECT_EQ(node->mode, static_cast<unsigned>(a.mode));
    hk::UserProcess p(a.uid, a.gid);
    int fd = p.open("/dev/hk_test", a.flags);
    if (a.allowed) {
        EXPECT_GE(fd, 0);
    } else {
        EXPECT_EQ(fd, -EACCES);
    }
}

// The 0606 row has a caller with gid 0, so the middle digit 0 decides and the last digit 6, which
// would allow reading, is not consulted. Each row's name becomes part of the test's name, so it
// must be unique and hold only characters gtest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Modes, NodeModeTest,
    ::testing::Values(NodeAccess{"GroupReadsGroupReadable", 0640, 1000, 0, O_RDONLY, true},
                      NodeAccess{"GroupCannotWriteGroupReadOnly", 0640, 1000, 0, O_RDWR, false},
                      NodeAccess{"OtherCannotReadWithoutOtherBits", 0640, 1000, 1000, O_RDONLY, false},
                      NodeAccess{"GroupBitsRuleAGroupMemberEvenWhenOtherBitsAllow", 0606, 1000, 0, O_RDONLY,
                                 false},
                      NodeAccess{"OtherWritesOtherWritable", 0602, 1000, 1000, O_WRONLY, true},
                      NodeAccess{"OtherCannotReadWriteOnly", 0602, 1000, 1000, O_RDONLY, false},
                      NodeAccess{"RootPassesWhateverTheMode", 0400, 0, 0, O_RDWR, true}),
    [](const ::testing::TestParamInfo<NodeAccess> &p) { return std::string(p.param.name); });

TEST_F(UserCopyTest, FaultAtByteKGivesShortCountAndZeroFilledTail) {
    hk::UserProcess p;
    int fd = p.open("/dev/hk_test", O_RDWR);
    ASSERT_GE(fd, 0);
    std::uint64_t buf = p.map(8);
    const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    p.poke(buf, data, sizeof(data));
    // The request lives in its own mapping, apart from buf, so the fault armed inside buf does not
    // disturb reading it or writing it back.
    std::uint64_t req_addr = p.map(sizeof(Req));
    Req req{static_cast<unsigned long>(buf), 8, 0};
    p.poke(req_addr, &req, sizeof(req));

    p.fault_at(buf + 5);  // k = 5
    // The copy-in stops at byte 5 (3 bytes short) and the tail reads as zero; the reversed
    // copy-out then stops at the same byte.
    ASSERT_EQ(p.ioctl(fd, 1, req_addr), -EFAULT);
    Req back{};
    p.peek(req_addr, &back, sizeof(back));
    // Both copies fall short by the same 3 bytes, so this value alone does not tell which of them
    // was reported.
    EXPECT_EQ(back.not_copied, 8u - 5u);
    // After the copy-in the module holds 1 2 3 4 5 0 0 0, which reversed is 0 0 0 5 4 3 2 1. The
    // first five of those reach the buffer before the fault.
    EXPECT_EQ(p.peek(buf, 5), (std::vector<std::uint8_t>{0, 0, 0, 5, 4}));
}

TEST(UserCopy, UnmappedUserAddressCopiesNothing) {
    std::uint8_t k[32];
    // A non-zero fill makes the zeroing visible: a failed copy that left the buffer untouched
    // would still show 0xAA.
    std::memset(k, 0xAA, sizeof(k));
    // Outside any process, and at an address no process mapped.
    EXPECT_EQ(copy_from_user(k, reinterpret_cast<const void *>(0x1234), sizeof(k)), sizeof(k));
    EXPECT_EQ(std::vector<std::uint8_t>(k, k + 32), std::vector<std::uint8_t>(32, 0));
    EXPECT_EQ(copy_to_user(reinterpret_cast<void *>(0x1234), k, sizeof(k)), sizeof(k));
}

TEST_F(UserCopyTest, AnOpenFileKeepsItsModuleLoaded) {
    {
        hk::UserProcess p;
        int fd = p.open("/dev/hk_test", O_RDWR);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(kernel.rmmod("hk_test_chardev"), -EBUSY);
        EXPECT_TRUE(kernel.loaded("hk_test_chardev"));
        EXPECT_EQ(p.close(fd), 0);
        fd = p.open("/dev/hk_test", O_RDWR);
        ASSERT_GE(fd, 0);
    }  // the process exits with the file open: its files are released
    EXPECT_EQ(kernel.rmmod("hk_test_chardev"), 0);
}

TEST_F(UserCopyTest, RegionsAndClassesAreListedWhileHeld) {
    // Dynamic majors come from the top.
    EXPECT_EQ(kernel.chrdev_regions(), (std::map<unsigned, std::string>{{511, "hk_test"}}));
    EXPECT_EQ(kernel.classes(), std::vector<std::string>{"hk_test_class"});
    dev_t other = 0;
    // Takes 510, the next major below the module's 511.
    ASSERT_EQ(alloc_chrdev_region(&other, 0, 1, "other"), 0);
    struct device_class *cls = class_create(nullptr, "other_class");
    EXPECT_EQ(kernel.chrdev_regions(), (std::map<unsigned, std::string>{{510, "other"}, {511, "hk_test"}}));
    EXPECT_EQ(kernel.classes(), (std::vector<std::string>{"hk_test_class", "other_class"}));
    // Unloading removes the module's own region and class; the two made by the test stay listed
    // until it releases them itself.
    ASSERT_EQ(kernel.rmmod("hk_test_chardev"), 0);
    EXPECT_EQ(kernel.chrdev_regions(), (std::map<unsigned, std::string>{{510, "other"}}));
    EXPECT_EQ(kernel.classes(), std::vector<std::string>{"other_class"});
    class_destroy(cls);
    unregister_chrdev_region(other, 1);
    EXPECT_TRUE(kernel.chrdev_regions().empty());
    EXPECT_TRUE(kernel.classes().empty());
}

TEST_F(UserCopyTest, FailedInitUnwindsTheDevice) {
    // SetUp has already loaded the module, so it is unloaded first to let the failing loads start
    // without a node.
    ASSERT_EQ(kernel.rmmod("hk_test_chardev"), 0);
    EXPECT_FALSE(kernel.node("/dev/hk_test").has_value());
    EXPECT_EQ(kernel.insmod("hk_test_chardev", "fail_init=1"), -EIO);
    EXPECT_FALSE(kernel.node("/dev/hk_test").has_value());
    {
        // The inner scope ends the fault before the last insmod, which has to succeed.
        hk::ScopedFault fault(hk::FaultSite::ClassCreate);
        EXPECT_EQ(kernel.insmod("hk_test_chardev"), -ENOMEM);
    }
    EXPECT_EQ(kernel.insmod("hk_test_chardev"), 0);
    EXPECT_TRUE(kernel.node("/dev/hk_test").has_value());
    // Checked with the module loaded again, so a block kept by either failed load would show up
    // here.
    EXPECT_EQ(kernel.live_allocations(), 0u);
}

}  // namespace
