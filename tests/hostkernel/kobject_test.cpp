// kobjects as sysfs directories: attribute files read and written by user processes with the
// page and the NUL-terminated copy sysfs gives, modes, taken names, and the last put.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

#include <linux/errno.h>
#include <linux/kobject.h>

namespace {

std::string g_stored;
size_t g_stored_count = 0;
// Counts releases over every kobject that uses g_ktype, so a case with two kobjects expects 2 at
// its end.
int g_released = 0;

ssize_t show_value(struct kobject *kobj, struct kobj_attribute *attr, char *buf) {
    // The page is zeroed and PAGE_SIZE long.
    for (int i = 0; i < 4096; ++i) {
        // One stray byte turns the read into -EFAULT, so each read that succeeds below also proves
        // the page was clear.
        if (buf[i] != 0) {
            return -EFAULT;
        }
    }
    // The returned length is what the reader gets as its byte count: "dev_rc:rw\n" gives 10.
    return std::snprintf(buf, 4096, "%s:%s\n", kobj->name, attr->attr.name);
}

ssize_t store_value(struct kobject *kobj, struct kobj_attribute *attr, const char *buf, size_t count) {
    (void)kobj;
    (void)attr;
    g_stored = buf;  // relies on the terminator
    g_stored_count = count;
    return static_cast<ssize_t>(count);
}

// Frees nothing, because the kobjects that use this type live on the stack of the test cases; it
// just counts.
void release(struct kobject *kobj) {
    (void)kobj;
    ++g_released;
}

struct kobj_attribute g_rw = __ATTR(rw, 0644, show_value, store_value);
struct kobj_attribute g_ro = __ATTR(ro, 0444, show_value, nullptr);
// Has no show function, which a reader who gets past the mode 0200 finds out as -EIO.
struct kobj_attribute g_wo = __ATTR(wo, 0200, nullptr, store_value);
// The null entry ends the list; without it the walk over the default attributes would run past the
// array.
struct attribute *g_attrs[] = {&g_rw.attr, &g_ro.attr, &g_wo.attr, nullptr};
struct kobj_type g_ktype = {release, &kobj_sysfs_ops, g_attrs};

class KobjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_stored.clear();
        g_released = 0;
    }

    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

TEST_F(KobjectTest, AttributesReadAndWriteThroughTheKtype) {
    // Zeroed before the init, and kept alive until its last put since sysfs refers to it.
    struct kobject kobj {};
    ASSERT_EQ(kobject_init_and_add(&kobj, &g_ktype, nullptr, "%s", "dev_rc"), 0);
    hk::UserProcess root;
    hk::UserProcess user(1000, 1000);
    std::string text;
    EXPECT_EQ(root.read_file("/sys/dev_rc/rw", &text), 10);
    EXPECT_EQ(text, "dev_rc:rw\n");
    EXPECT_EQ(user.read_file("/sys/dev_rc/ro", &text), 10);
    // User 1000 gets the bits for others, and 0644 gives those read access alone.
    EXPECT_EQ(user.write_file("/sys/dev_rc/rw", "1"), -EACCES);
    EXPECT_EQ(user.read_file("/sys/dev_rc/wo", &text), -EACCES);
    EXPECT_EQ(root.read_file("/sys/dev_rc/wo", &text), -EIO);  // root reaches the ktype's show
    // Being root does not help here: the file has no write bit and no store, and the refusal is
    // -EACCES, unlike the -EIO of the read above.
    EXPECT_EQ(root.write_file("/sys/dev_rc/ro", "1"), -EACCES);
    EXPECT_EQ(root.write_file("/sys/dev_rc/wo", "12"), 2);
    EXPECT_EQ(g_stored, "12");
    // A whole page reaches the handler, terminated; more is refused and an empty write calls nothing.
    EXPECT_EQ(root.write_file("/sys/dev_rc/rw", std::string(4096, 'a')), 4096);
    // g_stored was copied up to the terminator, so a size of 4096 shows that the NUL sits right
    // behind a full page of data.
    EXPECT_EQ(g_stored.size(), 4096u);
    EXPECT_EQ(g_stored_count, 4096u);
    EXPECT_EQ(root.write_file("/sys/dev_rc/rw", std::string(4097, 'b')), -E2BIG);
    EXPECT_EQ(root.write_file("/sys/dev_rc/rw", ""), 0);
    // Still the 4096 bytes of 'a' from before: neither the oversized nor the empty write reached
    // store_value.
    EXPECT_EQ(g_stored.size(), 4096u);
    EXPECT_EQ(g_stored[0], 'a');

    struct kobject twin {};
    EXPECT_EQ(kobject_init_and_add(&twin, &g_ktype, nullptr, "dev_rc"), -EEXIST);
    // A failed add still leaves an initialised kobject holding a reference, so the caller must put
    // it, and that put runs release.
    kobject_put(&twin);
    EXPECT_EQ(g_released, 1);
    // Putting the twin must not take away the directory of the same name, which belongs to kobj.
    EXPECT_EQ(root.read_file("/sys/dev_rc/rw", &text), 10);  // the first one is untouched

    kobject_put(&kobj);
    EXPECT_EQ(g_released, 2);
    EXPECT_EQ(root.read_file("/sys/dev_rc/rw", &text), -ENOENT);
}

