// One BMC event line: level byte and at most 250 text bytes, up to three tries.
#include "OemIpmiLibInternal.h"

// Sends a caller's text with its level to the BMC as an event line. The request is built once and
// the same bytes are sent again on each retry, until one succeeds or the tries run out.
#define REPORT_SETUP_CHANGE_TRIES 3

EFI_STATUS EFIAPI
IpmiLibReportSetupChange (IN CONST CHAR8 *Text, IN UINT8 Length, IN UINT8 Level)
{
  if (Text == NULL) {
    DEBUG ((EFI_D_ERROR, "Line:(%ld)--Funname:[%a] FileBuff is Null.\n", OEM_IPMI_LINE, __FUNCTION__));
    return EFI_INVALID_PARAMETER;
  }
  UINT8 Request[OEM_IPMI_MAX_MSG_SIZE];
  UINT8 Response[OEM_IPMI_MAX_MSG_SIZE];
  UINT8 ResponseSize;
  OemIpmiPrepare (Request, sizeof (Request), OEM_SUBCMD_EVENT_LINE, Response, &ResponseSize);
  Request[4] = Level;
  UINT8 TextLength = Length;
  // Longer text is cut, not refused: a length of 255 sends the first 250 bytes.
  if (TextLength > OEM_EVENT_LINE_MAX_TEXT) {
    DEBUG ((EFI_D_ERROR, "Line:(%ld)--Funname:[%a] FileLength exceed 250 byte.\n", OEM_IPMI_LINE, __FUNCTION__));
    TextLength = OEM_EVENT_LINE_MAX_TEXT;
  }
  EFI_STATUS Status = MemCpyS (&Request[5], OEM_EVENT_LINE_MAX_TEXT, Text, TextLength);
  if (EFI_ERROR (Status)) {
    DEBUG (
      (EFI_D_ERROR, "(%a) MemOp Failed, Code Line : %ld, ReturnStatus = 0x%lx\n", __FUNCTION__, OEM_IPMI_LINE, Status));
  }
  // At most 250 + 5 = 255, which still fits a UINT8 and the request buffer.
  UINT8 RequestSize = (UINT8)(TextLength + 5);
  for (UINTN Try = 0; Try < REPORT_SETUP_CHANGE_TRIES; Try++) {
    // The call may have changed the size on the try before, so it is set again.
    ResponseSize = OEM_IPMI_MAX_MSG_SIZE;
    Status = IpmiLibExecuteIpmiCmd (OEM_IPMI_NETFN, OEM_IPMI_CMD_REPORT, Request, RequestSize, Response, &ResponseSize);
    if (!EFI_ERROR (Status)) {
      break;
    }
  }
  // After three failures this is the status of the last try.
  return Status;
}
