// The reference code's memory-initialisation data: its address is the 64-bit dynamic PCD 0x48 of
// the reference-code token space; the boot mode is the UINT32 at byte 2.
#ifndef UEFI_HOST_MEMORY_INIT_DATA_H
#define UEFI_HOST_MEMORY_INIT_DATA_H

#include <Uefi/UefiBaseType.h>

// {FCDD2EFC-6CA8-4D0B-9D00-6F9CFA578F98}
extern EFI_GUID gReferenceCodeTokenSpaceGuid;
#define REFERENCE_CODE_PCD_MEMORY_INIT_DATA 0x48
#define MEMORY_INIT_DATA_BOOT_MODE_OFFSET 2

#endif
