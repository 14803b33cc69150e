// The PCD database: dynamic and dynamic-ex PCDs by token space and token. PcdLib reads and sets
// them; the machine's description declares them through PcdView. Private to platform/uefi.
#ifndef UEFI_HOST_UNIVERSAL_PCD_PCD_DATABASE_H
#define UEFI_HOST_UNIVERSAL_PCD_PCD_DATABASE_H

#include <uefi_host/pcd.h>

#include <cstddef>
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

struct PcdDatabase final : PcdView {
    PcdDatabase() = default;

    void declare(const EFI_GUID &space, UINTN token, PcdType type, std::uint64_t value,
                 std::size_t ptr_size) override;
    void declare_ptr(const EFI_GUID &space, UINTN token, std::vector<std::uint8_t> contents,
                     std::size_t max_size) override;
    bool declared(const EFI_GUID &space, UINTN token) const override;
    std::uint64_t value(const EFI_GUID &space, UINTN token) const override;
    void set(const EFI_GUID &space, UINTN token, std::uint64_t value) override;

    std::map<std::pair<EFI_GUID, UINTN>, Pcd, PcdKeyLess> entries;

    // A new boot: every PCD back to its default.
    void Reset();
};

// The running machine's PCD database.
PcdDatabase &CurrentPcds();

}  // namespace uefi_host

#endif