TEST_F(KobjectTest, ChildDirectoriesFilesAndTheAddFault) {
    // This kobject is allocated by the kernel side, not by the test, so its last put has to free
    // it; the live_allocations check below depends on that.
    struct kobject *parent = kobject_create_and_add("top", nullptr);
    ASSERT_NE(parent, nullptr);
    struct kobject child {};
    // The name is a format: "child%d" with 2 makes the directory child2.
    ASSERT_EQ(kobject_init_and_add(&child, &g_ktype, parent, "child%d", 2), 0);
    struct kobj_attribute extra = __ATTR(extra, 0444, show_value, nullptr);
    EXPECT_EQ(sysfs_create_file(&child, &extra.attr), 0);
    EXPECT_EQ(sysfs_create_file(&child, &extra.attr), -EEXIST);
    hk::UserProcess root;
    std::string text;
    EXPECT_EQ(root.read_file("/sys/top/child2/extra", &text), 13);
    EXPECT_EQ(text, "child2:extra\n");
    // extra is a local of this case, so its file is removed while the attribute still exists.
    sysfs_remove_file(&child, &extra.attr);
    EXPECT_EQ(root.read_file("/sys/top/child2/extra", &text), -ENOENT);
    kobject_put(&child);
    kobject_put(parent);
    EXPECT_EQ(kernel.live_allocations(), 0u);

    // Makes the creation of an attribute file fail during the add. The whole add must then be
    // undone, leaving no noattr directory with some of its files.
    hk::ScopedFault failed_file(hk::FaultSite::SysfsCreateFile);
    struct kobject noattr {};
    EXPECT_EQ(kobject_init_and_add(&noattr, &g_ktype, nullptr, "noattr"), -ENOMEM);
    kobject_put(&noattr);
    EXPECT_EQ(root.read_file("/sys/noattr/ro", &text), -ENOENT);

    // Here the add itself fails, with the same duties as before: -ENOMEM, a put by the caller, and
    // nothing to read in sysfs.
    hk::ScopedFault failed_add(hk::FaultSite::KobjectAdd);
    struct kobject failed {};
    EXPECT_EQ(kobject_init_and_add(&failed, &g_ktype, nullptr, "later"), -ENOMEM);
    kobject_put(&failed);
    EXPECT_EQ(root.read_file("/sys/later/rw", &text), -ENOENT);
}

TEST_F(KobjectTest, AChildHoldsItsParentUntilItLeavesSysfs) {
    struct kobject parent {};
    ASSERT_EQ(kobject_init_and_add(&parent, &g_ktype, nullptr, "holder"), 0);
    struct kobject child {};
    ASSERT_EQ(kobject_init_and_add(&child, &g_ktype, &parent, "held"), 0);
    // Drops the reference of the test itself. The child holds another, so release has not run and
    // the parent's files can still be read.
    kobject_put(&parent);
    EXPECT_EQ(g_released, 0);
    hk::UserProcess root;
    std::string text;
    EXPECT_EQ(root.read_file("/sys/holder/rw", &text), 10);
    kobject_put(&child);  // the child leaves, dropping the parent's last reference
    // One put gives two releases, the child's own and the parent's that followed from it.
    EXPECT_EQ(g_released, 2);
    EXPECT_EQ(root.read_file("/sys/holder/rw", &text), -ENOENT);
}

}  // namespace
