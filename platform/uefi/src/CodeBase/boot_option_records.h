// The boot manager's boot options, kept across boots: the machine's description sets them through
// BootOptionsView, the boot-option record protocol reads them. Private to platform/uefi.
#ifndef UEFI_HOST_CODEBASE_BOOT_OPTION_RECORDS_H
#define UEFI_HOST_CODEBASE_BOOT_OPTION_RECORDS_H

#include <uefi_host/boot_options.h>

#include <cstdint>
#include <map>
#include <vector>

namespace uefi_host {

struct DxeCore;

class BootOptionRecords final : public BootOptionsView {
  public:
    BootOptionRecords() = default;

    void set(std::uint16_t number, std::uint8_t kind, std::uint64_t order_key) override;

    // The 584-byte record of Boot####; nullptr when the machine has no such option.
    const std::vector<std::uint8_t> *find(std::uint16_t number) const {
        auto it = records_.find(number);
        return it == records_.end() ? nullptr : &it->second;
    }

  private:
    std::map<std::uint16_t, std::vector<std::uint8_t>> records_;
};

// The running machine's boot-option records.
BootOptionRecords &CurrentBootOptions();

// The boot manager's boot-option record protocol, installed when DXE begins.
void InstallBootOptionRecords(DxeCore &dxe);

}  // namespace uefi_host

#endif
