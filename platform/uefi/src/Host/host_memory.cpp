// Host memory the services hand out: pool blocks and pages, tracked until the machine reboots.
#include "Host/host_memory.h"

#include <Uefi/UefiBaseType.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace uefi_host {

// Each pool block has a zeroed header before it, as the firmware's pool does, so code that looks
// at the bytes before an interface (a private signature) reads firmware memory.
constexpr std::size_t kPoolHeader = 32;
static_assert(kMaxPoolSize <= SIZE_MAX - kPoolHeader, "a pool block and its header fit a size_t");
static_assert(kMaxPages * EFI_PAGE_SIZE == kMaxPoolSize, "a page count's bytes are the pool's most");

namespace {

// bytes (at least kMappedBlock) of zeroed host pages, or nullptr.
void *MapBlock(std::map<void *, std::size_t> &mapped, std::size_t bytes) {
    void *p =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        return nullptr;
    }
    mapped[p] = bytes;
    return p;
}

// Gives back a block from MapBlock or from the host's allocator.
void Release(std::map<void *, std::size_t> &mapped, void *block) {
    auto it = mapped.find(block);
    if (it == mapped.end()) {
        std::free(block);
        return;
    }
    munmap(it->first, it->second);
    mapped.erase(it);
}

}  // namespace

void *HostMemory::AllocPool(std::size_t size) {
    if (size > kMaxPoolSize) {
        return nullptr;
    }
    const std::size_t bytes = kPoolHeader + (size == 0 ? 1 : size);
    auto *block =
        static_cast<std::uint8_t *>(bytes >= kMappedBlock ? MapBlock(mapped, bytes) : std::malloc(bytes));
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
    Release(mapped, static_cast<std::uint8_t *>(p) - kPoolHeader);
    return true;
}

void *HostMemory::AllocPages(std::size_t count) {
    if (count == 0 || count > kMaxPages) {
        return nullptr;
    }
    const std::size_t bytes = count * EFI_PAGE_SIZE;
    void *p = bytes >= kMappedBlock ? MapBlock(mapped, bytes) : std::aligned_alloc(EFI_PAGE_SIZE, bytes);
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
    Release(mapped, p);
    return true;
}

void HostMemory::FreeAll() {
    for (auto &[p, size] : pools) {
        Release(mapped, static_cast<std::uint8_t *>(p) - kPoolHeader);
    }
    pools.clear();
    for (auto &[p, count] : pages) {
        Release(mapped, p);
    }
    pages.clear();
}

}  // namespace uefi_host
