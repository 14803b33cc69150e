// The UIO framework: /dev/uioN with its maps, event counting and interrupt control, and the
// device's class directory in sysfs.
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "vclock/clock.h"

#include "state.h"

#include <linux/cdev.h>
#include <linux/fs.h>
#include <linux/interrupt.h>
#include <linux/kernel.h>
#include <linux/sched.h>
#include <linux/slab.h>
#include <linux/uaccess.h>
#include <linux/uio_driver.h>

// Emulates character devices for UIO drivers: registration takes a free minor, publishes a cdev, a
// /dev node and sysfs files, and hooks the interrupt line. An interrupt passes through the
// driver's handler to uio_event_notify, which raises the device's event count and wakes readers.
// Every open file has a Listener holding the count it last reported, and a read returns once the
// two differ. Unregistering clears info, which makes later reads, writes and mappings on files
// still open fail; the state mutex guards the minor table and the open-file count that decides
// when the record is deleted.
struct uio_device {
    int minor;
    struct uio_info *info;  // null once unregistered
    // Compared only for inequality, so the wrap from 4294967295 to 0 still counts as a new event.
    std::atomic<u32> event{0};
    struct cdev cdev;
    dev_t devt;
    int open_files = 0;
    // Stays false when request_irq fails, so unregistering does not free a line that was not
    // obtained.
    bool irq_requested = false;  // the driver's handler runs on info->irq
};

namespace {

constexpr unsigned kUioMajor = 247;  // the major UIO's region gets on a small system
constexpr unsigned kMinors = 256;

// One per open file: uio_open allocates it into private_data and uio_release frees it.
struct Listener {
    uio_device *idev;
    u32 event_count;
};

// Allocated once and not freed, so the table outlives static destructors. A null slot is a free
// minor; callers hold the state mutex.
std::vector<uio_device *> &minors() {
    static auto *v = new std::vector<uio_device *>(kMinors, nullptr);
    return *v;
}

vclock::Clock &clk() {
    return vclock::Clock::instance();
}

// The line's handler: the driver's handler decides whether readers hear of the interrupt.
irqreturn_t uio_interrupt(int irq, void *dev_id) {
    auto *idev = static_cast<uio_device *>(dev_id);
    uio_info *info = idev->info;
    if (info == nullptr || info->handler == nullptr) {
        return IRQ_NONE;
    }
    irqreturn_t ret = info->handler(irq, info);
    if (ret == IRQ_HANDLED) {
        uio_event_notify(info);
    }
    return ret;
}

std::string class_dir(int minor) {
    return "/sys/class/uio/uio" + std::to_string(minor);
}

// The file is counted under the mutex before the lock is dropped, so an unregister in between sees
// it and leaves the record alone. The failure paths after that take the count back.
int uio_open(struct inode *inode, struct file *filp) {
    uio_device *idev = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(hk::detail::state().mutex);
        unsigned minor = MINOR(inode->i_rdev);
        // A minor of 256 or more would index past the table, so it is treated like an empty slot.
        idev = minor < kMinors ? minors()[minor] : nullptr;
        if (idev == nullptr || idev->info == nullptr) {
            return -ENODEV;
        }
        ++idev->open_files;
    }
    auto *l = static_cast<Listener *>(kzalloc(sizeof(Listener), GFP_KERNEL));
    if (l == nullptr) {
        std::lock_guard<std::recursive_mutex> g(hk::detail::state().mutex);
        --idev->open_files;
        return -ENOMEM;
    }
    l->idev = idev;
    // Events from before the open are not reported: opened at count 5, the file's first read waits
    // for 6.
    l->event_count = idev->event.load();
    filp->private_data = l;
    int ret = idev->info->open != nullptr ? idev->info->open(idev->info, inode) : 0;
    if (ret != 0) {
        kfree(l);
        std::lock_guard<std::recursive_mutex> g(hk::detail::state().mutex);
        --idev->open_files;
    }
    return ret;
}

