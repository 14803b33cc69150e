// Pages below 4 GiB: mmap with MAP_32BIT (the kernel places them in the low 2 GiB), a range the
// sanitizers treat as ordinary application memory.
#include "Host/low_memory.h"

#include "Host/host_memory.h"

#include <Uefi.h>
#include <sys/mman.h>

#include <map>
#include <mutex>

namespace uefi_host {
namespace {

std::mutex g_mutex;
std::map<void *, std::size_t> g_blocks;  // address -> bytes

}  // namespace

void *AllocLowPages(std::size_t pages) {
    if (pages == 0 || pages > kMaxPages) {
        return nullptr;
    }
    std::size_t bytes = pages * EFI_PAGE_SIZE;
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (p == MAP_FAILED) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_blocks[p] = bytes;
    return p;
}

bool FreeLowPages(void *p) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_blocks.find(p);
    if (it == g_blocks.end()) {
        return false;
    }
    munmap(it->first, it->second);
    g_blocks.erase(it);
    return true;
}

bool IsLowMemoryType(unsigned memory_type) {
    return memory_type == EfiACPIMemoryNVS;
}

}  // namespace uefi_host
