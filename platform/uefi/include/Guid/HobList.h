#ifndef UEFI_HOST_HOB_LIST_GUID_H
#define UEFI_HOST_HOB_LIST_GUID_H

#include <Uefi/UefiBaseType.h>

// {7739F24C-93D7-11D4-9A3A-0090273FC14D}
extern EFI_GUID gEfiHobListGuid;

#endif
