// The reference code's IIO universal data {A7CED760-C71C-4E1A-ACB1-89604D5216CB}: where PCI Express
// configuration space lies and which IIO stacks of each socket are present on which bus.
#ifndef UEFI_HOST_PROTOCOL_IIO_UDS_H
#define UEFI_HOST_PROTOCOL_IIO_UDS_H

#include <Guid/UpiHostData.h>

#pragma pack(push, 1)
typedef struct {
    UINT8 stackPresentBitmap;
    UINT8 StackBus[MAX_IIO_STACK];
    UINT8 Reserved;
} IIO_UDS_SOCKET;

typedef struct {
    UINT32 PciExpressBase;
    UINT32 socketPresentBitMap;
    IIO_UDS_SOCKET Socket[MAX_SOCKET];
} IIO_UDS_PLATFORM_DATA;
#pragma pack(pop)
static_assert(sizeof(IIO_UDS_SOCKET) == 8, "IIO_UDS_SOCKET is 8 bytes");
static_assert(OFFSET_OF(IIO_UDS_PLATFORM_DATA, Socket) == 8, "sockets at 8");
static_assert(sizeof(IIO_UDS_PLATFORM_DATA) == 40, "IIO_UDS_PLATFORM_DATA is 40 bytes");

typedef struct {
    IIO_UDS_PLATFORM_DATA PlatformData;
} EFI_IIO_UDS_PROTOCOL;

extern EFI_GUID gEfiIioUdsProtocolGuid;

#endif
