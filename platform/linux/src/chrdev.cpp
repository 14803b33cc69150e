// Character devices, device classes and the device nodes they create.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "state.h"

#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/fs.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/slab.h>

namespace hk::detail {

namespace {

// Read, write and execute rights of mode for a caller; root passes, as with CAP_DAC_OVERRIDE.
bool may_open(const DevNode &n, unsigned uid, unsigned gid, int flags) {
    if (uid == 0) {
        return true;
    }
    // Just one triple of bits counts, the first that matches: owner, then group, then others. With
    // mode 0640 the owner gets 6, the group 4 and others 0; an owner denied by the owner bits is
    // not rescued by wider group bits.
    unsigned bits = uid == n.uid ? (n.mode >> 6) & 7 : gid == n.gid ? (n.mode >> 3) & 7 : n.mode & 7;
    int acc = flags & O_ACCMODE;
    bool want_r = acc == O_RDONLY || acc == O_RDWR;
    bool want_w = acc == O_WRONLY || acc == O_RDWR;
    return (!want_r || (bits & 4) != 0) && (!want_w || (bits & 2) != 0);
}

std::string devt_text(dev_t devt) {
    return std::to_string(MAJOR(devt)) + ":" + std::to_string(MINOR(devt));
}

// A region of count numbers from `from` (a dynamic major when dynamic, returned in *dev).
int take_region(dev_t from, unsigned count, const char *name, bool dynamic, dev_t *dev) {
    // An injected failure comes before the table is touched, so the caller has nothing to undo.
    if (consume_fault(hk::FaultSite::ChrdevRegion)) {
        return -EBUSY;
    }
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    ChrdevRegion region{name != nullptr ? name : "", MINOR(from), count};
    if (!dynamic) {
        // The table is keyed by major alone: a second region under the same major is refused even
        // when its minors do not overlap the first.
        if (s.majors.count(MAJOR(from)) != 0) {
            return -EBUSY;
        }
        s.majors[MAJOR(from)] = region;
        return 0;
    }
    // Dynamic majors are handed out from the top, as the kernel does.
    for (unsigned major = 511; major >= 234; --major) {
        // The first free major from 511 down to 234 wins, so an empty table yields 511; when all
        // 278 are taken the call ends in -EBUSY.
        if (s.majors.count(major) == 0) {
            s.majors[major] = region;
            *dev = MKDEV(major, MINOR(from));
            return 0;
        }
    }
    return -EBUSY;
}

// Only a region as it was registered can go: anything else frees numbers that were never taken
// (or another driver's), or leaves this one's behind.
void release_region(dev_t from, unsigned count, const void *caller) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    auto it = s.majors.find(MAJOR(from));
    // Major, first minor and count must all match the registration. A region of 4 numbers released
    // as 2 is reported as a bug, not shrunk.
    if (it != s.majors.end() && it->second.baseminor == MINOR(from) && it->second.count == count) {
        s.majors.erase(it);
        return;
    }
    std::string held = it == s.majors.end()
                           ? "no region of major " + std::to_string(MAJOR(from)) + " is registered"
                           : "major " + std::to_string(MAJOR(from)) + " holds \"" + it->second.name +
                                 "\" from " + devt_text(MKDEV(MAJOR(from), it->second.baseminor)) + ", " +
                                 std::to_string(it->second.count) + " numbers";
    die({"BUG: unregister_chrdev_region(" + devt_text(from) + ", " + std::to_string(count) +
             ") of a region not held, called from " + code_name(caller),
         held});
}

}  // namespace

// Opens a node in two stages: under the lock it finds the node, checks the rights and looks up the
// cdev by device number; after that, with the lock released, it builds the inode and file and
// calls the driver's open. On success the caller owns *out and ends it with release_file; on
// failure *out is left untouched.
int open_node(const std::string &path, unsigned uid, unsigned gid, int flags, struct file **out) {
    State &s = state();
    cdev *cd = nullptr;
    DevNode info;
    {
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        auto it = s.nodes.find(path);
        if (it == s.nodes.end()) {
            return -ENOENT;
        }
        info = it->second.info;
        if (!may_open(info, uid, gid, flags)) {
            return -EACCES;
        }
        auto c = s.cdevs.find(info.devt);
        if (c == s.cdevs.end()) {
            return -ENXIO;  // a node without a driver behind it
        }
        cd = c->second;
    }
    // The driver's module stays loaded while the file is open.
    struct module *owner = cd->ops != nullptr ? cd->ops->owner : nullptr;
    (void)try_module_get(owner);
    auto *ino = new inode{};
    ino->i_rdev = static_cast<dev_t>(info.devt);
    // 0020000 is the character-device type bit, so a node of mode 0600 shows the driver 0020600.
    ino->i_mode = static_cast<umode_t>(info.mode | 0020000);
    ino->i_uid = info.uid;
    ino->i_gid = info.gid;
    ino->i_cdev = cd;
    auto *f = new file{};
    f->f_op = cd->ops;
    f->f_inode = ino;
    f->f_flags = static_cast<unsigned>(flags);
    int acc = flags & O_ACCMODE;
    // Works by exclusion because O_RDONLY is 0 and cannot be tested as a bit: O_RDWR differs from
    // both single modes and so gets both flags.
    f->f_mode = (acc != O_WRONLY ? FMODE_READ : 0) | (acc != O_RDONLY ? FMODE_WRITE : 0);
    int ret = 0;
    if (f->f_op != nullptr && f->f_op->open != nullptr) {
        LockBalance balance("open", reinterpret_cast<const void *>(f->f_op->open));
        ret = f->f_op->open(ino, f);
    }
    // A driver that refuses the open does not get a release call, so the file, the inode and the
    // module reference are dropped here.
    if (ret != 0) {
        delete f;
        delete ino;
        module_put(owner);
        return ret;
    }
    *out = f;
    return 0;
}