int uio_release(struct inode *inode, struct file *filp) {
    auto *l = static_cast<Listener *>(filp->private_data);
    uio_device *idev = l->idev;
    int ret = 0;
    // The driver's hook is skipped once the device is unregistered, but the listener and the count
    // are still given up.
    if (idev->info != nullptr && idev->info->release != nullptr) {
        ret = idev->info->release(idev->info, inode);
    }
    kfree(l);
    std::lock_guard<std::recursive_mutex> g(hk::detail::state().mutex);
    // The record outlives the registration while files are open, as the kernel's refcount keeps it.
    if (--idev->open_files == 0 && idev->info == nullptr) {
        delete idev;
    }
    return ret;
}

// Events between two reads merge into one: a file that last saw 3 while the count is now 7 gets 7
// at once, and its next read waits.
ssize_t uio_read(struct file *filp, char __user *buf, size_t count, loff_t *ppos) {
    (void)ppos;
    auto *l = static_cast<Listener *>(filp->private_data);
    uio_device *idev = l->idev;
    if (idev->info == nullptr) {
        return -EIO;
    }
    if (idev->info->irq == 0) {
        return -EIO;
    }
    if (count != sizeof(s32)) {
        return -EINVAL;
    }
    u32 now = idev->event.load();
    if (now == l->event_count) {
        if ((filp->f_flags & O_NONBLOCK) != 0) {
            return -EAGAIN;
        }
        might_sleep();
        task_struct *me = current;
        // The wait ends on a new event, on unregistration or on a signal, and the checks below
        // tell these apart. A vanished device comes first, so it gives -EIO even if an event
        // arrived too.
        clk().wait(
            [&] {
                return idev->event.load() != l->event_count || idev->info == nullptr || signal_pending(me);
            },
            [] { return std::string("uio read (waiting for an event)"); });
        if (idev->info == nullptr) {
            return -EIO;
        }
        now = idev->event.load();
        // The device is there and the count has not moved, so a signal ended the wait.
        if (now == l->event_count) {
            return -ERESTARTSYS;
        }
    }
    if (copy_to_user(buf, &now, sizeof(now)) != 0) {
        return -EFAULT;
    }
    // Updated only after the copy succeeded; after -EFAULT the next read still reports the event.
    l->event_count = now;
    return sizeof(s32);
}

// Hands the 32-bit value to the driver's irqcontrol unchanged, by convention 1 to enable and 0 to
// disable. A zero result becomes 4, the bytes written; anything else is returned as it is.
ssize_t uio_write(struct file *filp, const char __user *buf, size_t count, loff_t *ppos) {
    (void)ppos;
    auto *l = static_cast<Listener *>(filp->private_data);
    uio_info *info = l->idev->info;
    if (info == nullptr || info->irq == 0) {
        return -EIO;
    }
    if (count != sizeof(s32)) {
        return -EINVAL;
    }
    if (info->irqcontrol == nullptr) {
        return -ENOSYS;
    }
    s32 irq_on = 0;
    if (copy_from_user(&irq_on, buf, count) != 0) {
        return -EFAULT;
    }
    int ret = info->irqcontrol(info, irq_on);
    return ret != 0 ? ret : static_cast<ssize_t>(sizeof(s32));
}

