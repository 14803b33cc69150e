// The host kernel instance: boot over a machine's MMIO bus and module management.
#include <algorithm>

#include "vclock/clock.h"

#include "state.h"

#include <linux/kallsyms.h>

namespace hk::detail {

// Ties a Kernel object to one process-wide State, which is allocated on first use and not
// destroyed, so late callers still find it. The constructor records the bus and the object there;
// loading and unloading go to the module loader, and the list and lookup queries copy what they
// need out of State under its recursive mutex, so their results stay usable after the lock goes.
// The destructor unloads the modules, unhooks the object and then reports leaks, while start_clean
// resets things only when no Kernel is registered.
State &state() {
    static State *s = new State;
    return *s;
}

}  // namespace hk::detail

namespace hk {

using detail::State;
using detail::state;

Kernel::Kernel(hwbus::Bus &mmio, std::string module_dir) : module_dir_(std::move(module_dir)) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // Only the address is kept, so the bus must outlive this object, including the unloads its
    // destructor runs.
    s.mmio = &mmio;
    s.kernel = this;
}

Kernel::~Kernel() {
    std::vector<std::string> names = modules();
    // names is a copy, so the module list may shrink during the loop. Going backwards, a list of
    // a, b, c is unloaded as c, b, a.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        rmmod(*it);
    }
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // Cleared only after the unloads, so module code run by them still finds the bus and the
    // current kernel.
    s.mmio = nullptr;
    s.kernel = nullptr;
    s.free_pages_watch = nullptr;
    s.symbol_get_watch = nullptr;
    s.node_created_watch = nullptr;
    s.module_file_read_watch = nullptr;
    detail::report_leaks();
}

void start_clean() {
    State &s = state();
    {
        // Held for the check and the clearing together, then dropped: the resets below run without
        // it.
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        if (s.kernel != nullptr) {
            return;  // a case's own kernel is running: nothing is taken from under it
        }
        s.nodes.clear();
        s.free_pages_watch = nullptr;
        s.symbol_get_watch = nullptr;
        s.node_created_watch = nullptr;
        s.module_file_read_watch = nullptr;
    }
    detail::reset_ioremaps();
    clear_log();
    fault::reset();
    vclock::Clock::instance().reset();
}

Kernel *Kernel::current() {
    return state().kernel;
}

int Kernel::insmod(const std::string &name, const std::string &params, std::string *refused) {
    return detail::load_module(module_dir_, name, params, refused);
}

int Kernel::rmmod(const std::string &name) {
    return detail::unload_module(name);
}

bool Kernel::loaded(const std::string &name) const {
    auto v = modules();
    return std::find(v.begin(), v.end(), name) != v.end();
}

std::vector<std::string> Kernel::modules() const {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    std::vector<std::string> out;
    for (auto &m : s.modules) {
        out.push_back(m->name);
    }
    return out;
}

std::optional<ModuleParam> Kernel::param(const std::string &module, const std::string &name) const {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    for (auto &m : s.modules) {
        if (m->name != module) {
            continue;
        }
        for (auto &p : m->params) {
            // A parameter without a value pointer counts as not found.
            if (p.name == name && p.value != nullptr) {
                return ModuleParam{detail::param_value(p), p.mode, p.desc};
            }
        }
    }
    return std::nullopt;
}

void *Kernel::symbol(const std::string &name) const {
    // An unknown name gives address 0 from the lookup, hence a null pointer.
    return reinterpret_cast<void *>(kallsyms_lookup_name(name.c_str()));
}

std::optional<DevNode> Kernel::node(const std::string &path) const {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    auto it = s.nodes.find(path);
    if (it == s.nodes.end()) {
        return std::nullopt;
    }
    return it->second.info;
}

std::vector<DevNode> Kernel::nodes() const {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    std::vector<DevNode> out;
    for (auto &[path, n] : s.nodes) {
        out.push_back(n.info);
    }
    return out;
}

std::map<unsigned, std::string> Kernel::chrdev_regions() const {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    std::map<unsigned, std::string> out;
    for (const auto &[major, region] : s.majors) {
        out[major] = region.name;
    }
    return out;
}

std::vector<std::string> Kernel::classes() const {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    std::vector<std::string> out;
    for (const auto &[cls, name] : s.classes) {
        out.push_back(name);
    }
    return out;
}

std::size_t Kernel::live_allocations() const {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    std::size_t held_pages = 0;
    for (const auto &[addr, b] : s.pages) {
        // Page blocks count only while kernel_held: 3 allocations and 2 blocks, one of them
        // kernel_held, give 4.
        held_pages += b.kernel_held ? 1 : 0;
    }
    return s.allocations.size() + held_pages;
}

std::size_t Kernel::live_mappings() const {
    return detail::live_ioremaps();
}

}  // namespace hk
