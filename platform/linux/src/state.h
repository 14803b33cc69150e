// Internal state of the host kernel, shared by its runtime files. Host code only.
#ifndef HOSTKERNEL_STATE_H
#define HOSTKERNEL_STATE_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "elf_symbols/elf_symbols.h"
#include "hostkernel/harness.h"

#include <linux/printk.h>

struct file_operations;
struct cdev;
struct task_struct;
struct module;
struct device;
struct device_class;
struct file;
struct kobject;
struct kobj_type;

namespace hk::detail {

struct Param {
    std::string name;
    void *value = nullptr;
    int type = 0;
    unsigned mode = 0;
    std::string desc;
};

// As the kernel's module states: a Going module's exit has started, so no new reference is given.
enum class ModuleState { Coming, Live, Going };

struct Module {
    std::string name;
    std::string path;  // the private copy that was loaded
    void *handle = nullptr;
    std::vector<Param> params;
    std::vector<std::pair<std::string, void *>> exports;
    ModuleState state = ModuleState::Coming;
    struct ::module *self = nullptr;  // the module's own record (THIS_MODULE)
    int refs = 0;                     // open files and other holders
    std::vector<Module *> uses;       // modules whose exports this one imports; they stay loaded
};

struct Allocation {
    std::size_t size;
    bool vmalloc;                  // from vmalloc or vzalloc, freed by vfree only
    const void *caller = nullptr;  // the code that called the allocator
};

// A block of whole pages from __get_free_pages. The kernel's reference goes with free_pages; user
// mappings hold their own, and the memory is released when none is left.
struct PageBlock {
    std::size_t size;
    bool kernel_held = true;
    int user_refs = 0;
};

// A sysfs file as user processes see it: owner root, mode, and what reading and writing do.
struct SysfsFile {
    unsigned mode;
    std::function<long(char *page)> show;                         // fills a PAGE_SIZE page: length or -errno
    std::function<long(const char *buf, std::size_t len)> store;  // buf is NUL-terminated
};

// A range of character-device numbers as it was registered.
struct ChrdevRegion {
    std::string name;
    unsigned baseminor = 0;
    unsigned count = 0;
};

struct Node {
    DevNode info;
    device *dev = nullptr;  // the record device_create returned
};

struct State {
    std::recursive_mutex mutex;
    hwbus::Bus *mmio = nullptr;
    Kernel *kernel = nullptr;
    std::vector<std::unique_ptr<Module>> modules;
    Module *loading = nullptr;        // the module whose constructors are running
    bool host_memory_failed = false;  // since the running init began (note_host_memory_failure)
    std::map<std::string, Node> nodes;
    std::map<std::uint64_t, cdev *> cdevs;  // devt -> cdev (one entry per minor)
    std::map<unsigned, ChrdevRegion> majors;
    std::vector<std::pair<device_class *, std::string>> classes;  // live, oldest first
    std::map<const void *, Allocation> allocations;
    std::map<unsigned long, PageBlock> pages;                         // kernel address -> block
    std::map<std::string, SysfsFile> sysfs;                           // absolute path -> file
    std::set<std::string> kobject_dirs;                               // directories kobjects hold
    std::function<void(unsigned long, unsigned)> free_pages_watch;    // hk::on_free_pages
    std::function<void(const char *)> symbol_get_watch;               // hk::on_symbol_get
    std::function<void(const std::string &)> node_created_watch;      // hk::on_node_created
    std::function<void(const std::string &)> module_file_read_watch;  // hk::on_module_file_read
};

State &state();

// Virtual-time sleep with the kernel's context checks.
void sleep_ns(std::uint64_t ns, bool may_sleep_check);
// A user mapping takes (get) and drops (put) a reference on the page block holding kaddr; get
// fails when there is no live block there.
bool page_block_get(unsigned long kaddr, unsigned long len);
void page_block_put(unsigned long kaddr);
// The module (not going away) that exports name, and its address; null when none does.
Module *exporter_of(const std::string &name, void **addr);
// vfree of vmalloc_user memory: true when addr was such an area (it is then released).
bool vfree_user_area(const void *addr);
// A user process's netlink socket: datagrams the kernel queued for it.
struct NetlinkUserSocket {
    int unit = 0;
    std::uint32_t portid = 0;  // 0 until bound
    std::vector<std::vector<std::uint8_t>> queue;
};
// Binds a user socket to portid on its unit (0: the process id, or a free id); -EADDRINUSE.
int netlink_bind_user(NetlinkUserSocket *s, std::uint32_t portid, int pid);
void netlink_release_user(NetlinkUserSocket *s);
// Delivers a datagram from a user socket (credentials of the current task) to the unit's kernel
// socket: the bytes sent, or -ECONNREFUSED when the unit has no kernel socket.
long netlink_send_user(NetlinkUserSocket *s, const std::vector<std::uint8_t> &bytes);
// Adds a sysfs file; -EEXIST when the path is taken.
int sysfs_add(const std::string &path, SysfsFile f);
void sysfs_remove(const std::string &path);
// Removes every file at or below dir.
void sysfs_remove_dir(const std::string &dir);
bool sysfs_dir_exists(const std::string &dir);
// A kobject that stands for its owner's directory dir from now on, with the owner's one reference.
void kobject_sysfs_attach(struct ::kobject *kobj, const std::string &dir, const char *name,
                          struct ::kobj_type *ktype);
// The kobject's directory goes with every file in it; false when it was not in sysfs.
bool kobject_sysfs_detach(struct ::kobject *kobj);
// A device's directory (its kobject held by the device itself), and its removal with every file.
void device_sysfs_add(struct device *dev, const std::string &dir);
void device_sysfs_del(struct device *dev);
// A module's directory /sys/module/<name>; at unload nothing may still hold it.
void module_sysfs_add(struct ::module *mod);
void module_sysfs_del(struct ::module *mod);
// Reads a module file whole, as elf_symbols::read_shared_object does (its problem, or empty), or
// takes what an earlier load read of it when the process keeps module files (keep_module_files).
std::string read_module_file(const std::string &file, std::string &contents);
// Removes dir and what it holds when the process exits or aborts.
void remove_dir_at_exit(const std::string &dir);
// Memory still allocated once every module is gone: listed in the kernel log, and the test fails.
void report_leaks();
// A request the host itself could not meet (no memory, no address space; not an injected fault):
// said in the kernel log, what as "vmalloc of 4096 bytes", and an init that then fails is a load
// that failed for want of memory (-ENOMEM), whatever the module returned.
void note_host_memory_failure(const std::string &what);
// True when an armed fault makes this call at the site fail (see hk::ScopedFault).
bool consume_fault(FaultSite site);
// A signal injected for whichever task waits next (hk::fault::signal_next_wait), taken once.
bool take_injected_signal();
// A signal has reached t, or one was injected for the next waiter.
bool take_signal(struct task_struct *t);
// Signals reach tasks by name through this registry.
void register_task(struct task_struct *t);
void unregister_task(struct task_struct *t);
// Drops the signal pending on every task (hk::fault::reset).
void drop_pending_signals();
// "comm/pid" of each kernel thread, created and neither stopped nor returned, whose function is
// code of the loaded module (its dlopen handle), in creation order.
std::vector<std::string> kthreads_running_in(void *module_handle);
// The loaded object (its link map) whose code or data holds addr; null when none does.
const void *object_of(const void *addr);
// An address as reports name it: "<module>+0x<offset>" inside a loaded module, else "0x<address>".
std::string address_name(const void *addr);
// A code address as reports name it: "function+0x<offset> [<module>]" ("function+0x<offset>" outside
// every module), or address_name's text when no symbol holds it.
std::string code_name(const void *addr);
// The calling thread took (and released) a lock: holder is the spinlock's owning task or the mutex's
// holding thread, caller the code that took it.
void lock_taken(const void *lock, bool spinlock, const void *holder, const void *caller);
void lock_dropped(const void *lock);
// Spans a call that must not return with locks of its own still held, as the kernel's lock
// debugging checks on the way back to user space and at a module's exit: when the scope ends, a
// spinlock the calling thread took inside it and still holds is a kernel bug named after what
// returned (what, then fn's name when fn is given: "ioctl hk_ioctl+0x0 [hk_test]"), and so is a
// mutex with sleeping_too. For a module's exit (its handle given), also any such lock taken earlier
// by the module's code or lying in its data: the module is about to go.
class LockBalance {
  public:
    LockBalance(std::string what, const void *fn, bool sleeping_too = false, void *module_handle = nullptr);
    ~LockBalance();
    LockBalance(const LockBalance &) = delete;
    LockBalance &operator=(const LockBalance &) = delete;

