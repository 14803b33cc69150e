// Memory below 4 GiB for the ACPI NVS type: tables that carry 32-bit addresses point into it.
#ifndef UEFI_HOST_LOW_MEMORY_H
#define UEFI_HOST_LOW_MEMORY_H

#include <cstddef>

namespace uefi_host {

// Whole pages below 4 GiB, zeroed; nullptr when pages is more than kMaxPages or the host has none
// left.
void *AllocLowPages(std::size_t pages);
// False when p was not handed out by AllocLowPages.
bool FreeLowPages(void *p);
bool IsLowMemoryType(unsigned memory_type);

}  // namespace uefi_host

#endif
