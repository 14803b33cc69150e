// The firmware version table from the machine's description.
#include "Library/FirmwareVersionLib/firmware_version_table.h"

#include <Library/FirmwareVersionLib.h>

// Looks up an item in the running machine's version table and copies its text out with a
// terminator. Length counts CHAR16 units, terminator included, so five characters need a Length of
// six.
EFI_STATUS EFIAPI GetFirmwareVersionString(IN UINT8 Item, OUT CHAR16 *Buffer, IN UINTN Length) {
    const std::u16string *text = uefi_host::CurrentFirmwareVersions().find(Item);
    if (text == nullptr) {
        return EFI_NOT_FOUND;
    }
    if (Buffer == nullptr || text->size() + 1 > Length) {
        return Buffer == nullptr ? EFI_INVALID_PARAMETER : EFI_BUFFER_TOO_SMALL;
    }
    for (std::size_t i = 0; i < text->size(); ++i) {
        Buffer[i] = (*text)[i];
    }
    Buffer[text->size()] = 0;
    return EFI_SUCCESS;
}
