// Whole-page allocations and the user mappings that reach them.
#include <cstdlib>
#include <cstring>

#include "state.h"

#include <linux/errno.h>
#include <linux/gfp.h>
#include <linux/kernel.h>
#include <linux/mm.h>

namespace hk::detail {
namespace {

// The block holding [kaddr, kaddr + len), or end().
std::map<unsigned long, PageBlock>::iterator block_of(State &s, unsigned long kaddr, unsigned long len) {
    // upper_bound finds the first block starting above kaddr, so the one before it is the only
    // block that can hold the address. With a block at 0x10000, kaddr 0x11000 leads back to
    // 0x10000.
    auto it = s.pages.upper_bound(kaddr);
    if (it == s.pages.begin()) {
        return s.pages.end();
    }
    --it;
    // Offset plus length must stay inside this one block. At offset 0x1000 of a 0x2000-byte block,
    // 0x1000 bytes fit and 0x1001 do not, even if another block follows directly.
    if (kaddr - it->first + len > it->second.size) {
        return s.pages.end();
    }
    return it;
}

// Memory goes back to the host only when the kernel and the last user mapping have both let go.
// The iterator is dead after an erase, so callers must not use it again.
void release_if_unused(State &s, std::map<unsigned long, PageBlock>::iterator it) {
    if (!it->second.kernel_held && it->second.user_refs == 0) {
        std::free(reinterpret_cast<void *>(it->first));
        s.pages.erase(it);
    }
}

}  // namespace

bool page_block_get(unsigned long kaddr, unsigned long len) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    auto it = block_of(s, kaddr, len);
    // A block the kernel has freed may live on for mappings that already hold it, but it takes no
    // new ones.
    if (it == s.pages.end() || !it->second.kernel_held) {
        return false;
    }
    ++it->second.user_refs;
    return true;
}

void page_block_put(unsigned long kaddr) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // References are counted per block, not per page, so any address inside the block will do and
    // the length is 0.
    auto it = block_of(s, kaddr, 0);
    if (it == s.pages.end() || it->second.user_refs == 0) {
        hk_bug(__FILE__, __LINE__, "page reference dropped twice");
    }
    --it->second.user_refs;
    release_if_unused(s, it);
}

}  // namespace hk::detail

using namespace hk::detail;

extern "C" {

unsigned long __get_free_pages(gfp_t gfp_mask, unsigned int order) {
    if ((gfp_mask & __GFP_DIRECT_RECLAIM) != 0) {
        might_sleep();
    }
    // Failure is address 0, not a negative error. Order 10 is the largest served; with 4096-byte
    // pages, order 3 gives 32768 bytes aligned to a page.
    if (order > 10 || consume_fault(hk::FaultSite::GetFreePages)) {
        return 0;
    }
    std::size_t size = PAGE_SIZE << order;
    void *p = std::aligned_alloc(PAGE_SIZE, size);
    if (p == nullptr) {
        note_host_memory_failure("pages of " + std::to_string(size) + " bytes");
        return 0;
    }
    if ((gfp_mask & __GFP_ZERO) != 0) {
        std::memset(p, 0, size);
    }
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    s.pages[reinterpret_cast<unsigned long>(p)] = PageBlock{size};
    return reinterpret_cast<unsigned long>(p);
}

unsigned long get_zeroed_page(gfp_t gfp_mask) {
    return __get_free_pages(gfp_mask | __GFP_ZERO, 0);
}

void free_pages(unsigned long addr, unsigned int order) {
    if (addr == 0) {
        return;
    }
    State &s = state();
    std::function<void(unsigned long, unsigned)> watch;
    {
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        // Copied under the lock and called after it is released, so the watcher does not run with
        // the state mutex held by this function. It runs before the pages are given up and can
        // still read them.
        watch = s.free_pages_watch;
    }
    if (watch) {
        watch(addr, order);
    }
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    auto it = s.pages.find(addr);
    // Unlike block_of, this needs the exact start address, and the order must be the one used for
    // the allocation.
    if (it == s.pages.end() || !it->second.kernel_held || it->second.size != (PAGE_SIZE << order)) {
        hk_bug(__FILE__, __LINE__, "free_pages of pages the kernel did not allocate (or of another order)");
    }
    // With user references left the block stays in the map, and the last page_block_put frees it.
    it->second.kernel_held = false;
    release_if_unused(s, it);
}

void free_page(unsigned long addr) {
    free_pages(addr, 0);
}

int remap_pfn_range(struct vm_area_struct *vma, unsigned long addr, unsigned long pfn, unsigned long size,
                    pgprot_t prot) {
    (void)prot;
    if (consume_fault(hk::FaultSite::RemapPfnRange)) {
        return -EAGAIN;
    }
    // Only a mapping of the whole area is accepted; a part of it gives -EINVAL.
    if (addr != vma->vm_start || size != vma->vm_end - vma->vm_start) {
        return -EINVAL;
    }
    vma->hk_backing = HK_VMA_PHYS;
    // Widened before the shift so that high address bits survive: with 4096-byte pages, frame
    // 0xfe000 becomes 0xfe000000.
    vma->hk_phys = static_cast<u64>(pfn) << PAGE_SHIFT;
    vma->vm_flags |= VM_IO;
    return 0;
}

int hk_vma_map_pages(struct vm_area_struct *vma, unsigned long kaddr) {
    // Fails when the area is longer than what is left of the block after kaddr, or when the kernel
    // has already freed the block.
    if (!page_block_get(kaddr, vma->vm_end - vma->vm_start)) {
        return -EFAULT;
    }
    page_block_put(kaddr);  // only a check: the user mapping takes a reference per page it maps
    vma->hk_backing = HK_VMA_PAGES;
    vma->hk_kaddr = kaddr;
    return 0;
}

}  // extern "C"

void hk::on_free_pages(std::function<void(unsigned long addr, unsigned order)> fn) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // Replaces the previous watcher, and an empty function turns watching off.
    s.free_pages_watch = std::move(fn);
}
