// Harness view of the resets the firmware asks for through ResetSystem (runtime services and PEI
// services): the caller goes on; the harness decides.
#ifndef UEFI_HOST_RESETS_H
#define UEFI_HOST_RESETS_H

#include <Uefi.h>

#include <vector>

namespace uefi_host {

class Platform;

class ResetView {
  public:
    explicit ResetView(Platform &platform) : platform_(&platform) {}

    void request(EFI_RESET_TYPE type);
    // Every reset asked for, in order.
    const std::vector<EFI_RESET_TYPE> &requests() const;

  private:
    Platform *platform_;
};

}  // namespace uefi_host

#endif