  private:
    std::string what_;
    const void *fn_;
    bool sleeping_too_;
    void *module_handle_;
    std::uint64_t mark_;
};
// A pid for a new kernel task.
int new_kernel_pid();
// "comm/pid" of a live task, for reports about who holds what.
std::string task_name(const void *task);
// A kernel bug report: each line to the kernel log and to stderr, then the test fails.
[[noreturn]] void die(const std::vector<std::string> &lines, const char *level = KERN_ERR);
// Scheduling in atomic or interrupt context is a bug.
void check_schedulable();
std::size_t live_ioremaps();
void reset_ioremaps();
// File operations on a node, for user processes and filp_open.
int open_node(const std::string &path, unsigned uid, unsigned gid, int flags, struct file **out);
int release_file(struct file *f);
// Checks a module's imports and exports (from its dynamic symbol table) before it is mapped,
// printing the kernel's lines; 0 or -errno. uses receives the modules whose exports it imports,
// unknown the imports that nothing loaded provides.
int check_module_symbols(const std::string &name, const std::vector<elf_symbols::Symbol> &symbols,
                         std::vector<Module *> &uses, std::vector<std::string> &unknown);
// refused: the file and what keeps it from being loaded ("DIR/NAME.ko is a FIFO, not a regular file",
// "DIR/NAME.ko imports foo, which neither the kernel nor a module loaded before exports",
// "DIR/NAME.ko did not load: " and the dynamic loader's words), set when the file is refused.
int load_module(const std::string &dir, const std::string &name, const std::string &params,
                std::string *refused = nullptr);
int unload_module(const std::string &name);
std::string param_value(const Param &p);
void set_current(struct task_struct *t);

}  // namespace hk::detail

#endif
