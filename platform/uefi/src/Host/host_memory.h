// The host memory the services hand out (pool with a firmware-like header, pages) and the machine
// memory regions beyond it. Private to platform/uefi.
#ifndef UEFI_HOST_HOST_HOST_MEMORY_H
#define UEFI_HOST_HOST_HOST_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace uefi_host {

// The most one pool block holds: 1 GiB. No module asks for more (the largest are setup storages and
// firmware files of a few MiB); a larger size (a host file's size taken for a buffer, a length that
// wrapped) fails as out of resources at once, never as a host allocation that takes the host's
// memory or, near SIZE_MAX, wraps with the block's header.
inline constexpr std::size_t kMaxPoolSize = std::size_t{1} << 30;
// The most pages one page allocation holds: as many bytes as the pool's most. A larger count (one
// whose bytes wrap to a page or nothing) fails as out of resources at once.
inline constexpr std::size_t kMaxPages = kMaxPoolSize / 4096;

// Blocks of 64 MiB and more are mapped from the host directly: its pages come as they are touched,
// so a large block of which little is used costs little, also in a sanitizer build (whose allocator
// marks every byte of a block it hands out and takes back).
inline constexpr std::size_t kMappedBlock = std::size_t{64} << 20;

struct HostMemory {
    // Memory handed out by the services; released at reboot.
    std::map<void *, std::size_t> pools;
    std::map<void *, std::size_t> pages;
    // Blocks mapped from the host directly (kMappedBlock bytes and more), by where they start.
    std::map<void *, std::size_t> mapped;
    // Machine memory beyond the allocations (NV memory ...), by base: size and name.
    std::map<std::uint64_t, std::pair<std::uint64_t, std::string>> machine_regions;

    // nullptr when the host has no memory left or size is more than kMaxPoolSize.
    void *AllocPool(std::size_t size);
    bool FreePool(void *p);
    // nullptr when pages is 0 or more than kMaxPages, or the host has no memory left.
    void *AllocPages(std::size_t pages);
    bool FreePages(void *p);
    // Releases every pool and page block.
    void FreeAll();
};

// The running machine's pool and page memory.
HostMemory &CurrentMemory();

}  // namespace uefi_host

#endif
