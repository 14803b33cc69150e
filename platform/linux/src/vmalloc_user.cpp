// Vmalloc memory that user space may map: areas of whole pages, mapped at mmap time
// (remap_vmalloc_range) or page by page from a fault handler (vmalloc_to_page, get_page).
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "state.h"

#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/mm.h>
#include <linux/vmalloc.h>

namespace hk::detail {
namespace {

// Kernel addresses of live vmalloc_user areas (their pages are page blocks).
std::set<unsigned long> &user_areas() {
    static auto *s = new std::set<unsigned long>;
    return *s;
}

}  // namespace

bool vfree_user_area(const void *addr) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    auto a = reinterpret_cast<unsigned long>(addr);
    if (user_areas().erase(a) == 0) {
        return false;
    }
    auto it = s.pages.find(a);
    it->second.kernel_held = false;
    if (it->second.user_refs == 0) {
        std::free(reinterpret_cast<void *>(it->first));
        s.pages.erase(it);
    }
    return true;
}

}  // namespace hk::detail

using namespace hk::detail;

extern "C" {

void *vmalloc_user(unsigned long size) {
    might_sleep();
    // A size within a page of the top would wrap to nothing when rounded up to whole pages.
    if (size == 0 || size > ULONG_MAX - PAGE_SIZE + 1 || consume_fault(hk::FaultSite::Vmalloc)) {
        return nullptr;
    }
    std::size_t len = PAGE_ALIGN(size);
    void *p = std::aligned_alloc(PAGE_SIZE, len);
    if (p == nullptr) {
        note_host_memory_failure("vmalloc_user of " + std::to_string(len) + " bytes");
        return nullptr;
    }
    std::memset(p, 0, len);
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    s.pages[reinterpret_cast<unsigned long>(p)] = PageBlock{len};
    user_areas().insert(reinterpret_cast<unsigned long>(p));
    return p;
}

struct page *vmalloc_to_page(const void *addr) {
    auto a = reinterpret_cast<unsigned long>(addr) & ~(PAGE_SIZE - 1);
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    auto it = s.pages.upper_bound(a);
    if (it == s.pages.begin()) {
        return nullptr;
    }
    --it;
    if (a - it->first >= it->second.size || !it->second.kernel_held) {
        return nullptr;
    }
    return reinterpret_cast<struct page *>(a);
}

void get_page(struct page *page) {
    if (!page_block_get(reinterpret_cast<unsigned long>(page), PAGE_SIZE)) {
        hk_bug(__FILE__, __LINE__, "get_page of a page no block holds");
    }
}

void put_page(struct page *page) {
    page_block_put(reinterpret_cast<unsigned long>(page));
}

int remap_vmalloc_range(struct vm_area_struct *vma, void *addr, unsigned long pgoff) {
    if (consume_fault(hk::FaultSite::RemapVmallocRange)) {
        return -ENOMEM;
    }
    auto a = reinterpret_cast<unsigned long>(addr);
    std::size_t area;
    {
        State &s = state();
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        if (user_areas().count(a) == 0) {
            return -EINVAL;  // plain vmalloc memory is not for user space
        }
        area = s.pages.at(a).size;
    }
    unsigned long len = vma->vm_end - vma->vm_start;
    if (pgoff > area / PAGE_SIZE || len > area - pgoff * PAGE_SIZE) {
        return -EINVAL;
    }
    vma->hk_backing = HK_VMA_PAGES;
    vma->hk_kaddr = a + pgoff * PAGE_SIZE;
    vma->vm_flags |= VM_DONTEXPAND | VM_DONTDUMP;
    return 0;
}

pgprot_t phys_mem_access_prot(struct file *file, unsigned long pfn, unsigned long size, pgprot_t vma_prot) {
    (void)file;
    (void)pfn;
    (void)size;
    // Nothing a driver maps by physical address is RAM here: every page is device memory.
    return pgprot_noncached(vma_prot);
}

}  // extern "C"
