#include "host_io/load_ranges.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace host_io {
namespace {

// A machine maps a few dozen objects at most.
constexpr std::size_t kMaxObjects = 256;

// An entry is free while end is 0. A writer fills the name and start before it publishes end, and
// clears end before it changes anything else, so a reader (a crash handler) never sees a name that
// does not go with the range.
struct Entry {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
    void *handle = nullptr;
    char name[64] = {};
};

Entry entries[kMaxObjects];
std::mutex writers;

struct Range {
    std::uintptr_t base = 0;
    const char *name = nullptr;
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

int find_range(dl_phdr_info *info, std::size_t, void *arg) {
    auto *r = static_cast<Range *>(arg);
    if (info->dlpi_addr != r->base || info->dlpi_name == nullptr ||
        std::strcmp(info->dlpi_name, r->name) != 0) {
        return 0;
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) {
            continue;
        }
        const std::uintptr_t from = info->dlpi_addr + ph.p_vaddr;
        const std::uintptr_t to = from + ph.p_memsz;
        r->start = r->end == 0 ? from : std::min(r->start, from);
        r->end = std::max(r->end, to);
    }
    return 1;
}

}  // namespace

void note_loaded(const char *name, void *handle) {
    link_map *map = nullptr;
    if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return;
    }
    Range r{.base = map->l_addr, .name = map->l_name};
    dl_iterate_phdr(find_range, &r);
    if (r.end == 0) {
        return;
    }
    const std::lock_guard<std::mutex> g(writers);
    Entry *free = nullptr;
    for (Entry &e : entries) {
        const std::uintptr_t end = e.end.load();
        if (end != 0 && e.start.load() < r.end && r.start < end) {
            e.end.store(0);
        }
        if (free == nullptr && e.end.load() == 0) {
            free = &e;
        }
    }
    if (free == nullptr) {
        return;
    }
    std::snprintf(free->name, sizeof(free->name), "%s", name);
    free->handle = handle;
    free->start.store(r.start);
    free->end.store(r.end);
}

void forget_loaded(void *handle) {
    const std::lock_guard<std::mutex> g(writers);
    for (Entry &e : entries) {
        if (e.end.load() != 0 && e.handle == handle) {
            e.end.store(0);
        }
    }
}

const char *loaded_name_at(std::uintptr_t addr) {
    for (const Entry &e : entries) {
        const std::uintptr_t end = e.end.load();
        if (end != 0 && e.start.load() <= addr && addr < end) {
            return e.name;
        }
    }
    return nullptr;
}

}  // namespace host_io
