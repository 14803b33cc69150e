// Copies the IIO block of the IIO data HOB into SocketIioConfig and marks it valid, once
// variables can be written.
#include "IioSetupPolicyDxe.h"

#include <Guid/HobList.h>
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/SetupLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZelCommonLib.h>
#include <Protocol/VariableWrite.h>

// {353BB17B-74AC-4895-B461-2C8C976830E6}
STATIC EFI_GUID mIioDataHobGuid = { 0x353BB17B, 0x74AC, 0x4895, { 0xB4, 0x61, 0x2C, 0x8C, 0x97, 0x68, 0x30, 0xE6 } };

// Both outputs are written only on success. The pointer handed back lies inside the HOB itself, so
// the caller must not free it.
EFI_STATUS
GetIioDataHob (OUT VOID **HobData, OUT UINTN *HobDataSize)
{
  VOID *HobList = NULL;
  if (EFI_ERROR (EfiGetSystemConfigurationTable (&gEfiHobListGuid, &HobList)) || HobList == NULL) {
    return EFI_UNSUPPORTED;
  }
  // The search starts at the head of the list and stops at the first match; a second HOB with this
  // GUID would be ignored.
  VOID *Hob = GetNextGuidHob (&mIioDataHobGuid, HobList);
  if (Hob == NULL) {
    return EFI_NOT_FOUND;
  }
  *HobData = GET_GUID_HOB_DATA (Hob);
  *HobDataSize = GET_GUID_HOB_DATA_SIZE (Hob);
  return EFI_SUCCESS;
}

// Works as a read-modify-write of the whole variable: the HOB is checked first, then the variable
// is read into a pool buffer, patched there and written back. Every failure before the write
// returns early and leaves the stored variable as it was.
VOID EFIAPI
VariableWriteCallbackEvent (IN EFI_EVENT Event, IN VOID *Context)
{
  (VOID) Event;
  (VOID) Context;
  VOID      *HobData = NULL;
  UINTN      HobDataSize = 0;
  EFI_STATUS Status = GetIioDataHob (&HobData, &HobDataSize);
  // A short HOB would have the block read past its end.
  if (!EFI_ERROR (Status) && HobDataSize < IIO_HOB_MIN_SIZE) {
    Status = EFI_BAD_BUFFER_SIZE;
  }
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_OEM, "[IioSetupPolicyDxe] Fail to get IIO hob. (%r)\n", Status));
    return;
  }

  UINTN  Size = 0;
  UINT32 Attributes = 0;
  UINT8 *Buffer = NULL;
  // With a size of zero this call only asks for the length: a variable with data answers
  // EFI_BUFFER_TOO_SMALL and puts its size in Size.
  Status = gRT->GetVariable ((CHAR16 *)u"SocketIioConfig", &gEfiSocketIioVariableGuid, NULL, &Size, NULL);
  if (Status == EFI_BUFFER_TOO_SMALL) {
    Buffer = (UINT8 *)AllocateZeroPool (Size);
    Status = Buffer == NULL ? EFI_OUT_OF_RESOURCES
                            : gRT->GetVariable ((CHAR16 *)u"SocketIioConfig", &gEfiSocketIioVariableGuid, &Attributes,
                                                &Size, Buffer);
  } else if (!EFI_ERROR (Status)) {
    Status = EFI_NOT_FOUND; // an empty variable
  }
  // A short variable has no room for the block and its valid byte.
  if (!EFI_ERROR (Status) && Size < SOCKET_IIO_MIN_SIZE) {
    Status = EFI_BAD_BUFFER_SIZE;
  }
  // Buffer is still NULL here if the size query or the allocation failed, but is allocated if the
  // second read failed or the variable was too short.
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_OEM, "[IioSetupPolicyDxe] Fail to get SocketIioConfig variable. (%r)\n", Status));
    if (Buffer != NULL) {
      FreePool (Buffer);
    }
    return;
  }

  // The 84 bytes land at 7593 to 7676, directly below the valid byte at 7677. At the minimum size
  // of 7678 the room passed is 85, and the size check above keeps this subtraction from wrapping.
  Status = MemCpyS (Buffer + SOCKET_IIO_BLOCK_OFFSET, Size - SOCKET_IIO_BLOCK_OFFSET,
                    (UINT8 *)HobData + IIO_HOB_BLOCK_OFFSET, IIO_BLOCK_SIZE);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_OEM, "(%a) MemOp Failed, Code Line : %ld, ReturnStatus = 0x%lx\n", __FUNCTION__, (INT64)__LINE__,
            (UINT64)Status));
    // Marking a block valid that was not copied would hand stale settings to the next boot.
    FreePool (Buffer);
    return;
  }
  Buffer[SOCKET_IIO_VALID_OFFSET] = 1;
  // SetVariable replaces the full contents, so all Size bytes go back, and the block and its valid
  // byte are stored together.
  Status = gRT->SetVariable ((CHAR16 *)u"SocketIioConfig", &gEfiSocketIioVariableGuid,
                             EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                             Size, Buffer);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_OEM, "[IioSetupPolicyDxe] Fail to Set SocketIioConfig variable. (%r)\n", Status));
  }
  FreePool (Buffer);
}

EFI_STATUS EFIAPI
IioSetupPolicyDxeEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  VOID *Registration = NULL;
  // Creating the notify event also signals it once, so a protocol installed before this driver
  // loaded is not missed.
  EfiCreateProtocolNotifyEvent (&gEfiVariableWriteArchProtocolGuid, TPL_CALLBACK, VariableWriteCallbackEvent, NULL,
                                &Registration);
  return EFI_SUCCESS;
}
