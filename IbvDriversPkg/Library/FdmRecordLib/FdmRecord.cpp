// FDM message framing over the OEM IPMI library's record send.
#include <Library/BaseMemoryLib.h>
#include <Library/FdmRecordLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/ZelCommonLib.h>

// Builds a message in the caller's buffer: FdmInitMessage clears it, so it must run before
// FdmCopyData fills in data and FdmSendMessage sends it.
VOID EFIAPI
FdmInitMessage (OUT FDM_MESSAGE *Message, IN UINT8 Type, IN UINT8 Length)
{
  ZeroMem (Message, sizeof (*Message));
  Message->Type = Type;
  Message->Length = Length;
}

EFI_STATUS EFIAPI
FdmCopyData (IN OUT FDM_MESSAGE *Message, IN UINTN Offset, IN CONST VOID *Data, IN UINTN Size)
{
  // Keeps the room left, computed below, from wrapping around to a huge size.
  if (Offset > FDM_DATA_ROOM) {
    return EFI_INVALID_PARAMETER;
  }
  return MemCpyS (Message->Data + Offset, FDM_DATA_ROOM - Offset, Data, Size);
}

EFI_STATUS EFIAPI
FdmSendMessage (IN OUT FDM_MESSAGE *Message)
{
  return IpmiLibReportFDMInfoToBMC ((UINT8 *)Message, (UINT8)(FDM_HEADER_SIZE + Message->Length));
}
