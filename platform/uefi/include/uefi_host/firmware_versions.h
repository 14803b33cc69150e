// Harness view of the code base's firmware version table (FirmwareVersionLib): text items by
// number, as the machine's description gives them (2 is the BIOS version).
#ifndef UEFI_HOST_FIRMWARE_VERSIONS_H
#define UEFI_HOST_FIRMWARE_VERSIONS_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace uefi_host {

class FirmwareVersionsView {
  public:
    explicit FirmwareVersionsView(std::map<std::uint8_t, std::u16string> &items) : items_(&items) {}

    void set(std::uint8_t item, std::u16string text) { (*items_)[item] = std::move(text); }
    void remove(std::uint8_t item) { items_->erase(item); }
    // nullptr when the table has no such item.
    const std::u16string *find(std::uint8_t item) const {
        auto it = items_->find(item);
        return it == items_->end() ? nullptr : &it->second;
    }

  private:
    std::map<std::uint8_t, std::u16string> *items_;
};

}  // namespace uefi_host

#endif
