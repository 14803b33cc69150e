// kmalloc and vmalloc with leak tracking and injectable allocation failures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "state.h"

#include <linux/kernel.h>
#include <linux/slab.h>
#include <linux/vmalloc.h>

namespace hk::detail {
namespace {

void *tracked_alloc(std::size_t size, bool zero, bool from_vmalloc, const void *caller) {
    // Comes before the real allocation, so an injected failure is not noted as the host running
    // out of memory.
    if (consume_fault(from_vmalloc ? hk::FaultSite::Vmalloc : hk::FaultSite::Kmalloc)) {
        return nullptr;
    }
    void *p = zero ? std::calloc(1, size) : std::malloc(size);
    if (p == nullptr) {
        note_host_memory_failure((from_vmalloc ? "vmalloc of " : "kmalloc of ") + std::to_string(size) +
                                 " bytes");
    } else {
        State &s = state();
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        // This record is what kfree, vfree, ksize and report_leaks go by. The size kept is the one
        // asked for.
        s.allocations[p] = Allocation{size, from_vmalloc, caller};
    }
    return p;
}

// Frees what kmalloc (or vmalloc, as asked) returned; false when p is none of those.
bool tracked_free(const void *p, bool from_vmalloc) {
    State &s = state();
    {
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        auto it = s.allocations.find(p);
        // The kind must match as well as the address. kfree of vmalloc memory gets its own message
        // here, while vfree of kmalloc memory just returns false and leaves the block in place.
        if (it == s.allocations.end() || it->second.vmalloc != from_vmalloc) {
            if (it != s.allocations.end() && !from_vmalloc) {
                hk_bug(__FILE__, __LINE__, "kfree of vmalloc memory");
            }
            return false;
        }
        // The record goes before the memory does. In the other order another thread could be given
        // the same address and record it, and this erase would then drop the new record.
        s.allocations.erase(it);
    }
    std::free(const_cast<void *>(p));
    return true;
}

// kmalloc for the code at caller (what a leak report names).
void *kmalloc_for(size_t size, gfp_t flags, const void *caller) {
    // Only allocations that may reclaim directly can sleep, so GFP_ATOMIC passes in atomic
    // context. The check precedes the size test and so covers calls of size 0 too.
    if ((flags & __GFP_DIRECT_RECLAIM) != 0) {
        might_sleep();
    }
    // This marker is not null, so the caller does not take it for a failure. It is never recorded,
    // and kfree ignores it.
    if (size == 0) {
        return ZERO_SIZE_PTR;
    }
    return tracked_alloc(size, (flags & __GFP_ZERO) != 0, false, caller);
}

}  // namespace

void note_host_memory_failure(const std::string &what) {
    printk(KERN_WARNING "hostkernel: out of host memory: %s\n", what.c_str());
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    s.host_memory_failed = true;
}

// Returns only when nothing is left over. Otherwise all leaks are gathered first, so that one die
// call reports them together.
void report_leaks() {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    std::size_t held_pages = 0;
    for (const auto &[addr, b] : s.pages) {
        // Only pages the kernel still holds count as leaks. The same test picks the lines below,
        // so the headline total matches them: two allocations and one held entry give 3.
        held_pages += b.kernel_held ? 1 : 0;
    }
    if (s.allocations.empty() && held_pages == 0) {
        return;
    }
    std::vector<std::string> lines{"kmemleak: " + std::to_string(s.allocations.size() + held_pages) +
                                   " new suspected memory leaks"};
    for (const auto &[addr, b] : s.pages) {
        if (b.kernel_held) {
            char line[96];
            std::snprintf(line, sizeof(line), "unreferenced object 0x%lx (size %zu): pages", addr, b.size);
            lines.emplace_back(line);
        }
    }
    for (const auto &[p, a] : s.allocations) {
        char line[96];
        std::snprintf(line, sizeof(line), "unreferenced object %p (size %zu): %s", p, a.size,
                      a.vmalloc ? "vmalloc" : "kmalloc");
        lines.emplace_back(line);
    }
    die(lines);
}

}  // namespace hk::detail

