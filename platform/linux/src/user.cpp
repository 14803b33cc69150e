// User processes: an address space of their own, file descriptors, and the user copies that
// reach it from kernel code.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "vclock/clock.h"

#include "state.h"

#include <linux/fs.h>
#include <linux/gfp.h>
#include <linux/kernel.h>
#include <linux/mm.h>
#include <linux/sched.h>
#include <linux/uaccess.h>

struct hk::UserProcess::Impl {
    // A mapping of a device file: physical (each access one bus access) or kernel pages, each
    // present with a page reference or absent until a touch faults it in through the driver.
    struct DevMap {
        std::uint64_t len;
        hk_vma_backing backing;
        std::uint64_t phys;
        std::vector<unsigned long> pages;  // kernel address per page, 0 while not present
        vm_area_struct vma;                // as the driver left it, for its fault handler
        file *f;                           // held until the mapping goes
    };
    task_struct task{};
    std::map<std::uint64_t, std::vector<std::uint8_t>> regions;  // base -> bytes
    std::map<std::uint64_t, DevMap> devmaps;                     // base -> mapping
    std::map<int, hk::detail::NetlinkUserSocket *> sockets;
    std::set<std::uint64_t> faults;
    std::map<int, file *> fds;
    std::map<file *, int> map_holds;  // files mappings hold; released at the last one
    std::set<file *> closed;          // closed files a mapping still holds
    std::uint64_t next = 0x10000000;
    int next_fd = 3;

    // The byte at addr, or null when a kernel access faults there (a page not present included:
    // the kernel does not fault pages in for its user copies here).
    std::uint8_t *byte(std::uint64_t addr) {
        if (faults.count(addr) != 0) {
            return nullptr;
        }
        return mapped(addr, false);
    }

    // The byte at addr in memory the process maps (kernel pages included), fault marks ignored.
    // A user touch (fault_in) of an absent page asks the driver's fault handler for it first.
    std::uint8_t *mapped(std::uint64_t addr, bool fault_in) {
        DevMap *dm = devmap(addr, 1);
        if (dm != nullptr) {
            if (dm->backing != HK_VMA_PAGES) {
                return nullptr;
            }
            std::uint64_t off = addr - dm->vma.vm_start;
            unsigned long &page = dm->pages[off / PAGE_SIZE];
            if (page == 0 && (!fault_in || !fault(*dm, off / PAGE_SIZE))) {
                return nullptr;
            }
            return reinterpret_cast<std::uint8_t *>(page) + off % PAGE_SIZE;
        }
        auto it = regions.upper_bound(addr);
        if (it == regions.begin()) {
            return nullptr;
        }
        --it;
        if (addr - it->first >= it->second.size()) {
            return nullptr;
        }
        return &it->second[addr - it->first];
    }

    bool fault(DevMap &dm, std::uint64_t index);

    // The device mapping holding [addr, addr + width), or null.
    DevMap *devmap(std::uint64_t addr, unsigned width) {
        auto it = devmaps.upper_bound(addr);
        if (it == devmaps.begin()) {
            return nullptr;
        }
        --it;
        return addr - it->first + width <= it->second.len ? &it->second : nullptr;
    }

    // Drops the present pages of [first, last) of a mapping.
    static void zap(DevMap &dm, std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last && i < dm.pages.size(); ++i) {
            if (dm.pages[i] != 0) {
                hk::detail::page_block_put(dm.pages[i]);
                dm.pages[i] = 0;
            }
        }
    }

    void drop_devmap(std::map<std::uint64_t, DevMap>::iterator it);
};

namespace {

thread_local hk::UserProcess::Impl *tl_process = nullptr;

// Makes a process the current task for the length of one system call.
class Syscall {
  public:
    explicit Syscall(hk::UserProcess::Impl *p) : saved_(tl_process), saved_name_(vclock::thread_name()) {
        tl_process = p;
        hk::detail::set_current(&p->task);
        vclock::set_thread_name(p->task.comm);  // a deadlock report names the process
    }
    ~Syscall() {
        // Back in user space: a pending signal is delivered (the process has no handlers to run).
        __atomic_store_n(&tl_process->task.hk_sigpending, 0, __ATOMIC_RELEASE);
        tl_process = saved_;
        hk::detail::set_current(saved_ != nullptr ? &saved_->task : nullptr);
        vclock::set_thread_name(saved_name_);
    }

