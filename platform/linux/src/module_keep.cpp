// In the fuzz build modules carry coverage counters, which the fuzzer registers when the module is
// mapped and reads after every input: an unmapped module would leave it reading freed pages. There
// a module stays mapped for the life of the process once loaded, and each later load of the same
// file puts its writable data back to the bytes it had when it was first mapped, before its init
// runs: a reload starts from fresh module state without unmapping counted code. The counters
// themselves are left alone, so what an input reached before a reload is still counted.
#include "module_keep.h"

#ifdef PLATFORM_FUZZ_COVERAGE

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "state.h"

namespace hk::detail {
namespace {

struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// A writable range of the mapping and the bytes it held once mapped (relocated, constructors run).
struct Saved {
    std::uintptr_t addr;
    std::string bytes;
};

struct Kept {
    std::string contents;  // the file as it was loaded: only the same file reuses the mapping
    void *handle = nullptr;
    std::string path;
    std::vector<Param> params;
    std::vector<std::pair<std::string, void *>> exports;
    std::vector<Saved> data;
};

// Byte by byte, past the sanitizer: the writable segments hold the redzones it poisons between the
// module's globals, and a copy of a whole segment is no access of the module's.
__attribute__((no_sanitize("address"))) void copy_bytes(std::uintptr_t dst, std::uintptr_t src,
                                                        std::size_t n) {
    auto *to = reinterpret_cast<volatile unsigned char *>(dst);
    const auto *from = reinterpret_cast<const volatile unsigned char *>(src);
    for (std::size_t i = 0; i < n; ++i) {
        to[i] = from[i];
    }
}

std::map<std::string, Kept> &kept() {
    static auto *modules = new std::map<std::string, Kept>;
    return *modules;
}

// The file's section named name, as addresses relative to the load base; empty when there is none.
Range section_of(std::string_view file, const char *name) {
    Elf64_Ehdr eh;
    if (file.size() < sizeof(eh)) {
        return {};
    }
    std::memcpy(&eh, file.data(), sizeof(eh));
    auto header = [&](unsigned index, Elf64_Shdr &sh) {
        const std::uint64_t off = eh.e_shoff + std::uint64_t{index} * sizeof(Elf64_Shdr);
        if (off > file.size() || file.size() - off < sizeof(sh)) {
            return false;
        }
        std::memcpy(&sh, file.data() + off, sizeof(sh));
        return true;
    };
    Elf64_Shdr names;
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || !header(eh.e_shstrndx, names) ||
        names.sh_offset > file.size()) {
        return {};
    }
    const std::size_t len = std::strlen(name);
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        if (!header(i, sh) || sh.sh_name >= names.sh_size ||
            names.sh_offset + sh.sh_name + len >= file.size()) {
            continue;
        }
        if (std::memcmp(file.data() + names.sh_offset + sh.sh_name, name, len + 1) == 0) {
            return {sh.sh_addr, sh.sh_addr + sh.sh_size};
        }
    }
    return {};
}

struct Segments {
    std::uintptr_t base = 0;
    std::vector<Range> writable;  // writable loadable segments (zeroed data included)
    Range relro{};                // made read-only once relocated: never written again
};

Segments segments_of(void *handle) {
    Segments out;
    struct link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) {
        return out;
    }
    out.base = map->l_addr;
    dl_iterate_phdr(
        [](struct dl_phdr_info *info, std::size_t, void *arg) {
            auto *seg = static_cast<Segments *>(arg);
            if (info->dlpi_addr != seg->base) {
                return 0;
            }
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &ph = info->dlpi_phdr[i];
                const Range r{seg->base + ph.p_vaddr, seg->base + ph.p_vaddr + ph.p_memsz};
                if (ph.p_type == PT_LOAD && (ph.p_flags & PF_W) != 0) {
                    seg->writable.push_back(r);
                } else if (ph.p_type == PT_GNU_RELRO) {
                    seg->relro = r;
                }
            }
            return 1;
        },
        &out);
    return out;
}

// r less what lies in cut: none, one or two pieces.
std::vector<Range> without(Range r, Range cut) {
    if (cut.begin >= cut.end || cut.end <= r.begin || cut.begin >= r.end) {
        return {r};
    }
    std::vector<Range> out;
    if (r.begin < cut.begin) {
        out.push_back({r.begin, cut.begin});
    }
    if (cut.end < r.end) {
        out.push_back({cut.end, r.end});
    }
    return out;
}

}  // namespace

bool reuse_kept_module(Module &mod, std::string_view contents) {
    auto it = kept().find(mod.name);
    if (it == kept().end() || it->second.contents != contents) {
        return false;
    }
    const Kept &k = it->second;
    for (const Saved &s : k.data) {
        copy_bytes(s.addr, reinterpret_cast<std::uintptr_t>(s.bytes.data()), s.bytes.size());
    }
    mod.handle = k.handle;
    mod.path = k.path;
    mod.params = k.params;
    mod.exports = k.exports;
    return true;
}

void keep_module(const Module &mod, std::string_view contents) {
    Kept k{std::string(contents), mod.handle, mod.path, mod.params, mod.exports, {}};
    const Segments seg = segments_of(mod.handle);
    const Range counters = section_of(contents, "__sancov_cntrs");
    for (const Range &w : seg.writable) {
        for (const Range &a : without(w, seg.relro)) {
            for (const Range &b : without(a, {seg.base + counters.begin, seg.base + counters.end})) {
                Saved &s = k.data.emplace_back(Saved{b.begin, std::string(b.end - b.begin, '\0')});
                copy_bytes(reinterpret_cast<std::uintptr_t>(s.bytes.data()), b.begin, s.bytes.size());
            }
        }
    }
    kept()[mod.name] = std::move(k);
}

bool module_kept(const Module &mod) {
    auto it = kept().find(mod.name);
    return it != kept().end() && it->second.handle == mod.handle;
}

}  // namespace hk::detail

#else

#include "state.h"

namespace hk::detail {

bool reuse_kept_module(Module &, std::string_view) {
    return false;
}

void keep_module(const Module &, std::string_view) {}

bool module_kept(const Module &) {
    return false;
}

}  // namespace hk::detail

#endif