int uio_mmap(struct file *filp, struct vm_area_struct *vma) {
    auto *l = static_cast<Listener *>(filp->private_data);
    uio_info *info = l->idev->info;
    if (info == nullptr) {
        return -EINVAL;
    }
    if (vma->vm_end < vma->vm_start) {
        return -EINVAL;
    }
    // The page offset picks the map and is not a position inside it: an mmap offset of two pages
    // selects mem[2] from its start.
    unsigned long mi = vma->vm_pgoff;
    if (mi >= MAX_UIO_MAPS || info->mem[mi].size == 0) {
        return -EINVAL;
    }
    const uio_mem &mem = info->mem[mi];
    unsigned long requested = (vma->vm_end - vma->vm_start) >> PAGE_SHIFT;
    // Counts the pages the region touches, its offset in the first page included. With 4 KiB
    // pages, addr 0x10000800 and size 0x1000 give 0x27ff >> 12 = 2 pages.
    unsigned long actual = ((mem.addr & ~PAGE_MASK) + mem.size + PAGE_SIZE - 1) >> PAGE_SHIFT;
    if (requested > actual) {
        return -EINVAL;
    }
    // A driver's own mmap replaces the default mapping, but only after the index and length
    // checks.
    if (info->mmap != nullptr) {
        return info->mmap(info, vma);
    }
    switch (mem.memtype) {
        case UIO_MEM_PHYS:
            // Remapping works on whole page frames, so a physical start inside a page is refused.
            if ((mem.addr & ~PAGE_MASK) != 0) {
                return -ENODEV;
            }
            vma->vm_flags |= VM_IO | VM_DONTEXPAND | VM_DONTDUMP;
            return remap_pfn_range(vma, vma->vm_start, static_cast<unsigned long>(mem.addr >> PAGE_SHIFT),
                                   vma->vm_end - vma->vm_start, vma->vm_page_prot);
        case UIO_MEM_LOGICAL:
        case UIO_MEM_VIRTUAL:
            // Pages are taken with a reference, so the mapping keeps them after the driver lets go.
            return hk_vma_map_pages(vma, static_cast<unsigned long>(mem.addr));
        default:
            return -EINVAL;
    }
}

const struct file_operations uio_fops = {
    .owner = nullptr,
    .llseek = nullptr,
    .read = uio_read,
    .write = uio_write,
    .poll = nullptr,
    .unlocked_ioctl = nullptr,
    .compat_ioctl = nullptr,
    .mmap = uio_mmap,
    .open = uio_open,
    .flush = nullptr,
    .release = uio_release,
};

// The result counts the newline, so "foo" gives 4. For text too long for the page it is the
// untruncated length, which UserProcess::read_file caps.
long show_text(char *page, const std::string &text) {
    return std::snprintf(page, PAGE_SIZE, "%s\n", text.c_str());
}

// The texts are captured by copy, so later changes to uio_info do not show. The event file instead
// reads the live count through idev, which is why unregistering removes the directory before
// deleting the record.
void add_class_files(uio_device *idev) {
    using hk::detail::SysfsFile;
    std::string dir = class_dir(idev->minor);
    uio_info *info = idev->info;
    std::string name = info->name != nullptr ? info->name : "";
    std::string version = info->version != nullptr ? info->version : "";
    hk::detail::sysfs_add(dir + "/name",
                          SysfsFile{0444, [name](char *p) { return show_text(p, name); }, nullptr});
    hk::detail::sysfs_add(dir + "/version",
                          SysfsFile{0444, [version](char *p) { return show_text(p, version); }, nullptr});
    hk::detail::sysfs_add(
        dir + "/event",
        SysfsFile{0444, [idev](char *p) { return show_text(p, std::to_string(idev->event.load())); },
                  nullptr});
    for (int mi = 0; mi < MAX_UIO_MAPS; ++mi) {
        const uio_mem &m = info->mem[mi];
        if (m.size == 0) {
            break;  // maps end at the first empty one, as the class directory lists them
        }
        char text[32];
        std::string md = dir + "/maps/map" + std::to_string(mi);
        std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(m.addr & PAGE_MASK));
        std::string addr = text;
        std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(m.size));
        std::string size = text;
        // With 4 KiB pages, addr 0x10000840 and offs 0x10 show as addr 0x10000000 and offset
        // 0x850.
        std::snprintf(text, sizeof(text), "0x%llx",
                      static_cast<unsigned long long>((m.addr & ~PAGE_MASK) + m.offs));
        std::string offs = text;
        std::string mname = m.name != nullptr ? m.name : "";
        hk::detail::sysfs_add(md + "/addr",
                              SysfsFile{0444, [addr](char *p) { return show_text(p, addr); }, nullptr});
        hk::detail::sysfs_add(md + "/size",
                              SysfsFile{0444, [size](char *p) { return show_text(p, size); }, nullptr});
        hk::detail::sysfs_add(md + "/offset",
                              SysfsFile{0444, [offs](char *p) { return show_text(p, offs); }, nullptr});
        hk::detail::sysfs_add(md + "/name",
                              SysfsFile{0444, [mname](char *p) { return show_text(p, mname); }, nullptr});
    }
}

}  // namespace