  private:
    hk::UserProcess::Impl *saved_;
    std::string saved_name_;
};

// Processes may be made on several threads at once.
int next_pid() {
    static std::atomic<int> pid{1000};
    return ++pid;
}

}  // namespace

// A user touch of an absent page: the driver's fault handler supplies it (with a reference the
// mapping keeps) or the touch gets SIGBUS.
bool hk::UserProcess::Impl::fault(DevMap &dm, std::uint64_t index) {
    if (dm.vma.vm_ops == nullptr || dm.vma.vm_ops->fault == nullptr) {
        throw hk::SigBus("SIGBUS: page of a mapping without a fault handler");
    }
    vm_fault vmf{};
    vmf.vma = &dm.vma;
    vmf.pgoff = dm.vma.vm_pgoff + index;
    vmf.address = dm.vma.vm_start + index * PAGE_SIZE;
    vm_fault_t ret;
    {
        Syscall sc(this);
        hk::detail::LockBalance balance("fault", reinterpret_cast<const void *>(dm.vma.vm_ops->fault));
        ret = dm.vma.vm_ops->fault(&vmf);
    }
    if (ret != 0 || vmf.page == nullptr) {
        throw hk::SigBus("SIGBUS: the driver's fault handler refused the page");
    }
    dm.pages[index] = reinterpret_cast<unsigned long>(vmf.page);
    return true;
}

void hk::UserProcess::Impl::drop_devmap(std::map<std::uint64_t, DevMap>::iterator it) {
    zap(it->second, 0, it->second.pages.size());
    file *f = it->second.f;
    devmaps.erase(it);
    if (--map_holds[f] == 0) {
        map_holds.erase(f);
        if (closed.erase(f) != 0) {
            Syscall sc(this);
            hk::detail::release_file(f);
        }
    }
}

