// Harness API: the faults the host firmware can be made to show, in one typed form.
//
// A test arms a fault through ScopedFault, which puts the site's previous setting back when it
// leaves scope, so no fault outlives the test that wanted it:
//
//     using uefi_host::FaultSite;
//     uefi_host::ScopedFault full(platform, {FaultSite::SetVariable, 0, EFI_OUT_OF_RESOURCES});
#ifndef UEFI_HOST_FAULT_H
#define UEFI_HOST_FAULT_H

#include <Uefi/UefiBaseType.h>

#include <cstddef>
#include <cstdint>

namespace uefi_host {

class Platform;

enum class FaultSite {
    SetVariable,       // every SetVariable call fails with `status`
    Rdrand,            // the next `count` executions of the random-number instruction fail
                       // (Fault::kEvery: all of them)
    HobListCapacity,   // the HOB list takes at most `count` bytes (64 KiB while disarmed)
    AcpiTableInstall,  // the `count`-th InstallAcpiTable call from now (1 = the next) fails with `status`
};
inline constexpr std::size_t kFaultSites = 4;

// One site's setting; a site is disarmed when `count` and `status` are both 0.
struct Fault {
    static constexpr std::uint64_t kEvery = ~std::uint64_t{0};

    FaultSite site;
    std::uint64_t count = 0;
    EFI_STATUS status = EFI_SUCCESS;

    bool armed() const { return count != 0 || status != EFI_SUCCESS; }
};

// Arms a fault for its scope; the site's previous setting (disarmed, or an outer guard's) comes
// back when the guard goes.
class ScopedFault {
  public:
    ScopedFault(Platform &platform, const Fault &fault);
    ~ScopedFault();
    ScopedFault(const ScopedFault &) = delete;
    ScopedFault &operator=(const ScopedFault &) = delete;

  private:
    Platform &platform_;
    Fault previous_;
};

}  // namespace uefi_host

#endif
