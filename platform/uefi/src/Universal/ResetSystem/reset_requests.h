// The resets asked for this machine's life: ResetSystem of the runtime and PEI services adds them;
// tests read them through ResetView. Private to platform/uefi.
#ifndef UEFI_HOST_UNIVERSAL_RESETSYSTEM_RESET_REQUESTS_H
#define UEFI_HOST_UNIVERSAL_RESETSYSTEM_RESET_REQUESTS_H

#include <uefi_host/resets.h>

#include <vector>

namespace uefi_host {

class ResetRequests final : public ResetView {
  public:
    ResetRequests() = default;

    const std::vector<EFI_RESET_TYPE> &requests() const override { return requests_; }
    void clear() override { requests_.clear(); }

    void request(EFI_RESET_TYPE type) { requests_.push_back(type); }

  private:
    std::vector<EFI_RESET_TYPE> requests_;
};

// The running machine's reset requests.
ResetRequests &CurrentResets();

}  // namespace uefi_host

#endif