// Undoes open_node. The driver's return value is passed on, but the file is freed whatever it
// says, so f must not be used again after an error either.
int release_file(struct file *f) {
    int ret = 0;
    if (f->f_op != nullptr && f->f_op->release != nullptr) {
        LockBalance balance("release", reinterpret_cast<const void *>(f->f_op->release));
        ret = f->f_op->release(f->f_inode, f);
    }
    // Has to precede the deletes, as the owner is read through f.
    module_put(f->f_op != nullptr ? f->f_op->owner : nullptr);
    delete f->f_inode;
    delete f;
    return ret;
}

}  // namespace hk::detail

using namespace hk::detail;

extern "C" {

int register_chrdev_region(dev_t from, unsigned int count, const char *name) {
    return take_region(from, count, name, false, nullptr);
}

int alloc_chrdev_region(dev_t *dev, unsigned int baseminor, unsigned int count, const char *name) {
    // Major 0 is a placeholder here; take_region uses just the minor and writes the chosen number
    // to *dev.
    return take_region(MKDEV(0, baseminor), count, name, true, dev);
}

void unregister_chrdev_region(dev_t from, unsigned int count) {
    // The return address is taken in the exported function itself, so a bug report names the code
    // that called it and not this wrapper.
    release_region(from, count, __builtin_return_address(0));
}

void cdev_init(struct cdev *cdev, const struct file_operations *fops) {
    // Clears dev, count and added as well, so it belongs before cdev_add: on an added cdev it
    // would erase what cdev_del needs to remove the numbers.
    std::memset(cdev, 0, sizeof(*cdev));
    cdev->ops = fops;
}

struct cdev *cdev_alloc(void) {
    return static_cast<struct cdev *>(kzalloc(sizeof(struct cdev), GFP_KERNEL));
}

int cdev_add(struct cdev *cdev, dev_t dev, unsigned int count) {
    if (consume_fault(hk::FaultSite::CdevAdd)) {
        return -ENOMEM;
    }
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // Checks the whole range before entering any number, so a clash in the middle leaves no
    // partial registration behind.
    for (unsigned i = 0; i < count; ++i) {
        if (s.cdevs.count(dev + i) != 0) {
            return -EBUSY;
        }
    }
    cdev->dev = dev;
    cdev->count = count;
    cdev->added = 1;
    for (unsigned i = 0; i < count; ++i) {
        s.cdevs[dev + i] = cdev;
    }
    return 0;
}

// Takes the numbers out of the table but does not free the cdev; that memory stays with its owner,
// as in unregister_chrdev, which calls kfree afterwards.
void cdev_del(struct cdev *cdev) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    if (cdev->added == 0) {
        die({"BUG: cdev_del of a cdev that is not added, called from " +
             code_name(__builtin_return_address(0))});
    }
    for (unsigned i = 0; i < cdev->count; ++i) {
        s.cdevs.erase(cdev->dev + i);
    }
    cdev->added = 0;
}

int register_chrdev(unsigned int major, const char *name, const struct file_operations *fops) {
    const void *caller = __builtin_return_address(0);
    dev_t dev = MKDEV(major, 0);
    // With major 0 the chosen number overwrites dev, and the steps below use it; with a fixed
    // major dev keeps its value. Major 0 on an empty table thus returns 511, a fixed major returns
    // 0.
    int ret = take_region(dev, 256, name, major == 0, &dev);
    if (ret != 0) {
        return ret;
    }
    struct cdev *cd = cdev_alloc();
    if (cd == nullptr) {
        release_region(dev, 256, caller);
        return -ENOMEM;
    }
    cdev_init(cd, fops);
    ret = cdev_add(cd, dev, 256);
    if (ret != 0) {
        // Undoes the steps in reverse: the cdev was not entered, so it needs a plain kfree and no
        // cdev_del.
        kfree(cd);
        release_region(dev, 256, caller);
        return ret;
    }
    return major == 0 ? static_cast<int>(MAJOR(dev)) : 0;
}

