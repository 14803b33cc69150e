// The code base's sensitive-variable setter and default-store service.
#include <Library/SetupVariableServicesLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <uefi_host/hii.h>

#include <cstring>

// Forwards variable writes to the runtime services and serves default values of variables from the
// current platform's HII host. The setter needs gRT to be set and returns EFI_NOT_READY before
// that. The default lookup does not use gRT; it depends on a current platform, and without one
// every valid request ends in EFI_NOT_FOUND.
EFI_STATUS EFIAPI SetVariableToSensitiveVariable(IN CHAR16 *VariableName, IN EFI_GUID *VendorGuid,
                                                 IN UINT32 Attributes, IN UINTN DataSize, IN VOID *Data) {
    if (gRT == nullptr) {
        return EFI_NOT_READY;
    }
    return gRT->SetVariable(VariableName, VendorGuid, Attributes, DataSize, Data);
}

EFI_STATUS EFIAPI CommonGetDefaultVariable(IN CONST CHAR16 *VariableName, IN CONST EFI_GUID *VendorGuid,
                                           IN UINT16 DefaultId, IN OUT UINTN *DataSize, OUT VOID *Data) {
    uefi_host::Platform *platform = uefi_host::Platform::current_or_null();
    uefi_host::HiiHost *hii = platform == nullptr ? nullptr : uefi_host::HiiOf(*platform);
    if (VariableName == nullptr || VendorGuid == nullptr || DataSize == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    std::u16string name;
    for (const CHAR16 *p = VariableName; *p != 0; ++p) {
        name.push_back(*p);
    }
    const std::vector<std::uint8_t> *data =
        hii == nullptr ? nullptr : hii->default_of(DefaultId, name, *VendorGuid);
    if (data == nullptr) {
        return EFI_NOT_FOUND;
    }
    // A null Data asks for the size alone. With a 109-byte default and *DataSize of 16, nothing is
    // copied, *DataSize becomes 109 and the caller can retry with a buffer that large.
    if (*DataSize < data->size() || Data == nullptr) {
        *DataSize = data->size();
        return EFI_BUFFER_TOO_SMALL;
    }
    std::memcpy(Data, data->data(), data->size());
    *DataSize = data->size();
    return EFI_SUCCESS;
}
