// The IIO block the memory and IIO code leave in their HOB, copied into the IIO setup storage.
#ifndef IIO_SETUP_POLICY_DXE_H
#define IIO_SETUP_POLICY_DXE_H

#include <Uefi.h>

#define IIO_HOB_BLOCK_OFFSET    5853
#define IIO_BLOCK_SIZE          84
#define IIO_HOB_MIN_SIZE        (IIO_HOB_BLOCK_OFFSET + IIO_BLOCK_SIZE) // 5937
#define SOCKET_IIO_BLOCK_OFFSET 7593
#define SOCKET_IIO_VALID_OFFSET 7677
#define SOCKET_IIO_MIN_SIZE     (SOCKET_IIO_VALID_OFFSET + 1) // 7678

// The IIO data HOB's data and its size: EFI_UNSUPPORTED without a HOB list, EFI_NOT_FOUND without
// the HOB.
EFI_STATUS  GetIioDataHob (OUT VOID **HobData, OUT UINTN *HobDataSize);
VOID EFIAPI VariableWriteCallbackEvent (IN EFI_EVENT Event, IN VOID *Context);

#endif
