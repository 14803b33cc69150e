// Current-under setting: the value once for each socket of bits 0 to 3 of the bitmap.
#include "OemIpmiLibInternal.h"

// Sends a socket bitmap and one value per selected socket to the BMC in a fixed-size request, so
// unused value bytes stay 0.
#define CURRENT_UNDER_REQUEST_SIZE  26
#define CURRENT_UNDER_BITMAP_OFFSET 5
#define CURRENT_UNDER_FLAG_OFFSET   21
#define CURRENT_UNDER_VALUES_OFFSET 22
#define CURRENT_UNDER_SOCKETS       4

EFI_STATUS EFIAPI
IpmiLibSetCurrentUnderReportPara (IN UINT8 Value, IN UINT32 SocketBitmap)
{
  UINT8 Request[CURRENT_UNDER_REQUEST_SIZE];
  UINT8 Response[OEM_IPMI_MAX_MSG_SIZE];
  UINT8 ResponseSize;
  OemIpmiPrepare (Request, sizeof (Request), OEM_SUBCMD_CURRENT_UNDER, Response, &ResponseSize);
  Request[4] = 0x01;
  for (UINTN Byte = 0; Byte < 4; Byte++) {
    // Lowest byte first: bitmap 0x00000005 is sent as 05 00 00 00.
    Request[CURRENT_UNDER_BITMAP_OFFSET + Byte] = (UINT8)(SocketBitmap >> (8 * Byte));
  }
  Request[CURRENT_UNDER_FLAG_OFFSET] = 0x01;
  UINTN Next = CURRENT_UNDER_VALUES_OFFSET;
  for (UINTN Socket = 0; Socket < CURRENT_UNDER_SOCKETS; Socket++) {
    if ((SocketBitmap & (1u << Socket)) != 0) {
      // Values are packed without gaps: bitmap 0x5 fills bytes 22 and 23. Four sockets end at byte
      // 25, the last of the request, so more sockets need a larger request.
      Request[Next++] = Value;
    }
  }
  EFI_STATUS Status =
    IpmiLibExecuteIpmiCmd (OEM_IPMI_NETFN, OEM_IPMI_CMD_REPORT, Request, sizeof (Request), Response, &ResponseSize);
  if (EFI_ERROR (Status)) {
    DEBUG ((EFI_D_ERROR, "Line:(%ld)--Funname:[%a] Set Current Under Report Para failed. Status = %raise.\n",
            OEM_IPMI_LINE, __FUNCTION__, Status));
  }
  return Status;
}
