// Harness view of the code base's firmware version table (FirmwareVersionLib): text items by
// number, as the machine's description gives them (2 is the BIOS version). The library reads the
// table through its own face, private to platform/uefi.
#ifndef UEFI_HOST_FIRMWARE_VERSIONS_H
#define UEFI_HOST_FIRMWARE_VERSIONS_H

#include <cstdint>
#include <string>

namespace uefi_host {

class FirmwareVersionsView {
  public:
    FirmwareVersionsView(const FirmwareVersionsView &) = delete;
    FirmwareVersionsView &operator=(const FirmwareVersionsView &) = delete;

    virtual void set(std::uint8_t item, std::u16string text) = 0;
    virtual void remove(std::uint8_t item) = 0;

  protected:
    FirmwareVersionsView() = default;
    ~FirmwareVersionsView() = default;
};

}  // namespace uefi_host

#endif
