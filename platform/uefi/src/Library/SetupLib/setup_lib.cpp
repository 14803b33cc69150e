// The reference code's setup library over the variable store.
#include "Universal/Variable/variable_store.h"

#include <Library/SetupLib.h>
#include <uefi_host/platform.h>

#include <cstring>
#include <vector>

// Reads setup options out of several separate variables that together form one configuration
// image. The layout table ties each variable's name and GUID to its size and its place in that
// image. GetOptionData finds one entry by GUID and copies a range from it, while GetEntireConfig
// walks the table and joins all entries. Both go through ReadStorage, so every call reads the
// variable store afresh and a missing or short variable fails the call.
EFI_GUID gEfiSocketIioVariableGuid = {
    0xDD84017E, 0x7F52, 0x48F9, {0xB1, 0x6E, 0x50, 0xED, 0x9E, 0x0D, 0xBE, 0x27}};
EFI_GUID gEfiSocketCommonRcVariableGuid = {
    0x4402CA38, 0x808F, 0x4279, {0xBC, 0xEC, 0x5B, 0xAF, 0x8D, 0x59, 0x09, 0x2F}};
EFI_GUID gEfiSocketMpLinkVariableGuid = {
    0x2B9B22DE, 0x2AD4, 0x4ABC, {0x95, 0x7D, 0x5F, 0x18, 0xC5, 0x04, 0xA0, 0x5C}};
EFI_GUID gEfiSocketMemoryVariableGuid = {
    0x98CF19ED, 0x4109, 0x4681, {0xB7, 0x9D, 0x91, 0x96, 0x75, 0x7C, 0x78, 0x24}};
EFI_GUID gEfiSocketPowermanagementVarGuid = {
    0xA1047342, 0xBDBA, 0x4DAE, {0xA6, 0x7A, 0x40, 0x97, 0x9B, 0x65, 0xC7, 0xF8}};
EFI_GUID gEfiSocketProcessorCoreVarGuid = {
    0x07013588, 0xC789, 0x4E12, {0xA7, 0xC3, 0x88, 0xFA, 0xFA, 0xE7, 0x9F, 0x7C}};
EFI_GUID gEfiSetupVariableGuid = {
    0xA04A27F4, 0xDF00, 0x4D42, {0xB5, 0x52, 0x39, 0x51, 0x13, 0x02, 0x11, 0x3D}};

// Columns are name, GUID, size and offset in the whole image. The first six entries are
// contiguous, for example 7678 + 109 = 7787, and end at 9682. Setup starts only at 10823, and the
// image ends at 10823 + 1141 = 11964, which SETUP_ENTIRE_CONFIG_SIZE must cover.
CONST SETUP_STORAGE_LAYOUT gSetupStorageLayout[] = {
    {u"SocketIioConfig", &gEfiSocketIioVariableGuid, 7678, 0},
    {u"SocketCommonRcConfig", &gEfiSocketCommonRcVariableGuid, 109, 7678},
    {u"SocketMpLinkConfig", &gEfiSocketMpLinkVariableGuid, 221, 7787},
    {u"SocketMemoryConfig", &gEfiSocketMemoryVariableGuid, 782, 8008},
    {u"SocketPowerManagementConfig", &gEfiSocketPowermanagementVarGuid, 510, 8790},
    {u"SocketProcessorCoreConfig", &gEfiSocketProcessorCoreVarGuid, 382, 9300},
    {u"Setup", &gEfiSetupVariableGuid, 1141, 10823},
};
CONST UINTN gSetupStorageCount = sizeof(gSetupStorageLayout) / sizeof(gSetupStorageLayout[0]);

namespace {

const SETUP_STORAGE_LAYOUT *StorageOf(const EFI_GUID *guid) {
    for (UINTN i = 0; i < gSetupStorageCount; ++i) {
        if (uefi_host::guid_equal(*gSetupStorageLayout[i].Guid, *guid)) {
            return &gSetupStorageLayout[i];
        }
    }
    return nullptr;
}

// The whole storage; a shorter variable counts as unreadable.
EFI_STATUS ReadStorage(const SETUP_STORAGE_LAYOUT &s, std::vector<std::uint8_t> &out) {
    out.assign(s.Size, 0);
    UINTN size = s.Size;
    EFI_STATUS status = uefi_host::VariableGet(s.Name, s.Guid, nullptr, &size, out.data());
    // A variable longer than the layout is accepted: it is read again at the size the store
    // reported, and only its first s.Size bytes are kept.
    if (status == EFI_BUFFER_TOO_SMALL) {
        std::vector<std::uint8_t> bigger(size);
        status = uefi_host::VariableGet(s.Name, s.Guid, nullptr, &size, bigger.data());
        std::memcpy(out.data(), bigger.data(), s.Size);
        return status;
    }
    if (!EFI_ERROR(status) && size < s.Size) {
        return EFI_NOT_FOUND;
    }
    return status;
}

}  // namespace

EFI_STATUS EFIAPI GetOptionData(IN EFI_GUID *Guid, IN UINTN Offset, OUT VOID *Data, IN UINTN Size) {
    const SETUP_STORAGE_LAYOUT *s = Guid != nullptr ? StorageOf(Guid) : nullptr;
    // Comparing Size with the room left avoids the overflow that Offset + Size could have. In the
    // 109-byte storage, offset 100 allows 9 bytes and rejects 10.
    if (s == nullptr || Data == nullptr || Offset > s->Size || Size > s->Size - Offset) {
        return EFI_INVALID_PARAMETER;
    }
    std::vector<std::uint8_t> storage;
    EFI_STATUS status = ReadStorage(*s, storage);
    if (EFI_ERROR(status)) {
        return status;
    }
    std::memcpy(Data, storage.data() + Offset, Size);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetEntireConfig(OUT VOID *SetupData) {
    if (SetupData == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    // Zero-filled, so bytes 9682 to 10822, which no storage covers, read as 0. Building the image
    // here leaves SetupData untouched when a later storage fails; the caller's buffer must hold
    // SETUP_ENTIRE_CONFIG_SIZE bytes.
    std::vector<std::uint8_t> whole(SETUP_ENTIRE_CONFIG_SIZE, 0);
    for (UINTN i = 0; i < gSetupStorageCount; ++i) {
        std::vector<std::uint8_t> storage;
        EFI_STATUS status = ReadStorage(gSetupStorageLayout[i], storage);
        if (EFI_ERROR(status)) {
            return status;
        }
        std::memcpy(whole.data() + gSetupStorageLayout[i].Offset, storage.data(), storage.size());
    }
    std::memcpy(SetupData, whole.data(), whole.size());
    return EFI_SUCCESS;
}
