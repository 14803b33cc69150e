// Board-type query: E1 B4 00 27 58 Index 06 00 02; the type is response byte 5.
#include "OemIpmiLibInternal.h"

// Asks the BMC for the board type at a given index and hands back one response byte, written to
// the caller only after both the transport and the response check succeed.
#define BOARD_TYPE_REQUEST_SIZE  9
#define BOARD_TYPE_RESPONSE_BYTE 5

EFI_STATUS EFIAPI
IpmiLibGetBoardType (IN UINT8 Index, OUT UINT8 *Type)
{
  if (Type == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  UINT8 Request[BOARD_TYPE_REQUEST_SIZE];
  UINT8 Response[OEM_IPMI_MAX_MSG_SIZE];
  UINT8 ResponseSize;
  OemIpmiPrepare (Request, sizeof (Request), OEM_SUBCMD_BOARD_TYPE, Response, &ResponseSize);
  Request[4] = 0x58;
  Request[5] = Index;
  Request[6] = 0x06;
  Request[7] = 0x00;
  Request[8] = 0x02;
  EFI_STATUS Status =
    IpmiLibExecuteIpmiCmd (OEM_IPMI_NETFN, OEM_IPMI_CMD_PARAMETER, Request, sizeof (Request), Response, &ResponseSize);
  if (!EFI_ERROR (Status)) {
    // Byte 5 needs at least 6 bytes; a 5-byte answer gives EFI_DEVICE_ERROR.
    Status = OemIpmiCheckResponse (Response, ResponseSize, BOARD_TYPE_RESPONSE_BYTE + 1);
  }
  if (!EFI_ERROR (Status)) {
    *Type = Response[BOARD_TYPE_RESPONSE_BYTE];
  }
  return Status;
}
