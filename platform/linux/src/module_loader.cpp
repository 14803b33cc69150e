// Kernel modules as loadable units: each load runs a private copy of the module's shared object,
// so a reload starts from fresh module state. Its imports are checked against the kernel's symbols
// and the exports of modules loaded earlier before it is mapped (module_symbols.cpp); a module whose
// exports another imports stays loaded until the importer is gone.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string_view>

#include <host_io/files.h>
#include <host_io/load_ranges.h>
#include <host_io/quoted.h>

#include "module_keep.h"
#include "state.h"

#include <linux/module.h>
#include <linux/moduleparam.h>

namespace hk::detail {
namespace {

// Where a copy could not be made: the directory and the reason the system gave.
struct CopyFailure {
    std::string dir;
    int error = 0;
};

// The directory of the process's module copies, made in TMPDIR (/tmp when it is not set, as the C
// library takes it) and nowhere else: a copy outside it would outlive a run that removes TMPDIR.
// Empty when it cannot be made; failed says why, and the next load tries again. One directory per
// process: a forked child (a death test) makes its own, and leaves its parent's to the parent.
std::string private_dir(CopyFailure &failed) {
    static std::mutex lock;
    static std::string dir;
    static pid_t made_by = 0;
    std::lock_guard<std::mutex> g(lock);
    if (made_by != getpid()) {
        const char *tmpdir = std::getenv("TMPDIR");
        const std::string base = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
        std::string tmpl = base + "/hostkernel.XXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr) {
            failed = {base, errno};
            return {};
        }
        remove_dir_at_exit(tmpl);
        dir = tmpl;
        made_by = getpid();
    }
    return dir;
}

// A file of the process's own, written from the module file's contents as they were read and
// checked: nothing put in the module file's place since then is ever opened. Empty when it cannot
// be made (failed says where and why), and nothing of it is left.
std::string private_copy(std::string_view contents, const std::string &name, CopyFailure &failed) {
    static std::atomic<int> seq{0};
    const std::string dir = private_dir(failed);
    if (dir.empty()) {
        return {};
    }
    std::string dst = dir + "/" + name + "." + std::to_string(getpid()) + "." + std::to_string(seq++) + ".ko";
    const int fd = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        failed = {dir, errno};
        return {};
    }
    int error = host_io::write_whole(fd, contents).ok() ? 0 : errno;
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(dst.c_str());
        failed = {dir, error};
        return {};
    }
    return dst;
}

bool set_param(Param &p, const std::string &text) {
    errno = 0;
    char *end = nullptr;
    const char *s = text.c_str();
    auto whole = [&] { return end != s && *end == '\0' && errno == 0; };
    switch (p.type) {
        case HK_PARAM_charp: {
            // The value lives as long as the process; a module keeps the pointer. The list keeps
            // the copies reachable after the module is unloaded.
            static auto *kept = new std::vector<std::unique_ptr<char, decltype(&std::free)>>;
            char *copy = strdup(s);
            kept->emplace_back(copy, &std::free);
            *static_cast<char **>(p.value) = copy;
            return true;
        }
        case HK_PARAM_bool:
        case HK_PARAM_invbool: {
            bool v;
            if (text.empty() || text == "1" || text == "y" || text == "Y") {
                v = true;
            } else if (text == "0" || text == "n" || text == "N") {
                v = false;
            } else {
                return false;
            }
            *static_cast<bool *>(p.value) = p.type == HK_PARAM_bool ? v : !v;
            return true;
        }
        case HK_PARAM_int:
        case HK_PARAM_long:
        case HK_PARAM_short: {
            long long v = std::strtoll(s, &end, 0);
            if (!whole()) {
                return false;
            }
            if (p.type == HK_PARAM_int) {
                if (v < INT32_MIN || v > INT32_MAX)
                    return false;
                *static_cast<int *>(p.value) = static_cast<int>(v);
            } else if (p.type == HK_PARAM_short) {
                if (v < INT16_MIN || v > INT16_MAX)
                    return false;
                *static_cast<short *>(p.value) = static_cast<short>(v);
            } else {
                *static_cast<long *>(p.value) = static_cast<long>(v);
            }
            return true;
        }
        default: {
            if (text.empty() || text[0] == '-') {
                return false;
            }
            unsigned long long v = std::strtoull(s, &end, 0);
            if (!whole()) {
                return false;
            }
            switch (p.type) {
                case HK_PARAM_uint:
                    if (v > UINT32_MAX)
                        return false;
                    *static_cast<unsigned *>(p.value) = static_cast<unsigned>(v);
                    return true;
                case HK_PARAM_ushort:
                    if (v > UINT16_MAX)
                        return false;
                    *static_cast<unsigned short *>(p.value) = static_cast<unsigned short>(v);
                    return true;
                case HK_PARAM_byte:
                    if (v > UINT8_MAX)
                        return false;
                    *static_cast<unsigned char *>(p.value) = static_cast<unsigned char>(v);
                    return true;
                case HK_PARAM_ulong:
                    *static_cast<unsigned long *>(p.value) = static_cast<unsigned long>(v);
                    return true;
                default:
                    return false;
            }
        }
    }
}

}  // namespace