namespace hk {

UserProcess::UserProcess(unsigned uid, unsigned gid, std::string comm) : impl_(new Impl) {
    impl_->task.pid = next_pid();
    impl_->task.tgid = impl_->task.pid;
    impl_->task.uid = uid;
    impl_->task.gid = gid;
    impl_->task.hk_cap_effective = uid == 0 ? ~0ULL : 0;
    std::strncpy(impl_->task.comm, comm.c_str(), TASK_COMM_LEN - 1);
    detail::register_task(&impl_->task);
}

UserProcess::~UserProcess() {
    for (auto &[fd, f] : impl_->fds) {
        if (impl_->map_holds.count(f) != 0) {
            impl_->closed.insert(f);  // the mapping releases it
            continue;
        }
        Syscall sc(impl_);
        detail::release_file(f);
    }
    for (auto &[fd, sk] : impl_->sockets) {
        detail::netlink_release_user(sk);
        delete sk;
    }
    while (!impl_->devmaps.empty()) {
        impl_->drop_devmap(impl_->devmaps.begin());
    }
    detail::unregister_task(&impl_->task);
    delete impl_;
}

int UserProcess::pid() const {
    return impl_->task.pid;
}

void UserProcess::set_capability(int cap, bool on) {
    std::uint64_t bit = 1ULL << cap;
    impl_->task.hk_cap_effective =
        on ? (impl_->task.hk_cap_effective | bit) : (impl_->task.hk_cap_effective & ~bit);
}

std::int64_t UserProcess::mmap(int fd, std::size_t len, std::uint64_t offset) {
    auto it = impl_->fds.find(fd);
    if (it == impl_->fds.end()) {
        return -EBADF;
    }
    file *f = it->second;
    if (len == 0 || offset % PAGE_SIZE != 0) {
        return -EINVAL;
    }
    if (f->f_op == nullptr || f->f_op->mmap == nullptr) {
        return -ENODEV;
    }
    // As the kernel: a length that wraps when rounded up to whole pages has no room.
    if (len > SIZE_MAX - PAGE_SIZE + 1) {
        return -ENOMEM;
    }
    std::uint64_t span = PAGE_ALIGN(len);
    vm_area_struct vma{};
    vma.vm_start = impl_->next;
    vma.vm_end = impl_->next + span;
    vma.vm_pgoff = offset / PAGE_SIZE;
    vma.vm_file = f;
    int ret;
    {
        Syscall sc(impl_);
        hk::detail::LockBalance balance("mmap", reinterpret_cast<const void *>(f->f_op->mmap));
        ret = f->f_op->mmap(f, &vma);
    }
    if (ret != 0) {
        return ret;
    }
    bool faults_in = vma.vm_ops != nullptr && vma.vm_ops->fault != nullptr;
    if (vma.hk_backing == HK_VMA_NONE && !faults_in) {
        return -ENXIO;
    }
    Impl::DevMap dm{span, vma.hk_backing == HK_VMA_NONE ? HK_VMA_PAGES : vma.hk_backing, vma.hk_phys, {}, vma,
                    f};
    if (dm.backing == HK_VMA_PAGES) {
        dm.pages.assign(span / PAGE_SIZE, 0);
        for (std::size_t i = 0; vma.hk_backing == HK_VMA_PAGES && i < dm.pages.size(); ++i) {
            unsigned long page = vma.hk_kaddr + i * PAGE_SIZE;
            if (!detail::page_block_get(page, PAGE_SIZE)) {
                Impl::zap(dm, 0, i);
                return -EFAULT;
            }
            dm.pages[i] = page;
        }
    }
    ++impl_->map_holds[f];
    impl_->devmaps[vma.vm_start] = std::move(dm);
    impl_->next += span + PAGE_SIZE;
    return static_cast<std::int64_t>(vma.vm_start);
}

int UserProcess::munmap(std::uint64_t addr) {
    auto it = impl_->devmaps.find(addr);
    if (it == impl_->devmaps.end()) {
        return -EINVAL;
    }
    impl_->drop_devmap(it);
    return 0;
}

int UserProcess::zap(std::uint64_t addr, std::size_t len) {
    Impl::DevMap *dm = impl_->devmap(addr, 1);
    if (dm == nullptr || (addr - dm->vma.vm_start) % PAGE_SIZE != 0) {
        return -EINVAL;
    }
    std::size_t first = (addr - dm->vma.vm_start) / PAGE_SIZE;
    Impl::zap(*dm, first, first + PAGE_ALIGN(len) / PAGE_SIZE);
    return 0;
}

std::uint64_t UserProcess::load(std::uint64_t addr, unsigned width) {
    const Impl::DevMap *dm = impl_->devmap(addr, width);
    if (dm != nullptr && dm->backing == HK_VMA_PHYS) {
        hwbus::Bus *bus = detail::state().mmio;
        return bus != nullptr ? bus->read(dm->phys + (addr - dm->vma.vm_start), width) : ~0ULL;
    }
    std::uint64_t v = 0;
    peek(addr, &v, width);
    return v;
}

void UserProcess::store(std::uint64_t addr, unsigned width, std::uint64_t value) {
    const Impl::DevMap *dm = impl_->devmap(addr, width);
    if (dm != nullptr && dm->backing == HK_VMA_PHYS) {
        hwbus::Bus *bus = detail::state().mmio;
        if (bus != nullptr) {
            bus->write(dm->phys + (addr - dm->vma.vm_start), width, value);
        }
        return;
    }
    poke(addr, &value, width);
}

long UserProcess::read_file(const std::string &path, std::string *out) {
    std::function<long(char *)> show;
    {
        detail::State &s = detail::state();
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        auto it = s.sysfs.find(path);
        if (it == s.sysfs.end()) {
            return -ENOENT;
        }
        unsigned bits = impl_->task.uid == 0 ? 07 : it->second.mode & 07;
        if ((bits & 4) == 0 && impl_->task.uid != 0) {
            return -EACCES;
        }
        // Root reads past the mode bits, as DAC override lets it: the ktype's show answers.
        if (!it->second.show || (impl_->task.uid != 0 && (it->second.mode & 0444) == 0)) {
            return -EIO;
        }
        show = it->second.show;
    }
    std::vector<char> page(PAGE_SIZE, 0);
    long n;
    {
        Syscall sc(impl_);
        n = show(page.data());
    }
    if (n < 0) {
        return n;
    }
    if (n > static_cast<long>(PAGE_SIZE)) {
        n = PAGE_SIZE;
    }
    out->assign(page.data(), static_cast<std::size_t>(n));
    return n;
}

long UserProcess::write_file(const std::string &path, const std::string &text) {
    std::function<long(const char *, std::size_t)> store;
    {
        detail::State &s = detail::state();
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        auto it = s.sysfs.find(path);
        if (it == s.sysfs.end()) {
            return -ENOENT;
        }
        bool may_write = impl_->task.uid == 0 ? (it->second.mode & 0222) != 0 : (it->second.mode & 02) != 0;
        if (!may_write) {
            return -EACCES;
        }
        if (!it->second.store) {
            return -EIO;
        }
        store = it->second.store;
    }
    // As sysfs writes: nothing reaches the handler for an empty write, more than a page is
    // refused, and the handler gets a NUL-terminated copy.
    std::size_t len = text.size();
    if (len == 0) {
        return 0;
    }
    if (len > PAGE_SIZE) {
        return -E2BIG;
    }
    std::vector<char> page(PAGE_SIZE + 1, 0);
    std::memcpy(page.data(), text.data(), len);
    Syscall sc(impl_);
    return store(page.data(), len);
}

int UserProcess::netlink_socket(int unit) {
    if (unit < 0 || unit >= 32) {
        return -EPROTONOSUPPORT;
    }
    auto *sk = new detail::NetlinkUserSocket;
    sk->unit = unit;
    int fd = impl_->next_fd++;
    impl_->sockets[fd] = sk;
    return fd;
}

int UserProcess::netlink_bind(int fd, std::uint32_t portid) {
    auto it = impl_->sockets.find(fd);
    if (it == impl_->sockets.end()) {
        return -EBADF;
    }
    return detail::netlink_bind_user(it->second, portid, impl_->task.tgid);
}

std::uint32_t UserProcess::netlink_portid(int fd) const {
    auto it = impl_->sockets.find(fd);
    return it == impl_->sockets.end() ? 0 : it->second->portid;
}

long UserProcess::netlink_send(int fd, const std::vector<std::uint8_t> &datagram) {
    auto it = impl_->sockets.find(fd);
    if (it == impl_->sockets.end()) {
        return -EBADF;
    }
    Syscall sc(impl_);
    return detail::netlink_send_user(it->second, datagram);
}

std::optional<std::vector<std::uint8_t>> UserProcess::netlink_recv(int fd) {
    auto it = impl_->sockets.find(fd);
    if (it == impl_->sockets.end()) {
        return std::nullopt;
    }
    std::lock_guard<std::recursive_mutex> g(detail::state().mutex);
    auto &q = it->second->queue;
    if (q.empty()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> d = std::move(q.front());
    q.erase(q.begin());
    return d;
}

std::uint64_t UserProcess::map(std::size_t len) {
    std::uint64_t base = impl_->next;
    impl_->regions[base] = std::vector<std::uint8_t>(len, 0);
    // Round up and leave an unmapped page after every mapping.
    impl_->next += ((len + 4095) / 4096 + 1) * 4096;
    return base;
}

void UserProcess::poke(std::uint64_t addr, const void *src, std::size_t len) {
    const auto *s = static_cast<const std::uint8_t *>(src);
    for (std::size_t i = 0; i < len; ++i) {
        std::uint8_t *b = impl_->mapped(addr + i, true);
        if (b == nullptr) {
            throw std::out_of_range("poke outside the process's mappings");
        }
        *b = s[i];
    }
}

void UserProcess::peek(std::uint64_t addr, void *dst, std::size_t len) const {
    auto *d = static_cast<std::uint8_t *>(dst);
    for (std::size_t i = 0; i < len; ++i) {
        const std::uint8_t *b = impl_->mapped(addr + i, true);
        if (b == nullptr) {
            throw std::out_of_range("peek outside the process's mappings");
        }
        d[i] = *b;
    }
}

std::vector<std::uint8_t> UserProcess::peek(std::uint64_t addr, std::size_t len) const {
    std::vector<std::uint8_t> out(len);
    peek(addr, out.data(), len);
    return out;
}

void UserProcess::fault_at(std::uint64_t addr) {
    impl_->faults.insert(addr);
}

int UserProcess::open(const std::string &path, int flags) {
    Syscall sc(impl_);
    file *f = nullptr;
    int ret = detail::open_node(path, impl_->task.uid, impl_->task.gid, flags, &f);
    if (ret != 0) {
        return ret;
    }
    int fd = impl_->next_fd++;
    impl_->fds[fd] = f;
    return fd;
}

long UserProcess::ioctl(int fd, unsigned int cmd, std::uint64_t arg) {
    auto it = impl_->fds.find(fd);
    if (it == impl_->fds.end()) {
        return -EBADF;
    }
    file *f = it->second;
    if (f->f_op == nullptr || f->f_op->unlocked_ioctl == nullptr) {
        return -ENOTTY;
    }
    Syscall sc(impl_);
    hk::detail::LockBalance balance("ioctl", reinterpret_cast<const void *>(f->f_op->unlocked_ioctl));
    return f->f_op->unlocked_ioctl(f, cmd, static_cast<unsigned long>(arg));
}

long UserProcess::read(int fd, std::uint64_t buf, std::size_t len) {
    auto it = impl_->fds.find(fd);
    if (it == impl_->fds.end()) {
        return -EBADF;
    }
    file *f = it->second;
    if ((f->f_mode & FMODE_READ) == 0 || f->f_op == nullptr || f->f_op->read == nullptr) {
        return -EINVAL;
    }
    Syscall sc(impl_);
    hk::detail::LockBalance balance("read", reinterpret_cast<const void *>(f->f_op->read));
    return f->f_op->read(f, reinterpret_cast<char *>(buf), len, &f->f_pos);
}

long UserProcess::write(int fd, std::uint64_t buf, std::size_t len) {
    auto it = impl_->fds.find(fd);
    if (it == impl_->fds.end()) {
        return -EBADF;
    }
    file *f = it->second;
    if ((f->f_mode & FMODE_WRITE) == 0 || f->f_op == nullptr || f->f_op->write == nullptr) {
        return -EINVAL;
    }
    Syscall sc(impl_);
    hk::detail::LockBalance balance("write", reinterpret_cast<const void *>(f->f_op->write));
    return f->f_op->write(f, reinterpret_cast<const char *>(buf), len, &f->f_pos);
}

int UserProcess::close(int fd) {
    auto sk = impl_->sockets.find(fd);
    if (sk != impl_->sockets.end()) {
        detail::netlink_release_user(sk->second);
        delete sk->second;
        impl_->sockets.erase(sk);
        return 0;
    }
    auto it = impl_->fds.find(fd);
    if (it == impl_->fds.end()) {
        return -EBADF;
    }
    file *f = it->second;
    impl_->fds.erase(it);
    if (impl_->map_holds.count(f) != 0) {
        impl_->closed.insert(f);  // a mapping holds the file (and its module) until munmap
        return 0;
    }
    Syscall sc(impl_);
    return detail::release_file(f);
}

}  // namespace hk

namespace {

// Applies fn to each byte of [addr, addr + n) of the current process until one faults; returns
// how many bytes were reached.
template <typename Fn>
unsigned long walk_user(std::uint64_t addr, unsigned long n, Fn fn) {
    unsigned long done = 0;
    if (tl_process != nullptr) {
        while (done < n) {
            std::uint8_t *b = tl_process->byte(addr + done);
            if (b == nullptr) {
                break;
            }
            fn(b, done++);
        }
    }
    return done;
}

}  // namespace

extern "C" {

unsigned long copy_from_user(void *to, const void __user *from, unsigned long n) {
    might_fault();
    auto *d = static_cast<std::uint8_t *>(to);
    unsigned long done = walk_user(reinterpret_cast<std::uint64_t>(from), n,
                                   [d](std::uint8_t *b, unsigned long i) { d[i] = *b; });
    // As the kernel does: whatever could not be copied reads as zero.
    std::memset(d + done, 0, n - done);
    return n - done;
}

unsigned long copy_to_user(void __user *to, const void *from, unsigned long n) {
    might_fault();
    const auto *s = static_cast<const std::uint8_t *>(from);
    return n - walk_user(reinterpret_cast<std::uint64_t>(to), n,
                         [s](std::uint8_t *b, unsigned long i) { *b = s[i]; });
}

unsigned long clear_user(void __user *to, unsigned long n) {
    might_fault();
    return n -
           walk_user(reinterpret_cast<std::uint64_t>(to), n, [](std::uint8_t *b, unsigned long) { *b = 0; });
}

long strncpy_from_user(char *dst, const char __user *src, long count) {
    might_fault();
    auto s = reinterpret_cast<std::uint64_t>(src);
    if (tl_process == nullptr) {
        return -EFAULT;
    }
    for (long i = 0; i < count; ++i) {
        std::uint8_t *b = tl_process->byte(s + static_cast<std::uint64_t>(i));
        if (b == nullptr) {
            return -EFAULT;
        }
        dst[i] = static_cast<char>(*b);
        if (*b == 0) {
            return i;
        }
    }
    return count;
}

int access_ok(const void __user *addr, unsigned long size) {
    (void)addr;
    (void)size;
    return 1;
}

}  // extern "C"