using hk::detail::tracked_alloc;
using hk::detail::tracked_free;

extern "C" {

void *kmalloc(size_t size, gfp_t flags) {
    // The return address is taken in the entry point itself, so it names the code that called
    // kmalloc; taken inside kmalloc_for it would name this function.
    return hk::detail::kmalloc_for(size, flags, __builtin_return_address(0));
}

void *kzalloc(size_t size, gfp_t flags) {
    return hk::detail::kmalloc_for(size, flags | __GFP_ZERO, __builtin_return_address(0));
}

void *kcalloc(size_t n, size_t size, gfp_t flags) {
    // Dividing avoids the wrap that n * size could suffer: 2^61 + 1 items of 8 bytes would come
    // out as 8 bytes. The test for 0 keeps the division valid.
    if (size != 0 && n > SIZE_MAX / size) {
        return nullptr;
    }
    return hk::detail::kmalloc_for(n * size, flags | __GFP_ZERO, __builtin_return_address(0));
}

// Gives 0 for an address with no record, which includes null and the zero-size marker.
size_t ksize(const void *p) {
    auto &s = hk::detail::state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    auto it = s.allocations.find(p);
    return it == s.allocations.end() ? 0 : it->second.size;
}

void *krealloc(const void *p, size_t new_size, gfp_t flags) {
    // The new block comes first, so on failure p is still valid and still the caller's. On success
    // the data has moved, and old pointers into p are stale.
    void *n = hk::detail::kmalloc_for(new_size, flags, __builtin_return_address(0));
    if (n != nullptr && !ZERO_OR_NULL_PTR(p)) {
        size_t old = ksize(p);
        if (!ZERO_OR_NULL_PTR(n)) {
            // Copies the smaller of the two sizes: growing from 40 to 100 copies 40 bytes, and the
            // rest is zeroed only with __GFP_ZERO. With new_size 0 nothing is copied, but p is
            // still freed.
            std::memcpy(n, p, old < new_size ? old : new_size);
        }
        kfree(p);
    }
    return n;
}

void kfree(const void *p) {
    if (ZERO_OR_NULL_PTR(p)) {
        return;
    }
    if (!tracked_free(p, false)) {
        hk_bug(__FILE__, __LINE__, "kfree of a pointer the kernel did not allocate");
    }
}

char *kstrdup(const char *s, gfp_t gfp) {
    if (s == nullptr) {
        return nullptr;
    }
    size_t len = std::strlen(s) + 1;
    // Goes to kmalloc_for directly so that a leak is charged to the caller of kstrdup. len already
    // includes the terminator.
    char *d = static_cast<char *>(hk::detail::kmalloc_for(len, gfp, __builtin_return_address(0)));
    if (d != nullptr) {
        std::memcpy(d, s, len);
    }
    return d;
}

void *vmalloc(unsigned long size) {
    might_sleep();
    // Size 0 gives null here, unlike kmalloc with its non-null marker.
    return size == 0 ? nullptr : tracked_alloc(size, false, true, __builtin_return_address(0));
}

void *vzalloc(unsigned long size) {
    might_sleep();
    return size == 0 ? nullptr : tracked_alloc(size, true, true, __builtin_return_address(0));
}

// User areas are tried first, then the tracked vmalloc blocks. A kmalloc pointer matches neither
// as far as tracked_free goes, since it accepts only records marked as vmalloc.
void vfree(const void *addr) {
    if (addr == nullptr) {
        return;
    }
    // As the kernel: a warning, and the memory stays where it is.
    if (!hk::detail::vfree_user_area(addr) && !tracked_free(addr, true)) {
        printk(KERN_ERR "Trying to vfree() nonexistent vm area (%p)\n", addr);
    }
}

}  // extern "C"
