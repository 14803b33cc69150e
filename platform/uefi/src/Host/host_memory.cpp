// Host memory the services hand out: pool blocks and pages, tracked until the machine reboots.
#include "Host/host_memory.h"

#include <Uefi/UefiBaseType.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace uefi_host {

// Each pool block has a zeroed header before it, as the firmware's pool does, so code that looks
// at the bytes before an interface (a private signature) reads firmware memory.
constexpr std::size_t kPoolHeader = 32;
static_assert(kMaxPoolSize <= SIZE_MAX - kPoolHeader, "a pool block and its header fit a size_t");

void *HostMemory::AllocPool(std::size_t size) {
    if (size > kMaxPoolSize) {
        return nullptr;
    }
    auto *block = static_cast<std::uint8_t *>(std::malloc(kPoolHeader + (size == 0 ? 1 : size)));
    if (block == nullptr) {
        return nullptr;
    }
    std::memset(block, 0, kPoolHeader);
    void *p = block + kPoolHeader;
    pools[p] = size;
    return p;
}

bool HostMemory::FreePool(void *p) {
    auto it = pools.find(p);
    if (it == pools.end()) {
        return false;
    }
    pools.erase(it);
    std::free(static_cast<std::uint8_t *>(p) - kPoolHeader);
    return true;
}

void *HostMemory::AllocPages(std::size_t count) {
    if (count == 0) {
        return nullptr;
    }
    void *p = std::aligned_alloc(EFI_PAGE_SIZE, count * EFI_PAGE_SIZE);
    if (p != nullptr) {
        pages[p] = count;
    }
    return p;
}

bool HostMemory::FreePages(void *p) {
    auto it = pages.find(p);
    if (it == pages.end()) {
        return false;
    }
    pages.erase(it);
    std::free(p);
    return true;
}

void HostMemory::FreeAll() {
    for (auto &[p, size] : pools) {
        std::free(static_cast<std::uint8_t *>(p) - kPoolHeader);
    }
    pools.clear();
    for (auto &[p, count] : pages) {
        std::free(p);
    }
    pages.clear();
}

}  // namespace uefi_host
