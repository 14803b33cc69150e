// The device-path-to-text protocol (Universal/DevicePath/device_path.cpp). Private to
// platform/uefi.
#ifndef UEFI_HOST_UNIVERSAL_DEVICEPATH_DEVICE_PATH_H
#define UEFI_HOST_UNIVERSAL_DEVICEPATH_DEVICE_PATH_H

namespace uefi_host {

struct DxeCore;

// Installed when DXE begins.
void InstallDevicePathToText(DxeCore &dxe);

}  // namespace uefi_host

#endif