std::string param_value(const Param &p) {
    switch (p.type) {
        case HK_PARAM_charp: {
            const char *v = *static_cast<char **>(p.value);
            return v != nullptr ? v : "(null)";
        }
        case HK_PARAM_bool:
            return *static_cast<bool *>(p.value) ? "Y" : "N";
        case HK_PARAM_invbool:
            return *static_cast<bool *>(p.value) ? "N" : "Y";
        case HK_PARAM_int:
            return std::to_string(*static_cast<int *>(p.value));
        case HK_PARAM_short:
            return std::to_string(*static_cast<short *>(p.value));
        case HK_PARAM_long:
            return std::to_string(*static_cast<long *>(p.value));
        case HK_PARAM_uint:
            return std::to_string(*static_cast<unsigned *>(p.value));
        case HK_PARAM_ushort:
            return std::to_string(*static_cast<unsigned short *>(p.value));
        case HK_PARAM_byte:
            return std::to_string(*static_cast<unsigned char *>(p.value));
        case HK_PARAM_ulong:
            return std::to_string(*static_cast<unsigned long *>(p.value));
        default:
            return {};
    }
}

int load_module(const std::string &dir, const std::string &name, const std::string &params,
                std::string *refused) {
    State &s = state();
    {
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        for (auto &m : s.modules) {
            if (m->name == name) {
                return -EEXIST;
            }
        }
    }
    std::string src = dir + "/" + name + ".ko";
    // A symbolic link to nothing is there, and named by the read below.
    if (struct stat st{}; ::lstat(src.c_str(), &st) != 0) {
        return -ENOENT;
    }
    // Read once, from a descriptor found a regular file; the checks and the copy that is mapped are
    // of what was read. A damaged file (a segment cut off, a table outside its segments) would fault
    // inside the dynamic linker.
    std::string contents;
    if (std::string problem = read_module_file(src, contents); !problem.empty()) {
        if (refused != nullptr) {
            *refused = src + " " + problem;
        }
        return -ENOEXEC;
    }
    std::function<void(const std::string &)> watch;
    {
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        watch = s.module_file_read_watch;
    }
    if (watch) {
        watch(src);
    }
    auto symbols = elf_symbols::dynamic_symbols_in(contents);
    if (!symbols) {
        return -ENOEXEC;
    }
    auto mod = std::make_unique<Module>();
    mod->name = name;
    std::vector<std::string> unknown;
    if (int err = check_module_symbols(name, *symbols, mod->uses, unknown); err != 0) {
        if (refused != nullptr && !unknown.empty()) {
            std::string names;
            for (const std::string &import : unknown) {
                names += (names.empty() ? "" : ", ") + host_io::quoted_if_raw(import);
            }
            *refused =
                src + " imports " + names + ", which neither the kernel nor a module loaded before exports";
        }
        return err;
    }
    if (!reuse_kept_module(*mod, contents)) {
        CopyFailure failed;
        mod->path = private_copy(contents, name, failed);
        if (mod->path.empty()) {
            if (refused != nullptr) {
                *refused = src + " cannot be copied into " + failed.dir + ": " + std::strerror(failed.error);
            }
            return -failed.error;
        }
        s.loading = mod.get();
        mod->handle = dlopen(mod->path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        s.loading = nullptr;
        if (mod->handle == nullptr) {
            if (refused != nullptr) {
                *refused = src + " did not load: " + elf_symbols::load_error(mod->path, src);
            }
            std::filesystem::remove(mod->path);
            return -ENOEXEC;
        }
        keep_module(*mod, contents);
    }
    host_io::note_loaded((name + ".ko").c_str(), mod->handle);
    if (auto self = reinterpret_cast<struct module *(*)()>(dlsym(mod->handle, "hk_this_module"))) {
        mod->self = self();
        std::strncpy(mod->self->name, name.c_str(), MODULE_NAME_LEN - 1);
        module_sysfs_add(mod->self);
    }

    std::istringstream in(params);
    std::string word;
    while (in >> word) {
        std::size_t eq = word.find('=');
        std::string key = word.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        Param *p = nullptr;
        for (Param &cand : mod->params) {
            if (cand.name == key && cand.value != nullptr) {
                p = &cand;
            }
        }
        if (p == nullptr) {
            printk(KERN_WARNING "%s: unknown parameter '%s' ignored\n", name.c_str(), key.c_str());
            continue;
        }
        if (!set_param(*p, value)) {
            printk(KERN_ERR "%s: '%s' invalid for parameter '%s'\n", name.c_str(), value.c_str(),
                   key.c_str());
            if (mod->self != nullptr) {
                module_sysfs_del(mod->self);
            }
            host_io::forget_loaded(mod->handle);
            if (!module_kept(*mod)) {
                dlclose(mod->handle);
                std::filesystem::remove(mod->path);
            }
            return -EINVAL;
        }
    }

    Module *raw = mod.get();
    {
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        s.modules.push_back(std::move(mod));
    }
    int ret = 0;
    if (auto init = reinterpret_cast<int (*)()>(dlsym(raw->handle, "init_module"))) {
        LockBalance balance("the init of module " + name, nullptr);
        {
            std::lock_guard<std::recursive_mutex> g(s.mutex);
            s.host_memory_failed = false;
        }
        ret = init();
    }
    if (ret < 0) {
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        if (s.host_memory_failed) {
            ret = -ENOMEM;  // the host, not the module, ran out: its own code would mislead
        }
        if (raw->self != nullptr) {
            module_sysfs_del(raw->self);
        }
        host_io::forget_loaded(raw->handle);
        if (!module_kept(*raw)) {
            dlclose(raw->handle);
            std::filesystem::remove(raw->path);
        }
        std::erase_if(s.modules, [raw](const auto &m) { return m.get() == raw; });
        return ret;
    }
    if (ret > 0) {
        printk(KERN_WARNING
               "%s: 'init_module'->init suspiciously returned %d, it should follow 0/-E convention\n",
               name.c_str(), ret);
        printk(KERN_WARNING "%s: loading module anyway...\n", name.c_str());
    }
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    raw->state = ModuleState::Live;
    return 0;
}

const void *object_of(const void *addr) {
    Dl_info info{};
    struct link_map *map = nullptr;
    if (dladdr1(addr, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) == 0) {
        return nullptr;
    }
    return map;
}

std::string address_name(const void *addr) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%lx", reinterpret_cast<unsigned long>(addr));
    const auto *object = static_cast<const struct link_map *>(object_of(addr));
    if (object == nullptr) {
        return text;
    }
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    for (const auto &m : s.modules) {
        struct link_map *map = nullptr;
        if (dlinfo(m->handle, RTLD_DI_LINKMAP, &map) == 0 && map == object) {
            std::snprintf(text, sizeof(text), "+0x%lx", reinterpret_cast<unsigned long>(addr) - map->l_addr);
            return m->name + text;
        }
    }
    return text;
}

