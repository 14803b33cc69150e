// Harness view of what the PEI core starts each boot with: the HOB list's capacity, the GUID HOBs
// that earlier firmware leaves for PEI, and the boot mode. The PEI core (private to platform/uefi)
// keeps them.
#ifndef UEFI_HOST_PEI_H
#define UEFI_HOST_PEI_H

#include <Pi/PiBootMode.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace uefi_host {

class PeiView {
  public:
    static constexpr std::size_t kDefaultHobCapacity = 64 * 1024;

    PeiView(const PeiView &) = delete;
    PeiView &operator=(const PeiView &) = delete;

    // Capacity in bytes of the HOB list built in PEI (kDefaultHobCapacity unless set).
    virtual void set_hob_capacity(std::size_t bytes) = 0;
    virtual std::size_t hob_capacity() const = 0;

    // GUID HOBs that earlier firmware (the reference code, the memory init) leaves for PEI: built
    // at every power_on, in the order seeded, before any image runs.
    virtual void seed_guid_hob(const EFI_GUID &guid, std::vector<std::uint8_t> data) = 0;
    virtual void clear_seeded_hobs() = 0;

    // Boot mode seen by PEI at the next boot.
    virtual void set_boot_mode(EFI_BOOT_MODE mode) = 0;

  protected:
    PeiView() = default;
    ~PeiView() = default;
};

}  // namespace uefi_host

#endif
