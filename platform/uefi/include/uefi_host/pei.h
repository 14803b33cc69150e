// Harness view of what the PEI core starts each boot with: the HOB list's capacity, the GUID HOBs
// that earlier firmware leaves for PEI, and the boot mode.
#ifndef UEFI_HOST_PEI_H
#define UEFI_HOST_PEI_H

#include <Pi/PiBootMode.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace uefi_host {

class Platform;

class PeiView {
  public:
    static constexpr std::size_t kDefaultHobCapacity = 64 * 1024;

    explicit PeiView(Platform &platform) : platform_(&platform) {}

    // Capacity in bytes of the HOB list built in PEI (kDefaultHobCapacity unless set).
    void set_hob_capacity(std::size_t bytes);
    std::size_t hob_capacity() const;

    // GUID HOBs that earlier firmware (the reference code, the memory init) leaves for PEI: built
    // at every power_on, in the order seeded, before any image runs.
    void seed_guid_hob(const EFI_GUID &guid, std::vector<std::uint8_t> data);
    void clear_seeded_hobs();

    // Boot mode seen by PEI at the next boot.
    void set_boot_mode(EFI_BOOT_MODE mode);

  private:
    Platform *platform_;
};

}  // namespace uefi_host

#endif