int unload_module(const std::string &name) {
    State &s = state();
    Module *mod = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        for (auto &m : s.modules) {
            if (m->name == name) {
                mod = m.get();
            }
        }
    }
    if (mod == nullptr) {
        return -ENOENT;
    }
    {
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        // In use: an open device file or another holder, or a module that imports its exports.
        bool imported = std::any_of(s.modules.begin(), s.modules.end(), [mod](const auto &m) {
            return std::find(m->uses.begin(), m->uses.end(), mod) != m->uses.end();
        });
        if (mod->refs > 0 || imported) {
            return -EBUSY;
        }
        // From here on nobody gets a new reference.
        mod->state = ModuleState::Going;
    }
    if (auto fini = reinterpret_cast<void (*)()>(dlsym(mod->handle, "cleanup_module"))) {
        LockBalance balance("the exit of module " + name, nullptr, true, mod->handle);
        fini();
    }
    // A thread left running would go on executing (or waiting on the data of) unmapped code.
    if (std::vector<std::string> left = kthreads_running_in(mod->handle); !left.empty()) {
        std::string names;
        for (const std::string &t : left) {
            names += " " + t;
        }
        die({"BUG: module " + name + " exited with kthreads still running:" + names});
    }
    if (mod->self != nullptr) {
        module_sysfs_del(mod->self);
    }
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    host_io::forget_loaded(mod->handle);
    if (module_kept(*mod)) {
        std::erase_if(s.modules, [mod](const auto &m) { return m.get() == mod; });
        return 0;
    }
    dlclose(mod->handle);
    // A copy the dynamic linker keeps mapped (marked not to be unloaded, say) keeps its data, and
    // its exports stay first in the global scope, where a reload's copy would bind to them: the
    // module's state would outlive its unload.
    if (void *kept = dlopen(mod->path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(kept);
        die({"BUG: module " + name +
             " is still mapped after its unload: a reload would not start from fresh "
             "module state"});
    }
    std::filesystem::remove(mod->path);
    std::erase_if(s.modules, [mod](const auto &m) { return m.get() == mod; });
    return 0;
}

}  // namespace hk::detail

