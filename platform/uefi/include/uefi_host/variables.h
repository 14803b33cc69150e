// Harness view of the variable store behind gRT, the SMM variable protocol and the PEI read-only
// variable PPI. Non-volatile variables survive reboot(). The store itself is private to
// platform/uefi.
#ifndef UEFI_HOST_VARIABLES_H
#define UEFI_HOST_VARIABLES_H

#include <Uefi/UefiBaseType.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace uefi_host {

// The largest variable data the store takes (what QueryVariableInfo reports as the maximum size).
inline constexpr std::size_t kMaxVariableSize = 64 * 1024;

struct VariableRecord {
    std::u16string name;
    EFI_GUID guid;
    UINT32 attributes;
    std::vector<std::uint8_t> data;
};

class VariableView {
  public:
    VariableView(const VariableView &) = delete;
    VariableView &operator=(const VariableView &) = delete;

    virtual std::vector<VariableRecord> records() const = 0;
    // Adds or replaces a variable as if written by earlier firmware.
    virtual void put(const std::u16string &name, const EFI_GUID &guid, UINT32 attributes,
                     std::vector<std::uint8_t> data) = 0;

  protected:
    VariableView() = default;
    ~VariableView() = default;
};

}  // namespace uefi_host

#endif
