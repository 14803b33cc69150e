// The faults the host firmware shows on demand: one setting per site, armed and read by the
// harness; the sites' services read them where they would fail.
#include <uefi_host/fault.h>
#include <uefi_host/platform.h>

namespace uefi_host {

namespace {

constexpr std::size_t kDefaultHobCapacity = 64 * 1024;

std::size_t IndexOf(FaultSite site) {
    return static_cast<std::size_t>(site);
}

}  // namespace

void Platform::arm_fault(const Fault &fault) {
    faults_[IndexOf(fault.site)] = fault;
}

Fault Platform::fault(FaultSite site) const {
    Fault setting = faults_[IndexOf(site)];
    setting.site = site;
    return setting;
}

std::size_t Platform::hob_capacity() const {
    const Fault &capacity = faults_[IndexOf(FaultSite::HobListCapacity)];
    return capacity.count != 0 ? static_cast<std::size_t>(capacity.count) : kDefaultHobCapacity;
}

ScopedFault::ScopedFault(Platform &platform, const Fault &fault)
    : platform_(platform), previous_(platform.fault(fault.site)) {
    platform_.arm_fault(fault);
}

ScopedFault::~ScopedFault() {
    platform_.arm_fault(previous_);
}

}  // namespace uefi_host
