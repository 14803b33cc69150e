// User processes: an address space of their own, file descriptors, and the user copies that
// reach it from kernel code.
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "vclock/clock.h"

#include "state.h"

#include <linux/fs.h>
#include <linux/kernel.h>
#include <linux/sched.h>
#include <linux/uaccess.h>

struct hk::UserProcess::Impl {
    task_struct task{};
    std::map<std::uint64_t, std::vector<std::uint8_t>> regions;  // base -> bytes
    std::set<std::uint64_t> faults;
    std::map<int, file *> fds;
    std::uint64_t next = 0x10000000;
    int next_fd = 3;

    // The byte at addr, or null when the access faults.
    std::uint8_t *byte(std::uint64_t addr)
    {
        if (faults.count(addr) != 0) {
            return nullptr;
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
};

namespace {

thread_local hk::UserProcess::Impl *tl_process = nullptr;

// Makes a process the current task for the length of one system call.
class Syscall {
public:
    explicit Syscall(hk::UserProcess::Impl *p) : saved_(tl_process), saved_name_(vclock::thread_name())
    {
        tl_process = p;
        hk::detail::set_current(&p->task);
        vclock::set_thread_name(p->task.comm);  // a deadlock report names the process
    }
    ~Syscall()
    {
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

int next_pid()
{
    static int pid = 1000;
    return ++pid;
}

}  // namespace

namespace hk {

UserProcess::UserProcess(unsigned uid, unsigned gid, std::string comm) : impl_(new Impl)
{
    impl_->task.pid = next_pid();
    impl_->task.tgid = impl_->task.pid;
    impl_->task.uid = uid;
    impl_->task.gid = gid;
    std::strncpy(impl_->task.comm, comm.c_str(), TASK_COMM_LEN - 1);
    detail::register_task(&impl_->task);
}

UserProcess::~UserProcess()
{
    for (auto &[fd, f] : impl_->fds) {
        Syscall sc(impl_);
        detail::release_file(f);
    }
    detail::unregister_task(&impl_->task);
    delete impl_;
}

int UserProcess::pid() const { return impl_->task.pid; }

std::uint64_t UserProcess::map(std::size_t len)
{
    std::uint64_t base = impl_->next;
    impl_->regions[base] = std::vector<std::uint8_t>(len, 0);
    // Round up and leave an unmapped page after every mapping.
    impl_->next += ((len + 4095) / 4096 + 1) * 4096;
    return base;
}

void UserProcess::poke(std::uint64_t addr, const void *src, std::size_t len)
{
    const auto *s = static_cast<const std::uint8_t *>(src);
    for (std::size_t i = 0; i < len; ++i) {
        auto it = impl_->regions.upper_bound(addr + i);
        if (it == impl_->regions.begin() || addr + i - std::prev(it)->first >= std::prev(it)->second.size()) {
            throw std::out_of_range("poke outside the process's mappings");
        }
        --it;
        it->second[addr + i - it->first] = s[i];
    }
}

void UserProcess::peek(std::uint64_t addr, void *dst, std::size_t len) const
{
    auto *d = static_cast<std::uint8_t *>(dst);
    for (std::size_t i = 0; i < len; ++i) {
        auto it = impl_->regions.upper_bound(addr + i);
        if (it == impl_->regions.begin() || addr + i - std::prev(it)->first >= std::prev(it)->second.size()) {
            throw std::out_of_range("peek outside the process's mappings");
        }
        --it;
        d[i] = it->second[addr + i - it->first];
    }
}

std::vector<std::uint8_t> UserProcess::peek(std::uint64_t addr, std::size_t len) const
{
    std::vector<std::uint8_t> out(len);
    peek(addr, out.data(), len);
    return out;
}

void UserProcess::fault_at(std::uint64_t addr) { impl_->faults.insert(addr); }

int UserProcess::open(const std::string &path, int flags)
{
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

long UserProcess::ioctl(int fd, unsigned int cmd, std::uint64_t arg)
{
    auto it = impl_->fds.find(fd);
    if (it == impl_->fds.end()) {
        return -EBADF;
    }
    file *f = it->second;
    if (f->f_op == nullptr || f->f_op->unlocked_ioctl == nullptr) {
        return -ENOTTY;
    }
    Syscall sc(impl_);
    return f->f_op->unlocked_ioctl(f, cmd, static_cast<unsigned long>(arg));
}

long UserProcess::read(int fd, std::uint64_t buf, std::size_t len)
{
    auto it = impl_->fds.find(fd);
    if (it == impl_->fds.end()) {
        return -EBADF;
    }
    file *f = it->second;
    if ((f->f_mode & FMODE_READ) == 0 || f->f_op == nullptr || f->f_op->read == nullptr) {
        return -EINVAL;
    }
    Syscall sc(impl_);
    return f->f_op->read(f, reinterpret_cast<char *>(buf), len, &f->f_pos);
}

long UserProcess::write(int fd, std::uint64_t buf, std::size_t len)
{
    auto it = impl_->fds.find(fd);
    if (it == impl_->fds.end()) {
        return -EBADF;
    }
    file *f = it->second;
    if ((f->f_mode & FMODE_WRITE) == 0 || f->f_op == nullptr || f->f_op->write == nullptr) {
        return -EINVAL;
    }
    Syscall sc(impl_);
    return f->f_op->write(f, reinterpret_cast<const char *>(buf), len, &f->f_pos);
}

int UserProcess::close(int fd)
{
    auto it = impl_->fds.find(fd);
    if (it == impl_->fds.end()) {
        return -EBADF;
    }
    file *f = it->second;
    impl_->fds.erase(it);
    Syscall sc(impl_);
    return detail::release_file(f);
}

}  // namespace hk

namespace {

// Applies fn to each byte of [addr, addr + n) of the current process until one faults; returns
// how many bytes were reached.
template <typename Fn>
unsigned long walk_user(std::uint64_t addr, unsigned long n, Fn fn)
{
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

unsigned long copy_from_user(void *to, const void __user *from, unsigned long n)
{
    might_fault();
    auto *d = static_cast<std::uint8_t *>(to);
    unsigned long done =
        walk_user(reinterpret_cast<std::uint64_t>(from), n, [d](std::uint8_t *b, unsigned long i) { d[i] = *b; });
    // As the kernel does: whatever could not be copied reads as zero.
    std::memset(d + done, 0, n - done);
    return n - done;
}

unsigned long copy_to_user(void __user *to, const void *from, unsigned long n)
{
    might_fault();
    const auto *s = static_cast<const std::uint8_t *>(from);
    return n - walk_user(reinterpret_cast<std::uint64_t>(to), n, [s](std::uint8_t *b, unsigned long i) { *b = s[i]; });
}

unsigned long clear_user(void __user *to, unsigned long n)
{
    might_fault();
    return n - walk_user(reinterpret_cast<std::uint64_t>(to), n, [](std::uint8_t *b, unsigned long) { *b = 0; });
}

long strncpy_from_user(char *dst, const char __user *src, long count)
{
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

int access_ok(const void __user *addr, unsigned long size)
{
    (void)addr;
    (void)size;
    return 1;
}

}  // extern "C"
