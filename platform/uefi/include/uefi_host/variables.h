// Harness view of the variable store behind gRT, the SMM variable protocol and the PEI read-only
// variable PPI. Non-volatile variables survive reboot().
#ifndef UEFI_HOST_VARIABLES_H
#define UEFI_HOST_VARIABLES_H

#include <Uefi/UefiBaseType.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace uefi_host {

class Platform;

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
    explicit VariableView(Platform &platform) : platform_(&platform) {}

    std::vector<VariableRecord> records() const;
    // Adds or replaces a variable as if written by earlier firmware.
    void put(const std::u16string &name, const EFI_GUID &guid, UINT32 attributes,
             std::vector<std::uint8_t> data);

  private:
    Platform *platform_;
};

}  // namespace uefi_host

#endif
