// The reference code's UPI host data and CPU bus information, handed to PEI as GUID HOBs.
#ifndef UEFI_HOST_UPI_HOST_DATA_H
#define UEFI_HOST_UPI_HOST_DATA_H

#include <Uefi/UefiBaseType.h>

#define MAX_SOCKET 4
#define MAX_IIO_STACK 6

#pragma pack(push, 1)
// UPI host data HOB {7080648F-430E-430C-BC7A-6625D4583B74}.
typedef struct {
    UINT8 numCpus;
    UINT8 SegmentSocket[MAX_SOCKET];
    UINT8 Reserved[3];
} UPI_HOST_DATA;

typedef struct {
    UINT8 stackPresentBitmap;
    UINT8 StackBus[MAX_IIO_STACK];
    UINT8 Reserved;
} CPU_STACK_INFO;

// CPU bus information HOB {2B6E6C74-5C5A-4E0F-A3B7-1F2D6C3E8A91}.
typedef struct {
    UINT8 numCpus;
    UINT8 Reserved[3];
    UINT32 socketPresentBitMap;
    CPU_STACK_INFO CpuStackInfo[MAX_SOCKET];
} CPU_BUS_INFO;
#pragma pack(pop)
static_assert(sizeof(UPI_HOST_DATA) == 8, "UPI_HOST_DATA is 8 bytes");
static_assert(sizeof(CPU_STACK_INFO) == 8, "CPU_STACK_INFO is 8 bytes");
static_assert(OFFSET_OF(CPU_BUS_INFO, socketPresentBitMap) == 4, "socket bitmap at 4");
static_assert(OFFSET_OF(CPU_BUS_INFO, CpuStackInfo) == 8, "stacks at 8");
static_assert(sizeof(CPU_BUS_INFO) == 40, "CPU_BUS_INFO is 40 bytes");

extern EFI_GUID gUpiHostDataHobGuid;
extern EFI_GUID gCpuBusInfoHobGuid;

// The CPU bus information of the host data; EFI_NOT_FOUND when the reference code left none.
EFI_STATUS EFIAPI GetCpuBusInfo(OUT CPU_BUS_INFO *Info);
// The UPI host data; NULL when the reference code left none.
CONST UPI_HOST_DATA *EFIAPI GetUpiHostData(VOID);

#endif
