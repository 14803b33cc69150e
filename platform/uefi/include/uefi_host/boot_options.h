// Harness view of the boot manager's boot options, kept across boots: what the code base's
// boot-option record protocol answers for Boot####. The protocol reads the records through their
// own face, private to platform/uefi.
#ifndef UEFI_HOST_BOOT_OPTIONS_H
#define UEFI_HOST_BOOT_OPTIONS_H

#include <cstdint>

namespace uefi_host {

class BootOptionsView {
  public:
    BootOptionsView(const BootOptionsView &) = delete;
    BootOptionsView &operator=(const BootOptionsView &) = delete;

    // Kind and order key of Boot####.
    virtual void set(std::uint16_t number, std::uint8_t kind, std::uint64_t order_key) = 0;

  protected:
    BootOptionsView() = default;
    ~BootOptionsView() = default;
};

}  // namespace uefi_host

#endif
