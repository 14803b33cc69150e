// Machine memory for bus masters: registered regions and the current boot's allocations.
#include "Host/machine.h"

#include <uefi_host/machine_memory.h>

namespace uefi_host {

namespace {

bool Inside(std::uint64_t base, std::uint64_t size, std::uint64_t address, std::uint64_t length) {
    return address >= base && address - base <= size && length <= size - (address - base);
}

// The allocation at or below address, if the range fits in it (blocks count units of unit bytes).
bool InsideAllocation(const std::map<void *, std::size_t> &blocks, std::uint64_t unit, std::uint64_t address,
                      std::uint64_t length) {
    auto it = blocks.upper_bound(reinterpret_cast<void *>(address));
    if (it == blocks.begin()) {
        return false;
    }
    --it;
    return Inside(reinterpret_cast<std::uint64_t>(it->first), it->second * unit, address, length);
}

}  // namespace

void add_machine_memory(Platform &platform, std::uint64_t base, std::uint64_t size, std::string name) {
    platform.impl().memory.machine_regions[base] = {size, std::move(name)};
}

void remove_machine_memory(Platform &platform, std::uint64_t base) {
    platform.impl().memory.machine_regions.erase(base);
}

bool machine_memory_contains(Platform &platform, std::uint64_t address, std::uint64_t length) {
    Platform::Impl &impl = platform.impl();
    auto it = impl.memory.machine_regions.upper_bound(address);
    if (it != impl.memory.machine_regions.begin() &&
        Inside(std::prev(it)->first, std::prev(it)->second.first, address, length)) {
        return true;
    }
    return InsideAllocation(impl.memory.pages, EFI_PAGE_SIZE, address, length) ||
           InsideAllocation(impl.memory.pools, 1, address, length);
}

}  // namespace uefi_host
