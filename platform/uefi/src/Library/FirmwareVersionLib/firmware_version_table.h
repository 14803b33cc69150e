// The code base's firmware version table: the machine's description fills it through
// FirmwareVersionsView, FirmwareVersionLib reads it. Private to platform/uefi.
#ifndef UEFI_HOST_LIBRARY_FIRMWAREVERSIONLIB_FIRMWARE_VERSION_TABLE_H
#define UEFI_HOST_LIBRARY_FIRMWAREVERSIONLIB_FIRMWARE_VERSION_TABLE_H

#include <uefi_host/firmware_versions.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace uefi_host {

class FirmwareVersionTable final : public FirmwareVersionsView {
  public:
    FirmwareVersionTable() = default;

    void set(std::uint8_t item, std::u16string text) override { items_[item] = std::move(text); }
    void remove(std::uint8_t item) override { items_.erase(item); }

    // nullptr when the table has no such item.
    const std::u16string *find(std::uint8_t item) const {
        auto it = items_.find(item);
        return it == items_.end() ? nullptr : &it->second;
    }

  private:
    std::map<std::uint8_t, std::u16string> items_;
};

// The running machine's firmware version texts.
FirmwareVersionTable &CurrentFirmwareVersions();

}  // namespace uefi_host

#endif
