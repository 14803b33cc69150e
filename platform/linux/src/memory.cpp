// kmalloc and vmalloc with a leak count and injectable allocation failures.
#include <cstdlib>
#include <cstring>

#include "state.h"

#include <linux/kernel.h>
#include <linux/slab.h>
#include <linux/vmalloc.h>

namespace hk::detail {

bool consume_alloc_fault()
{
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    if (s.alloc_countdown > 0 && --s.alloc_countdown == 0) {
        return true;
    }
    return false;
}

void *tracked_alloc(std::size_t size, bool zero)
{
    if (consume_alloc_fault()) {
        return nullptr;
    }
    // A zero-sized request still gets a unique, freeable pointer.
    void *p = zero ? std::calloc(1, size == 0 ? 1 : size) : std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) {
        State &s = state();
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        s.allocations[p] = size;
    }
    return p;
}

void tracked_free(const void *p)
{
    if (p == nullptr) {
        return;
    }
    State &s = state();
    {
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        auto it = s.allocations.find(p);
        if (it == s.allocations.end()) {
            hk_bug(__FILE__, __LINE__, "kfree of a pointer the kernel did not allocate");
        }
        s.allocations.erase(it);
    }
    std::free(const_cast<void *>(p));
}

}  // namespace hk::detail

using hk::detail::tracked_alloc;
using hk::detail::tracked_free;

extern "C" {

void *kmalloc(size_t size, gfp_t flags)
{
    return tracked_alloc(size, (flags & __GFP_ZERO) != 0);
}

void *kzalloc(size_t size, gfp_t flags)
{
    (void)flags;
    return tracked_alloc(size, true);
}

void *kcalloc(size_t n, size_t size, gfp_t flags)
{
    if (size != 0 && n > SIZE_MAX / size) {
        return nullptr;
    }
    return kzalloc(n * size, flags);
}

size_t ksize(const void *p)
{
    auto &s = hk::detail::state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    auto it = s.allocations.find(p);
    return it == s.allocations.end() ? 0 : it->second;
}

void *krealloc(const void *p, size_t new_size, gfp_t flags)
{
    void *n = kmalloc(new_size, flags);
    if (n != nullptr && p != nullptr) {
        size_t old = ksize(p);
        std::memcpy(n, p, old < new_size ? old : new_size);
        kfree(p);
    }
    return n;
}

void kfree(const void *p)
{
    tracked_free(p);
}

char *kstrdup(const char *s, gfp_t gfp)
{
    if (s == nullptr) {
        return nullptr;
    }
    size_t len = std::strlen(s) + 1;
    char *d = static_cast<char *>(kmalloc(len, gfp));
    if (d != nullptr) {
        std::memcpy(d, s, len);
    }
    return d;
}

void *vmalloc(unsigned long size)
{
    return tracked_alloc(size, false);
}

void *vzalloc(unsigned long size)
{
    return tracked_alloc(size, true);
}

void vfree(const void *addr)
{
    tracked_free(addr);
}

}  // extern "C"