void unregister_chrdev(unsigned int major, const char *name) {
    (void)name;
    State &s = state();
    struct cdev *cd = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        // Minor 0 is enough to find the cdev, as register_chrdev enters the same one for all 256
        // minors.
        auto it = s.cdevs.find(MKDEV(major, 0));
        if (it != s.cdevs.end()) {
            cd = it->second;
        }
    }
    if (cd != nullptr) {
        cdev_del(cd);
        kfree(cd);
    }
    release_region(MKDEV(major, 0), 256, __builtin_return_address(0));
}

struct device_class *class_create(struct module *owner, const char *name) {
    if (consume_fault(hk::FaultSite::ClassCreate)) {
        return static_cast<struct device_class *>(ERR_PTR(-ENOMEM));
    }
    auto *cls = new device_class{};
    // Stores the pointer, not a copy, so the string must live as long as the class; device_destroy
    // still reads it for its report.
    cls->name = name;
    cls->owner = owner;
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    s.classes.emplace_back(cls, name != nullptr ? name : "");
    return cls;
}

void class_destroy(struct device_class *cls) {
    if (cls == nullptr || IS_ERR(cls)) {
        return;
    }
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // Only a pointer found in the list is deleted; a second destroy of the same class ends in the
    // report instead of a double free.
    if (std::erase_if(s.classes, [cls](const auto &c) { return c.first == cls; }) == 0) {
        die({"BUG: class_destroy of a class that does not exist, called from " +
             code_name(__builtin_return_address(0))});
    }
    delete cls;
}

struct device *device_create(struct device_class *cls, struct device *parent, dev_t devt, void *drvdata,
                             const char *fmt, ...) {
    if (consume_fault(hk::FaultSite::DeviceCreate)) {
        return static_cast<struct device *>(ERR_PTR(-ENOMEM));
    }
    auto *dev = new device{};
    dev->class_ = cls;
    dev->parent = parent;
    dev->devt = devt;
    dev->driver_data = drvdata;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(dev->name, sizeof(dev->name), fmt, ap);
    va_end(ap);

    umode_t mode = 0600;
    std::string path = std::string("/dev/") + dev->name;
    // The class may choose the node's mode and name. A mode left at 0 keeps the default 0600, and
    // the mask drops file-type bits, so 0020666 becomes 0666. The returned name must come from
    // kmalloc or its kin, as it is freed here.
    if (cls != nullptr && cls->devnode != nullptr) {
        umode_t asked = 0;
        char *name = cls->devnode(dev, &asked);
        if (asked != 0) {
            mode = asked & 07777;
        }
        if (name != nullptr) {
            path = std::string("/dev/") + name;
            kfree(name);
        }
    }
    State &s = state();
    std::function<void(const std::string &)> watch;
    {
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        if (s.nodes.count(path) != 0) {
            delete dev;
            return static_cast<struct device *>(ERR_PTR(-EEXIST));
        }
        s.nodes[path] = Node{hk::DevNode{path, 0, 0, mode, devt}, dev};
        // Copied under the lock and called after it is released, so a watch that waits for another
        // thread to open the node does not deadlock.
        watch = s.node_created_watch;
    }
    if (watch) {
        watch(path);  // the node is there for user space; the driver goes on after this
    }
    return dev;
}

void device_destroy(struct device_class *cls, dev_t devt) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // The node device_create made in that class; a node made with mknod for the same number is the
    // user's and stays.
    for (auto it = s.nodes.begin(); it != s.nodes.end(); ++it) {
        // The null test has to come before class_ is read, since nodes not made by device_create
        // have no device.
        if (it->second.info.devt == devt && it->second.dev != nullptr && it->second.dev->class_ == cls) {
            delete it->second.dev;
            s.nodes.erase(it);
            return;
        }
    }
    const char *cls_name = cls != nullptr && !IS_ERR(cls) && cls->name != nullptr ? cls->name : "(none)";
    die({"BUG: device_destroy of device " + devt_text(devt) + " that class " + cls_name +
         " does not hold, called from " + code_name(__builtin_return_address(0))});
}

struct file *filp_open(const char *filename, int flags, umode_t mode) {
    (void)mode;
    struct file *f = nullptr;
    // Opens as uid 0, so the node's mode bits do not restrict kernel callers; failures come back
    // as error pointers, not null.
    int ret = open_node(filename, 0, 0, flags, &f);
    return ret != 0 ? static_cast<struct file *>(ERR_PTR(ret)) : f;
}

int filp_close(struct file *filp, void *id) {
    (void)id;
    if (filp == nullptr || IS_ERR(filp)) {
        return -EINVAL;
    }
    return release_file(filp);
}

loff_t no_llseek(struct file *file, loff_t offset, int whence) {
    (void)file;
    (void)offset;
    (void)whence;
    return -ESPIPE;
}

int nonseekable_open(struct inode *inode, struct file *filp) {
    (void)inode;
    (void)filp;
    return 0;
}

}  // extern "C"

void hk::on_node_created(std::function<void(const std::string &path)> fn) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // There is one slot: a new watch replaces the old one and an empty function turns it off.
    // Nodes that already exist are not reported.
    s.node_created_watch = std::move(fn);
}
