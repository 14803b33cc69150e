// State of the PEI core: the PEI services table, the PPI database with its notifications, the boot
// mode and the HOB list. Private to platform/uefi.
#ifndef UEFI_HOST_CORE_PEI_PEI_CORE_H
#define UEFI_HOST_CORE_PEI_PEI_CORE_H

#include <PiPei.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace uefi_host {

struct PpiEntry {
    const EFI_PEI_PPI_DESCRIPTOR *descriptor;
};

struct PeiCore {
    std::vector<PpiEntry> ppis;
    std::vector<const EFI_PEI_NOTIFY_DESCRIPTOR *> ppi_notifies;
    std::vector<std::uint8_t> hob_list;  // PHIT, then HOBs, then the end HOB
    std::size_t hob_end = 0;             // offset of the end-of-list HOB
    EFI_BOOT_MODE boot_mode = BOOT_WITH_FULL_CONFIGURATION;

    EFI_PEI_SERVICES ps{};
    const EFI_PEI_SERVICES *ps_ptr = &ps;

    // A new boot: an empty PPI database and a HOB list of room for capacity bytes (4 KiB at least)
    // holding the PHIT.
    void Reset(EFI_BOOT_MODE mode, std::size_t capacity);
};

}  // namespace uefi_host

#endif