void hk::on_module_file_read(std::function<void(const std::string &file)> fn) {
    hk::detail::State &s = hk::detail::state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    s.module_file_read_watch = std::move(fn);
}

using hk::detail::state;

extern "C" void hk_module_param(const char *name, void *value, enum hk_param_type type, umode_t perm) {
    hk::detail::Module *m = state().loading;
    if (m == nullptr) {
        return;
    }
    for (auto &p : m->params) {
        if (p.name == name) {
            p.value = value;
            p.type = type;
            p.mode = perm;
            return;
        }
    }
    m->params.push_back({name, value, type, perm, {}});
}

extern "C" void hk_module_param_desc(const char *name, const char *desc) {
    hk::detail::Module *m = state().loading;
    if (m == nullptr) {
        return;
    }
    for (auto &p : m->params) {
        if (p.name == name) {
            p.desc = desc;
            return;
        }
    }
    m->params.push_back({name, nullptr, 0, 0, desc});
}

extern "C" void hk_module_export(const char *name, void *addr) {
    if (hk::detail::Module *m = state().loading) {
        m->exports.emplace_back(name, addr);
    }
}

namespace {

hk::detail::Module *owner_of(struct module *m) {
    for (auto &mod : state().modules) {
        if (mod->self == m) {
            return mod.get();
        }
    }
    return nullptr;
}

}  // namespace

extern "C" bool try_module_get(struct module *m) {
    if (m == nullptr) {
        return true;
    }
    auto &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // Code that is not a loaded module (linked into the kernel itself) needs no reference.
    hk::detail::Module *mod = owner_of(m);
    if (mod == nullptr) {
        return true;
    }
    if (mod->state == hk::detail::ModuleState::Going) {
        return false;
    }
    ++mod->refs;
    return true;
}

extern "C" void module_put(struct module *m) {
    if (m == nullptr) {
        return;
    }
    auto &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    if (hk::detail::Module *mod = owner_of(m); mod != nullptr && mod->refs > 0) {
        --mod->refs;
    }
}
