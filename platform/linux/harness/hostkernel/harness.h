// The host kernel as tests and machines see it: boot it over a machine's MMIO bus, load and
// unload modules, read the kernel log, inject faults, and act as user processes.
//
// This header is for host code only (tests, machines); modules include <linux/...> instead.
#ifndef HOSTKERNEL_HARNESS_H
#define HOSTKERNEL_HARNESS_H

#include <compare>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hwbus/bus.h"

namespace hk {

struct LogLine {
    int level;         // 0 (emergency) to 7 (debug); 4 when the message named no level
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
    // refused, when given: the module's file and what it is when the file is refused before it is
    // mapped ("DIR/NAME.ko is damaged: ..."); the file is opened once, by this load. Also when the
    // loader's own copy of it cannot be made, in a directory in TMPDIR (/tmp when it is not set) and
    // nowhere else: the load fails with the system's reason, its negative errno the result
    // ("DIR/NAME.ko cannot be copied into TMPDIR: No such file or directory").
    int insmod(const std::string &name, const std::string &params = {}, std::string *refused = nullptr);
    // rmmod: 0, -ENOENT when the module is not loaded, -EBUSY while it is in use (an open file, a
    // reference, or a loaded module that imports its exports).
    int rmmod(const std::string &name);
    bool loaded(const std::string &name) const;
    std::vector<std::string> modules() const;  // in load order

    std::optional<ModuleParam> param(const std::string &module, const std::string &name) const;
    void *symbol(const std::string &name) const;  // kallsyms
    std::optional<DevNode> node(const std::string &path) const;
    std::vector<DevNode> nodes() const;
    // Character-device regions held now, by major, with the names they were registered under (what
    // /proc/devices lists).
    std::map<unsigned, std::string> chrdev_regions() const;
    // Names of the device classes created and not yet destroyed, in creation order (/sys/class).
    std::vector<std::string> classes() const;

    // kmalloc, kzalloc, vmalloc and ioremap regions not yet freed.
    std::size_t live_allocations() const;
    std::size_t live_mappings() const;

    static Kernel *current();

  private:
    std::string module_dir_;
};

// The kernel's live allocations at a moment (kmalloc and vmalloc blocks, pages it holds), each
// known by its kind, its size and the code that allocated it. A fuzz target marks them before an
// input and checks them after it: a module that leaks on some input is seen on that input, not only
// when the kernel is torn down.
class AllocationMark {
  public:
    AllocationMark();
    // A line for each block live now beyond those the mark holds, as kmemleak names it, with the
    // code that allocated it: "unreferenced object (size 24): kmalloc from f+0x1c [module]".
    std::vector<std::string> leaked() const;
    // Aborts, the leaked() lines under "kmemleak: <n> new suspected memory leaks after <what>", when
    // there are any.
    void check(const std::string &what) const;

    struct Block {
        int kind;  // 0 kmalloc, 1 vmalloc, 2 pages
        std::size_t size;
        std::string site;  // the allocating code: "<module>+0x<offset>", else its address
        auto operator<=>(const Block &) const = default;
    };

  private:
    std::map<Block, std::size_t> blocks_;  // how many blocks of each
};

// A fresh start for the next test case in the same process, between kernels (nothing is done while
// a Kernel exists): an empty kernel log, no armed faults, no signal pending, no device nodes (mknod
// ones included), no ioremap windows, no watchers, and virtual time back at 0 with nothing scheduled.
void start_clean();

// The machine's I/O-port bus that inb/outb and the like reach (null: none, reads all ones).
void set_io_bus(hwbus::Bus *bus);

// mknod: a character-device node at path (owner root) for devt; 0, or -EEXIST.
int mknod(const std::string &path, std::uint64_t devt, unsigned mode);

std::vector<LogLine> log_lines();
std::string log_text();  // every line followed by "\n"
// The log as dmesg shows it: each line behind the virtual time its first text was printed at,
// "[    0.012345] text\n" (seconds, microseconds).
std::string dmesg_text();
void clear_log();
// Copies every finished kernel log line to f as it is printed (null to stop).
void set_log_echo(std::FILE *f);

// The kernel calls that can be made to fail. Each site fails as the kernel's call does: NULL,
// ERR_PTR or a negative errno, whatever that call returns on failure.
enum class FaultSite {
    Kmalloc,  // kmalloc and what is built on it: kzalloc, kcalloc, krealloc, kstrdup
    Vmalloc,  // vmalloc, vzalloc
    Ioremap,
    ChrdevRegion,  // register_chrdev_region, alloc_chrdev_region
    CdevAdd,
    ClassCreate,
    DeviceCreate,
    GetFreePages,
    PlatformDeviceRegister,
    PlatformDriverRegister,
    UioRegisterDevice,
    NetlinkKernelCreate,
    AllocSkb,
    KobjectAdd,
    SysfsCreateFile,
    KthreadCreate,
    PciRegisterDriver,
    PciEnableDevice,
    RemapPfnRange,
    RemapVmallocRange,
    PciReadConfig,   // a failed read returns all ones
    PciWriteConfig,  // the write is dropped
    PciEnableMsi,
    RequestIrq,
    Count  // the number of sites, not a site
};
// The site by its kernel call's name ("kmalloc", "pci_read_config"), for test messages.
std::ostream &operator<<(std::ostream &os, FaultSite site);

// Arms a site for its scope: the nth call at it from now (1-based) fails, once. Sites are armed
// independently, so several faults can wait at once; arming a site again replaces its count. The
// site's previous setting (disarmed, or an outer guard's) comes back when the guard goes.
class ScopedFault {
  public:
    explicit ScopedFault(FaultSite site, int nth = 1);  // nth < 1 throws std::invalid_argument
    ~ScopedFault();
    ScopedFault(const ScopedFault &) = delete;
    ScopedFault &operator=(const ScopedFault &) = delete;

