// The code base's firmware version table: numbered text items (item 2 is the BIOS version).
#ifndef UEFI_HOST_FIRMWARE_VERSION_LIB_H
#define UEFI_HOST_FIRMWARE_VERSION_LIB_H

#include <Uefi/UefiBaseType.h>

#define FIRMWARE_VERSION_ITEM_BIOS 2

// Copies text item Item with its terminator into Buffer of Length characters. EFI_NOT_FOUND for an
// item the table lacks, EFI_BUFFER_TOO_SMALL when the text and terminator do not fit.
EFI_STATUS EFIAPI GetFirmwareVersionString(IN UINT8 Item, OUT CHAR16 *Buffer, IN UINTN Length);

#endif
