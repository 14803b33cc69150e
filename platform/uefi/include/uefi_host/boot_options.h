// Harness view of the boot manager's boot options, kept across boots: what the code base's
// boot-option record protocol answers for Boot####.
#ifndef UEFI_HOST_BOOT_OPTIONS_H
#define UEFI_HOST_BOOT_OPTIONS_H

#include <cstdint>

namespace uefi_host {

class Platform;

class BootOptionsView {
  public:
    explicit BootOptionsView(Platform &platform) : platform_(&platform) {}

    // Kind and order key of Boot####.
    void set(std::uint16_t number, std::uint8_t kind, std::uint64_t order_key);

  private:
    Platform *platform_;
};

}  // namespace uefi_host

#endif
