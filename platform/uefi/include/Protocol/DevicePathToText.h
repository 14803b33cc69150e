// Device path to text protocol (UEFI standard, section 10.6). The returned text is pool memory the
// caller frees.
#ifndef UEFI_HOST_PROTOCOL_DEVICE_PATH_TO_TEXT_H
#define UEFI_HOST_PROTOCOL_DEVICE_PATH_TO_TEXT_H

#include <Uefi.h>

typedef CHAR16 *(EFIAPI *EFI_DEVICE_PATH_TO_TEXT_NODE)(IN CONST EFI_DEVICE_PATH_PROTOCOL *DeviceNode,
                                                       IN BOOLEAN DisplayOnly, IN BOOLEAN AllowShortcuts);
typedef CHAR16 *(EFIAPI *EFI_DEVICE_PATH_TO_TEXT_PATH)(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath,
                                                       IN BOOLEAN DisplayOnly, IN BOOLEAN AllowShortcuts);

typedef struct {
    EFI_DEVICE_PATH_TO_TEXT_NODE ConvertDeviceNodeToText;
    EFI_DEVICE_PATH_TO_TEXT_PATH ConvertDevicePathToText;
} EFI_DEVICE_PATH_TO_TEXT_PROTOCOL;

extern EFI_GUID gEfiDevicePathToTextProtocolGuid;

#endif
