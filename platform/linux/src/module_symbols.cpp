// The kernel's symbol table as modules see it. A module may import only kernel symbols and the
// exports of modules loaded before it: the loader checks every import against that set before the
// module is mapped (as insmod does), and a module may not export a name that is already taken.
#include <algorithm>
#include <cerrno>
#include <set>

#include "elf_symbols/elf_symbols.h"
#include "host_io/quoted.h"
#include "state.h"

#include <dlfcn.h>

#include <linux/kallsyms.h>
#include <linux/printk.h>

namespace hk::detail {
namespace {

// Kernel library functions whose host implementation is the C library's, with the same meaning
// (lib/string.c, lib/vsprintf.c, the stack protector's handler). __isoc99_* are the C library's
// names for sscanf and vsscanf under its C99 headers.
constexpr const char *kLibraryFunctions[] = {
    "memcpy",           "memset",           "memmove",   "memcmp",     "memchr",      "bcmp",
    "strlen",           "strnlen",          "strcmp",    "strncmp",    "strcpy",      "strncpy",
    "strcat",           "strncat",          "strchr",    "strrchr",    "strstr",      "strspn",
    "strcspn",          "strpbrk",          "strsep",    "strcasecmp", "strncasecmp", "sprintf",
    "snprintf",         "vsprintf",         "vsnprintf", "sscanf",     "vsscanf",     "__isoc99_sscanf",
    "__isoc99_vsscanf", "__stack_chk_fail",
};

// The module entry points every module defines; they are the loader's, not exports.
bool entry_point(const std::string &name) {
    return name == "init_module" || name == "cleanup_module" || name == "hk_this_module";
}

// The kernel's own symbols: every C-linkage name this library exports (its version script keeps
// the runtime's internals local, the C++ names are the harness) and the library functions above.
const std::set<std::string> &kernel_symbols() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out =
            elf_symbols::defined_names_of(reinterpret_cast<const void *>(&kallsyms_lookup_name),
                                          [](const std::string &n) { return !n.starts_with("_Z"); });
        out.insert(std::begin(kLibraryFunctions), std::end(kLibraryFunctions));
        return out;
    }();
    return names;
}

}  // namespace

Module *exporter_of(const std::string &name, void **addr) {
    for (auto &m : state().modules) {
        if (m->state == ModuleState::Going) {
            continue;
        }
        for (auto &[n, a] : m->exports) {
            if (n == name) {
                *addr = a;
                return m.get();
            }
        }
    }
    return nullptr;
}

int check_module_symbols(const std::string &name, const std::vector<elf_symbols::Symbol> &symbols,
                         std::vector<Module *> &uses, std::vector<std::string> &unknown) {
    std::lock_guard<std::recursive_mutex> g(state().mutex);
    int ret = 0;
    for (const auto &sym : symbols) {
        if (sym.defined) {
            continue;
        }
        void *addr = nullptr;
        if (Module *owner = exporter_of(sym.name, &addr)) {
            if (std::find(uses.begin(), uses.end(), owner) == uses.end()) {
                uses.push_back(owner);
            }
            continue;
        }
        if (kernel_symbols().count(sym.name) != 0 || elf_symbols::import_needs_no_provider(sym)) {
            continue;
        }
        printk(KERN_WARNING "%s: Unknown symbol %s (err %d)\n", name.c_str(),
               host_io::quoted_if_raw(sym.name).c_str(), -ENOENT);
        unknown.push_back(sym.name);
        ret = -ENOENT;
    }
    if (ret != 0) {
        uses.clear();
        return ret;
    }
    for (const auto &sym : symbols) {
        if (!sym.defined || entry_point(sym.name)) {
            continue;
        }
        void *addr = nullptr;
        const Module *owner = exporter_of(sym.name, &addr);
        if (owner != nullptr || kernel_symbols().count(sym.name) != 0) {
            printk(KERN_ERR "%s: exports duplicate symbol %s (owned by %s)\n", name.c_str(),
                   host_io::quoted_if_raw(sym.name).c_str(),
                   owner != nullptr ? owner->name.c_str() : "kernel");
            uses.clear();
            return -ENOEXEC;
        }
    }
    return 0;
}

}  // namespace hk::detail

extern "C" unsigned long kallsyms_lookup_name(const char *name) {
    using namespace hk::detail;
    std::lock_guard<std::recursive_mutex> g(state().mutex);
    void *addr = nullptr;
    if (exporter_of(name, &addr) != nullptr) {
        return reinterpret_cast<unsigned long>(addr);
    }
    if (kernel_symbols().count(name) == 0) {
        return 0;
    }
    return reinterpret_cast<unsigned long>(dlsym(RTLD_DEFAULT, name));
}
