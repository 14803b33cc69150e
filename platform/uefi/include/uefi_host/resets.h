// Harness view of the resets the firmware asks for through ResetSystem (runtime services and PEI
// services): the caller goes on; the harness decides. The firmware asks through the requests' own
// face, private to platform/uefi; this is what a test reads.
#ifndef UEFI_HOST_RESETS_H
#define UEFI_HOST_RESETS_H

#include <Uefi.h>

#include <vector>

namespace uefi_host {

class Platform;

class ResetView {
  public:
    ResetView(const ResetView &) = delete;
    ResetView &operator=(const ResetView &) = delete;

    // Every reset asked for, in order.
    virtual const std::vector<EFI_RESET_TYPE> &requests() const = 0;
    virtual void clear() = 0;

  protected:
    ResetView() = default;
    ~ResetView() = default;
};

// The board's reset control register asks as the firmware's ResetSystem does.
void request_reset(Platform &platform, EFI_RESET_TYPE type);

}  // namespace uefi_host

#endif
