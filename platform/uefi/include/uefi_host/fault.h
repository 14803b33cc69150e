// Harness API: the faults the host firmware can be made to show, in one typed form.
//
// A test arms a fault through ScopedFault, which puts the site's previous setting back when it
// leaves scope, so no fault outlives the test that wanted it. Each site has its own named
// constructors, saying what its fault does:
//
//     uefi_host::ScopedFault full(platform, uefi_host::Fault::SetVariableFails(EFI_OUT_OF_RESOURCES));
#ifndef UEFI_HOST_FAULT_H
#define UEFI_HOST_FAULT_H

#include <Uefi/UefiBaseType.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace uefi_host {

class Platform;

enum class FaultSite {
    SetVariable,       // SetVariable calls fail
    Rdrand,            // executions of the random-number instruction fail
    AcpiTableInstall,  // an InstallAcpiTable call fails
    HostFileOpen,      // opening a path on a host volume fails
    HostFileRead,      // reading a file on a host volume fails
    HostVolumeInfo,    // a host volume has no file-system information
    Count              // the number of sites, not a site
};
inline constexpr std::size_t kFaultSites = static_cast<std::size_t>(FaultSite::Count);

// One site's setting, made by the site's named constructors; disarmed as made by None.
struct Fault {
    static constexpr std::uint64_t kEvery = ~std::uint64_t{0};

    // The site works.
    static Fault None(FaultSite site) { return Fault(site); }
    // Every SetVariable call fails with status.
    static Fault SetVariableFails(EFI_STATUS status);
    // The next `executions` executions of the random-number instruction fail.
    static Fault RdrandFails(std::uint64_t executions);
    // Every execution of the random-number instruction fails.
    static Fault RdrandAlwaysFails();
    // The nth InstallAcpiTable call from now (1 = the next) fails with status, once.
    static Fault AcpiTableInstallFailsAt(std::uint64_t nth, EFI_STATUS status);
    // Opening this path below a host volume's root ('/'-separated) gives EFI_DEVICE_ERROR.
    static Fault HostFileOpenFails(std::string path);
    // Reading this file below a host volume's root gives EFI_DEVICE_ERROR.
    static Fault HostFileReadFails(std::string path);
    // GetInfo of a host volume's file-system information gives EFI_UNSUPPORTED.
    static Fault HostVolumeInfoFails();

    bool armed() const { return status != EFI_SUCCESS || failing_executions != 0 || failing_call != 0; }

    FaultSite site;
    EFI_STATUS status = EFI_SUCCESS;       // what the failing call returns
    std::uint64_t failing_executions = 0;  // Rdrand: executions left that fail (kEvery: all)
    std::uint64_t failing_call = 0;        // AcpiTableInstall: calls from now to the failing one
    std::string path;                      // HostFileOpen, HostFileRead: the path that fails

  private:
    explicit Fault(FaultSite s) : site(s) {}
};

// Every site's setting, disarmed: what a platform starts with.
std::array<Fault, kFaultSites> DisarmedFaults();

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
