// The PCD database: dynamic and dynamic-ex PCDs by token space and token. Private to platform/uefi.
#ifndef UEFI_HOST_UNIVERSAL_PCD_PCD_DATABASE_H
#define UEFI_HOST_UNIVERSAL_PCD_PCD_DATABASE_H

#include <uefi_host/platform.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace uefi_host {

struct Pcd {
    PcdType type;
    std::uint64_t default_value;
    std::uint64_t value;
    std::vector<std::uint8_t> ptr;  // Ptr PCDs: the buffer
    std::size_t ptr_max;
    std::vector<std::uint8_t> ptr_default;  // Ptr PCDs: the contents each boot starts with
};

struct PcdKeyLess {
    bool operator()(const std::pair<EFI_GUID, UINTN> &a, const std::pair<EFI_GUID, UINTN> &b) const;
};

struct PcdDatabase {
    std::map<std::pair<EFI_GUID, UINTN>, Pcd, PcdKeyLess> entries;

    // A new boot: every PCD back to its default.
    void Reset();
};

}  // namespace uefi_host

#endif
