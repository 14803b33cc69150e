// The reference code's system information, as the host keeps it: which sockets are present and
// how many DDR channels each socket has.
#ifndef UEFI_HOST_PROTOCOL_SYSTEM_INFORMATION_H
#define UEFI_HOST_PROTOCOL_SYSTEM_INFORMATION_H

#include <Uefi/UefiBaseType.h>

#include <stddef.h>

#define MAX_SOCKET 4
#define MAX_CH 8

typedef struct {
    UINT32 socketPresentBitMap;  // bit n: socket n present
    UINT8 DdrMaxCh;              // channels per socket, at most MAX_CH
    UINT8 Reserved[3];
} SYSTEM_INFO_VAR;
static_assert(offsetof(SYSTEM_INFO_VAR, socketPresentBitMap) == 0, "bitmap at 0");
static_assert(offsetof(SYSTEM_INFO_VAR, DdrMaxCh) == 4, "channels at 4");
static_assert(sizeof(SYSTEM_INFO_VAR) == 8, "8 bytes");

extern EFI_GUID gEfiSystemInformationProtocolGuid;

// The reference code's host data (SysHost): its GUID HOB holds the 64-bit address of the data.
extern EFI_GUID gEfiHostDataHobGuid;

#endif
