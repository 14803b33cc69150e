// Walking device path nodes, and their text form.
#ifndef UEFI_HOST_DEVICE_PATH_LIB_H
#define UEFI_HOST_DEVICE_PATH_LIB_H

#include <Protocol/DevicePath.h>

UINT8 EFIAPI DevicePathType(IN CONST VOID *Node);
UINT8 EFIAPI DevicePathSubType(IN CONST VOID *Node);
UINTN EFIAPI DevicePathNodeLength(IN CONST VOID *Node);
EFI_DEVICE_PATH_PROTOCOL *EFIAPI NextDevicePathNode(IN CONST VOID *Node);
BOOLEAN EFIAPI IsDevicePathEnd(IN CONST VOID *Node);
// Bytes of the whole path, end node included.
UINTN EFIAPI GetDevicePathSize(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath);
// Text form in pool memory (the caller frees it); NULL when out of memory.
CHAR16 *EFIAPI ConvertDevicePathToText(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath, IN BOOLEAN DisplayOnly,
                                       IN BOOLEAN AllowShortcuts);
// The device path of Device with a file-path node for FileName appended (pool memory), or NULL.
EFI_DEVICE_PATH_PROTOCOL *EFIAPI FileDevicePath(IN EFI_HANDLE Device, IN CONST CHAR16 *FileName);

#endif
