// The faults the host firmware shows on demand: one setting per site, armed and read by the
// harness; the sites' services read them where they would fail.
#include <uefi_host/fault.h>
#include <uefi_host/platform.h>

#include <utility>

namespace uefi_host {

namespace {

// Builds Fault values through named factories and keeps one per site in the platform's array,
// indexed by the site's enum value. Arming copies a whole Fault into its slot, so a second one for
// the same site replaces the first. ScopedFault saves the slot and restores it on destruction, so
// nested scopes unwind in order.
std::size_t IndexOf(FaultSite site) {
    return static_cast<std::size_t>(site);
}

// Slot i gets the fault whose site is i, the match IndexOf relies on.
template <std::size_t... Site>
std::array<Fault, kFaultSites> Disarmed(std::index_sequence<Site...>) {
    return {Fault::None(static_cast<FaultSite>(Site))...};
}

}  // namespace

Fault Fault::SetVariableFails(EFI_STATUS status) {
    Fault f(FaultSite::SetVariable);
    f.status = status;
    return f;
}

Fault Fault::RdrandFails(std::uint64_t executions) {
    Fault f(FaultSite::Rdrand);
    f.failing_executions = executions;
    return f;
}

Fault Fault::RdrandAlwaysFails() {
    return RdrandFails(kEvery);
}

Fault Fault::AcpiTableInstallFailsAt(std::uint64_t nth, EFI_STATUS status) {
    Fault f(FaultSite::AcpiTableInstall);
    f.failing_call = nth;
    f.status = status;
    return f;
}

// The volume compares path whole with its resolved form: '/'-separated, below the root, with no
// leading slash, such as EFI/BOOT/a.efi.
Fault Fault::HostFileOpenFails(std::string path) {
    Fault f(FaultSite::HostFileOpen);
    f.path = std::move(path);
    f.status = EFI_DEVICE_ERROR;
    return f;
}

Fault Fault::HostFileReadFails(std::string path) {
    Fault f(FaultSite::HostFileRead);
    f.path = std::move(path);
    f.status = EFI_DEVICE_ERROR;
    return f;
}

Fault Fault::HostVolumeInfoFails() {
    Fault f(FaultSite::HostVolumeInfo);
    f.status = EFI_UNSUPPORTED;
    return f;
}

std::array<Fault, kFaultSites> DisarmedFaults() {
    return Disarmed(std::make_index_sequence<kFaultSites>());
}

void Platform::arm_fault(const Fault &fault) {
    faults_[IndexOf(fault.site)] = fault;
}

Fault Platform::fault(FaultSite site) const {
    return faults_[IndexOf(site)];
}

// previous_ is read in the initializer list, before the body overwrites the slot.
ScopedFault::ScopedFault(Platform &platform, const Fault &fault)
    : platform_(platform), previous_(platform.fault(fault.site)) {
    platform_.arm_fault(fault);
}

ScopedFault::~ScopedFault() {
    platform_.arm_fault(previous_);
}

}  // namespace uefi_host