using namespace hk::detail;

extern "C" {

// Keeps the info pointer, so info must stay valid until it is unregistered. The mutex is held
// throughout; being recursive, it lets the failure path call uio_unregister_device.
int uio_register_device(struct device *parent, struct uio_info *info) {
    if (parent == nullptr || info == nullptr || info->name == nullptr || info->version == nullptr) {
        return -EINVAL;
    }
    if (consume_fault(hk::FaultSite::UioRegisterDevice)) {
        return -ENOMEM;
    }
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    int minor = -1;
    // The lowest free minor wins: with 0 and 2 taken, the new device gets 1.
    for (unsigned i = 0; i < kMinors; ++i) {
        if (minors()[i] == nullptr) {
            minor = static_cast<int>(i);
            break;
        }
    }
    if (minor < 0) {
        return -ENOSPC;
    }
    auto *idev = new uio_device;
    idev->minor = minor;
    idev->info = info;
    idev->devt = MKDEV(kUioMajor, static_cast<unsigned>(minor));
    cdev_init(&idev->cdev, &uio_fops);
    s.cdevs[idev->devt] = &idev->cdev;
    std::string path = "/dev/uio" + std::to_string(minor);
    s.nodes[path] = Node{hk::DevNode{path, 0, 0, 0600, idev->devt}, nullptr};
    minors()[static_cast<unsigned>(minor)] = idev;
    // Set before the line is requested, because uio_event_notify drops events while uio_dev is
    // null.
    info->uio_dev = idev;
    add_class_files(idev);
    // A negative irq, such as UIO_IRQ_CUSTOM, requests no line; the driver then calls
    // uio_event_notify itself.
    if (info->irq > 0 && info->handler != nullptr) {
        int ret =
            request_irq(static_cast<unsigned>(info->irq), uio_interrupt, info->irq_flags, info->name, idev);
        if (ret != 0) {
            uio_unregister_device(info);
            return ret;
        }
        idev->irq_requested = true;
    }
    return 0;
}

// A second call does nothing, since the first one clears uio_dev.
void uio_unregister_device(struct uio_info *info) {
    if (info == nullptr || info->uio_dev == nullptr) {
        return;
    }
    uio_device *idev = info->uio_dev;
    if (idev->irq_requested) {
        // The line goes first, while the record that the handler receives as dev_id still exists.
        free_irq(static_cast<unsigned>(info->irq), idev);
        idev->irq_requested = false;
    }
    {
        State &s = state();
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        sysfs_remove_dir(class_dir(idev->minor));
        s.nodes.erase("/dev/uio" + std::to_string(idev->minor));
        s.cdevs.erase(idev->devt);
        minors()[static_cast<unsigned>(idev->minor)] = nullptr;
        info->uio_dev = nullptr;
        {
            // Waiting readers test info and event, and both change under the clock's lock, with
            // the notify following once it is released.
            std::lock_guard<std::mutex> c(clk().lock());
            idev->info = nullptr;
        }
        // With files still open, the last uio_release deletes the record instead.
        if (idev->open_files == 0) {
            delete idev;
        }
    }
    clk().notify();  // readers waiting for an event see the device gone
}

void uio_event_notify(struct uio_info *info) {
    uio_device *idev = info->uio_dev;
    if (idev == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> c(clk().lock());
        idev->event.fetch_add(1);
    }
    clk().notify();
}

}  // extern "C"
