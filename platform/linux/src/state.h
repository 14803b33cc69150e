// Internal state of the host kernel, shared by its runtime files. Host code only.
#ifndef HOSTKERNEL_STATE_H
#define HOSTKERNEL_STATE_H

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "elf_symbols/elf_symbols.h"
#include "hostkernel/harness.h"

#include <linux/printk.h>

struct file_operations;
struct cdev;
struct task_struct;
struct module;
struct device;
struct file;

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
    bool vmalloc;  // from vmalloc or vzalloc, freed by vfree only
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
    Module *loading = nullptr;  // the module whose constructors are running
    std::map<std::string, Node> nodes;
    std::map<std::uint64_t, cdev *> cdevs;  // devt -> cdev (one entry per minor)
    std::map<unsigned, std::string> majors;
    std::map<const void *, Allocation> allocations;
};

State &state();

// Virtual-time sleep with the kernel's context checks.
void sleep_ns(std::uint64_t ns, bool may_sleep_check);
// Removes dir and what it holds when the process exits or aborts.
void remove_dir_at_exit(const std::string &dir);
// Memory still allocated once every module is gone: listed in the kernel log, and the test fails.
void report_leaks();
// True when an injected fault makes this call at the named site fail (see hk::fault::fail_at).
bool consume_fault(const char *site);
// A signal injected for whichever task waits next (hk::fault::signal_next_wait), taken once.
bool take_injected_signal();
// A signal has reached t, or one was injected for the next waiter.
bool take_signal(struct task_struct *t);
// Signals reach tasks by name through this registry.
void register_task(struct task_struct *t);
void unregister_task(struct task_struct *t);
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
// printing the kernel's lines; 0 or -errno. uses receives the modules whose exports it imports.
int check_module_symbols(const std::string &name, const std::vector<elf_symbols::Symbol> &symbols,
                         std::vector<Module *> &uses);
int load_module(const std::string &dir, const std::string &name, const std::string &params);
int unload_module(const std::string &name);
std::string param_value(const Param &p);
void set_current(struct task_struct *t);

}  // namespace hk::detail

#endif
