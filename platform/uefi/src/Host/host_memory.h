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

struct HostMemory {
    // Memory handed out by the services; released at reboot.
    std::map<void *, std::size_t> pools;
    std::map<void *, std::size_t> pages;
    // Machine memory beyond the allocations (NV memory ...), by base: size and name.
    std::map<std::uint64_t, std::pair<std::uint64_t, std::string>> machine_regions;

    void *AllocPool(std::size_t size);
    bool FreePool(void *p);
    void *AllocPages(std::size_t pages);
    bool FreePages(void *p);
    // Releases every pool and page block.
    void FreeAll();
};

// The running machine's pool and page memory.
HostMemory &CurrentMemory();

}  // namespace uefi_host

#endif
