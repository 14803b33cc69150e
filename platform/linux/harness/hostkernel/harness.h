// The host kernel as tests and machines see it: boot it over a machine's MMIO bus, load and
// unload modules, read the kernel log, inject faults, and act as user processes.
//
// This header is for host code only (tests, machines); modules include <linux/...> instead.
#ifndef HOSTKERNEL_HARNESS_H
#define HOSTKERNEL_HARNESS_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "hwbus/bus.h"

namespace hk {

struct LogLine {
    int level;  // 0 (emergency) to 7 (debug); 4 when the message named no level
    std::string text;  // without the line end
    bool operator==(const LogLine &o) const { return level == o.level && text == o.text; }
};

struct ModuleParam {
    std::string value;  // as the parameter's sysfs file would show it, without the line end
    unsigned mode;
    std::string description;
};

struct DevNode {
    std::string path;
    unsigned uid;
    unsigned gid;
    unsigned mode;
    std::uint64_t devt;
};

class Kernel {
public:
    // Boots the host kernel over the machine's MMIO bus; modules are looked up as
    // <module_dir>/<name>.ko. One kernel per process at a time.
    Kernel(hwbus::Bus &mmio, std::string module_dir);
    ~Kernel();  // unloads every module, newest first
    Kernel(const Kernel &) = delete;
    Kernel &operator=(const Kernel &) = delete;

    // insmod: 0, the negative errno of a failed load, or the module init's negative result.
    // params: space-separated name=value pairs. A module that imports anything but kernel symbols
    // and earlier modules' exports fails with -ENOENT ("Unknown symbol"), one that exports a name
    // already taken with -ENOEXEC.
    int insmod(const std::string &name, const std::string &params = {});
    // rmmod: 0, -ENOENT when the module is not loaded, -EBUSY while it is in use (an open file, a
    // reference, or a loaded module that imports its exports).
    int rmmod(const std::string &name);
    bool loaded(const std::string &name) const;
    std::vector<std::string> modules() const;  // in load order

    std::optional<ModuleParam> param(const std::string &module, const std::string &name) const;
    void *symbol(const std::string &name) const;  // kallsyms
    std::optional<DevNode> node(const std::string &path) const;
    std::vector<DevNode> nodes() const;

    // kmalloc, kzalloc, vmalloc and ioremap regions not yet freed.
    std::size_t live_allocations() const;
    std::size_t live_mappings() const;

    static Kernel *current();
    const std::string &module_dir() const { return module_dir_; }

private:
    std::string module_dir_;
};

std::vector<LogLine> log_lines();
std::string log_text();  // every line followed by "\n"
void clear_log();
// Copies every finished kernel log line to f as it is printed (null to stop).
void set_log_echo(std::FILE *f);

namespace fault {
// The n-th call from now (1-based) at a named site fails, once; sites are armed independently, so
// several faults can wait at once. n <= 0 disarms the site. Sites: "kmalloc" (kmalloc and what is
// built on it: kzalloc, kcalloc, krealloc, kstrdup), "vmalloc" (vmalloc, vzalloc), "ioremap",
// "chrdev_region" (register_chrdev_region, alloc_chrdev_region), "cdev_add", "class_create",
// "device_create". An unknown name throws std::invalid_argument.
void fail_at(const std::string &site, int n);
enum class Point { ChrdevRegion, CdevAdd, ClassCreate, DeviceCreate };
void fail_alloc_at(int n);    // fail_at("kmalloc", n)
void fail_ioremap_at(int n);  // fail_at("ioremap", n)
void fail_next(Point p);      // the next call at that point fails
// The next interruptible wait (semaphore, mutex, msleep_interruptible) that has to block, or one
// already blocked, sees a signal and returns early, whichever task it runs as.
void signal_next_wait();
void reset();
}  // namespace fault

// Sends a signal to every task named task (a kernel task's or a user process's comm): a task blocked
// in an interruptible wait wakes with -EINTR; the signal stays pending until the task returns to
// user space. 0, or -ESRCH when no task has that name.
int send_signal(const std::string &task);

// Runs fn as if in hard-interrupt context: sleeping there is a kernel bug.
void run_in_irq(void (*fn)(void *), void *arg);

// A user process: its own address space, file descriptors and credentials. Its system calls run
// the driver in the calling thread, with this process as the current task.
class UserProcess {
public:
    explicit UserProcess(unsigned uid = 0, unsigned gid = 0, std::string comm = "tool");
    ~UserProcess();
    UserProcess(const UserProcess &) = delete;
    UserProcess &operator=(const UserProcess &) = delete;

    // A new zeroed mapping; returns its user address.
    std::uint64_t map(std::size_t len);
    void poke(std::uint64_t addr, const void *src, std::size_t len);
    void peek(std::uint64_t addr, void *dst, std::size_t len) const;
    std::vector<std::uint8_t> peek(std::uint64_t addr, std::size_t len) const;
    // Any kernel access to this byte faults.
    void fault_at(std::uint64_t addr);

    int open(const std::string &path, int flags);  // fd or -errno
    long ioctl(int fd, unsigned int cmd, std::uint64_t arg);
    long read(int fd, std::uint64_t buf, std::size_t len);
    long write(int fd, std::uint64_t buf, std::size_t len);
    int close(int fd);

    int pid() const;

    struct Impl;

private:
    Impl *impl_;
};

}  // namespace hk

#endif
