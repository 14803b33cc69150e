// The machine's memory as bus masters (DMA engines of device models) see it: the pages and pool the
// firmware allocated in the current boot, plus regions a board adds (NV memory). A model checks a
// transfer's target here before it touches host memory, as a real bus would fault on a hole.
#ifndef UEFI_HOST_MACHINE_MEMORY_H
#define UEFI_HOST_MACHINE_MEMORY_H

#include <uefi_host/platform.h>

#include <cstdint>
#include <string>

namespace uefi_host {

void add_machine_memory(Platform &platform, std::uint64_t base, std::uint64_t size, std::string name);
void remove_machine_memory(Platform &platform, std::uint64_t base);
// True when [address, address + length) lies inside one region or one allocation.
bool machine_memory_contains(Platform &platform, std::uint64_t address, std::uint64_t length);

}  // namespace uefi_host

#endif