  private:
    FaultSite site_;
    int previous_;
};

namespace fault {
// The next interruptible wait (semaphore, mutex, msleep_interruptible) that has to block, or one
// already blocked, sees a signal and returns early, whichever task it runs as.
void signal_next_wait();
// Disarms every site, drops an injected signal and the signal pending on every task. Test binaries
// that link the host kernel do this after every case (a test listener), and start_clean does it;
// tests do not call it.
void reset();
}  // namespace fault

// Sends a signal to every task named task (a kernel task's or a user process's comm): a task blocked
// in an interruptible wait wakes with -EINTR; the signal stays pending until the task returns to
// user space. 0, or -ESRCH when no task has that name.
int send_signal(const std::string &task);

// Runs fn at every free_pages, before the pages go (null to stop; the kernel's teardown stops it):
// a test checks there what must be gone by the time the memory is released.
void on_free_pages(std::function<void(unsigned long addr, unsigned order)> fn);
// Runs fn at every successful symbol_get, after the reference is taken and before the caller gets
// the address (null to stop; the kernel's teardown stops it): a test can make a race's loser lose.
void on_symbol_get(std::function<void(const char *name)> fn);

// Runs fn at every device_create, once its node can be opened and before the driver has the
// device back (null to stop; the kernel's teardown stops it): a test can use a node the instant it
// appears, as a user process that opens it at once would.
void on_node_created(std::function<void(const std::string &path)> fn);

// Runs fn at every insmod once the module's file was read (opened without blocking, found a regular
// file, read whole) and before what was read is checked and mapped (null to stop; the kernel's
// teardown stops it): a test can put another file in its place there, which the load never opens.
void on_module_file_read(std::function<void(const std::string &file)> fn);

// From now on what a load reads of a module file is kept for the process: a later load of the same
// file, by this kernel or a later one, takes it from there and does not open the file again (a
// run's pre-boot kernel and its platform kernel load one install, each file opened once).
void keep_module_files();

// The calling thread goes back to user space from `from` (a test case's end, say): a spinlock it
// still holds is a kernel bug, reported with the lock and the code that took it, and the test fails.
// Test binaries that link the host kernel do this at the end of every case.
void return_to_user(const std::string &from);

// Runs fn as if in hard-interrupt context: sleeping there is a kernel bug.
void run_in_irq(void (*fn)(void *), void *arg);

// Delivers interrupt irq on the calling thread: every handler requested on it runs in hard-interrupt
// context. 1 when one of them answered IRQ_HANDLED, 0 when none did, -1 when none is requested.
int raise_irq(unsigned irq);
// Handlers requested on irq right now.
int irq_handlers(unsigned irq);

// A user access to a mapped page the driver cannot supply.
struct SigBus : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

    // Capabilities: a root process starts with every one, others with none.
    void set_capability(int cap, bool on);

    // mmap of an open file at a byte offset (a whole number of pages): the user address, or
    // -errno. The mapping stays until munmap or the process ends, whatever the driver does, and
    // holds the file (and so its module) open meanwhile, also after close.
    std::int64_t mmap(int fd, std::size_t len, std::uint64_t offset);
    int munmap(std::uint64_t addr);
    // Unmaps the pages of [addr, addr + len) of a mapping without removing it: the next user touch
    // faults through the driver's fault handler, and throws SigBus when the driver refuses.
    int zap(std::uint64_t addr, std::size_t len);
    // One access of exactly width bytes (1, 2, 4, 8) through a mapping: device memory sees one
    // access of that width; throws std::out_of_range outside every mapping.
    std::uint64_t load(std::uint64_t addr, unsigned width);
    void store(std::uint64_t addr, unsigned width, std::uint64_t value);

    // sysfs: the file's text, or -errno (-ENOENT, -EACCES, the show handler's error).
    long read_file(const std::string &path, std::string *out);
    // Writes text to a sysfs file: bytes taken, or -errno.
    long write_file(const std::string &path, const std::string &text);

    // Netlink sockets of a unit, in the same descriptor space as files.
    int netlink_socket(int unit);
    int netlink_bind(int fd, std::uint32_t portid);  // 0 picks one
    std::uint32_t netlink_portid(int fd) const;
    long netlink_send(int fd, const std::vector<std::uint8_t> &datagram);  // to the kernel (port 0)
    // The oldest datagram queued for the socket; none when the queue is empty.
    std::optional<std::vector<std::uint8_t>> netlink_recv(int fd);

    struct Impl;

  private:
    Impl *impl_;
};

}  // namespace hk

#endif
