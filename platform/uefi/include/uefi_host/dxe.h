// Harness view of the DXE core for device models: what a device's driver would do in DXE.
#ifndef UEFI_HOST_DXE_H
#define UEFI_HOST_DXE_H

#include <PiDxe.h>

namespace uefi_host {

class Platform;

class DxeView {
  public:
    explicit DxeView(Platform &platform) : platform_(&platform) {}

    // Installs a protocol in the DXE handle database as a device's driver would.
    EFI_STATUS install_protocol(EFI_HANDLE *handle, const EFI_GUID &guid, void *iface);

  private:
    Platform *platform_;
};

}  // namespace uefi_host

#endif
