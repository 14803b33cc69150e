// State of the PEI core: the PEI services table, the PPI database with its notifications, the boot
// mode and the HOB list, and what each boot starts with (set through PeiView). Private to
// platform/uefi.
#ifndef UEFI_HOST_CORE_PEI_PEI_CORE_H
#define UEFI_HOST_CORE_PEI_PEI_CORE_H

#include <PiPei.h>
#include <uefi_host/pei.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace uefi_host {

struct PpiEntry {
    const EFI_PEI_PPI_DESCRIPTOR *descriptor;
};

struct PeiCore final : PeiView {
    PeiCore() = default;

    void set_hob_capacity(std::size_t bytes) override { hob_capacity_ = bytes; }
    std::size_t hob_capacity() const override { return hob_capacity_; }
    void seed_guid_hob(const EFI_GUID &guid, std::vector<std::uint8_t> data) override {
        seeded_hobs_.emplace_back(guid, std::move(data));
    }
    void clear_seeded_hobs() override { seeded_hobs_.clear(); }
    void set_boot_mode(EFI_BOOT_MODE mode) override { boot_mode_at_power_on_ = mode; }

    // The GUID HOBs power_on builds, in the order seeded.
    const std::vector<std::pair<EFI_GUID, std::vector<std::uint8_t>>> &seeded_hobs() const {
        return seeded_hobs_;
    }

    std::vector<PpiEntry> ppis;
    std::vector<const EFI_PEI_NOTIFY_DESCRIPTOR *> ppi_notifies;
    std::vector<std::uint8_t> hob_list;  // PHIT, then HOBs, then the end HOB
    std::size_t hob_end = 0;             // offset of the end-of-list HOB
    EFI_BOOT_MODE boot_mode = BOOT_WITH_FULL_CONFIGURATION;

    EFI_PEI_SERVICES ps{};
    const EFI_PEI_SERVICES *ps_ptr = &ps;

    // A new boot: an empty PPI database and a HOB list of room for the capacity (4 KiB at least)
    // holding the PHIT, in the boot mode set.
    void Reset();

  private:
    // Kept for the machine's life.
    std::size_t hob_capacity_ = kDefaultHobCapacity;
    std::vector<std::pair<EFI_GUID, std::vector<std::uint8_t>>> seeded_hobs_;
    EFI_BOOT_MODE boot_mode_at_power_on_ = BOOT_WITH_FULL_CONFIGURATION;
};

// The running machine's PEI core.
PeiCore &CurrentPei();

void InitPeiServices(PeiCore &pei);

}  // namespace uefi_host

#endif
