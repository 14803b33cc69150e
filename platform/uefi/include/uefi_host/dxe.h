// Harness view of the DXE core for device models: what a device's driver would do in DXE. The DXE
// core (private to platform/uefi) keeps the handle database behind it.
#ifndef UEFI_HOST_DXE_H
#define UEFI_HOST_DXE_H

#include <PiDxe.h>

namespace uefi_host {

class DxeView {
  public:
    DxeView(const DxeView &) = delete;
    DxeView &operator=(const DxeView &) = delete;

    // Installs a protocol in the DXE handle database as a device's driver would.
    virtual EFI_STATUS install_protocol(EFI_HANDLE *handle, const EFI_GUID &guid, void *iface) = 0;

  protected:
    DxeView() = default;
    ~DxeView() = default;
};

}  // namespace uefi_host

#endif
