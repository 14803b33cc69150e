// The RAM backup and restore lines: "BIOS,[BBU]", the text, a closing comma and a NUL.
#include "OemIpmiLibInternal.h"

#include <Library/PrintLib.h>

// Formats a line, frames it and sends it to the BMC as an event line. Overlong text is cut to fit
// the request, and an empty line is refused before anything is sent.
#define BBU_PREFIX        "BIOS,[BBU]"
#define BBU_PREFIX_LENGTH (sizeof (BBU_PREFIX) - 1)
// Prefix, text and the closing comma fit in this many bytes.
#define BBU_LINE_LIMIT 249
// 249 less the 10 prefix characters and the comma leaves 238 for the text.
#define BBU_TEXT_LIMIT (BBU_LINE_LIMIT - BBU_PREFIX_LENGTH - 1)

EFI_STATUS EFIAPI
IpmiLibSendBbuOperationLog (IN CONST CHAR8 *Format, ...)
{
  CHAR8 Text[BBU_LINE_LIMIT];
  UINTN TextLength = 0;
  if (Format != NULL) {
    VA_LIST Marker;
    VA_START (Marker, Format);
    TextLength = AsciiVSPrint (Text, sizeof (Text), Format, Marker);
    VA_END (Marker);
  }
  // Covers both a NULL format, which leaves the length at 0, and a format that prints nothing.
  if (TextLength == 0) {
    return EFI_INVALID_PARAMETER;
  }
  if (TextLength > BBU_TEXT_LIMIT) {
    TextLength = BBU_TEXT_LIMIT;
  }
  UINT8 Request[OEM_IPMI_MAX_MSG_SIZE];
  UINT8 Response[OEM_IPMI_MAX_MSG_SIZE];
  UINT8 ResponseSize;
  OemIpmiPrepare (Request, sizeof (Request), OEM_SUBCMD_EVENT_LINE, Response, &ResponseSize);
  Request[4] = 0x01;
  EFI_STATUS Status = MemCpyS (&Request[5], BBU_LINE_LIMIT, BBU_PREFIX, BBU_PREFIX_LENGTH);
  if (!EFI_ERROR (Status)) {
    Status = MemCpyS (&Request[5 + BBU_PREFIX_LENGTH], BBU_LINE_LIMIT - BBU_PREFIX_LENGTH, Text, TextLength);
  }
  if (EFI_ERROR (Status)) {
    DEBUG ((EFI_D_ERROR, "[%a][%d]MemCpyS failed:%r\n", __FUNCTION__, __LINE__, Status));
    return EFI_DEVICE_ERROR;
  }
  // With the longest text End is 5 + 10 + 238 = 253, so the NUL lands at 254, the last byte of the
  // 255-byte request.
  UINTN End = 5 + BBU_PREFIX_LENGTH + TextLength;
  Request[End] = ',';
  Request[End + 1] = '\0';
  // Replaces the full buffer size that OemIpmiPrepare set.
  ResponseSize = 4;
  Status =
    IpmiLibExecuteIpmiCmd (OEM_IPMI_NETFN, OEM_IPMI_CMD_REPORT, Request, (UINT8)(End + 2), Response, &ResponseSize);
  if (EFI_ERROR (Status)) {
    DEBUG ((EFI_D_INFO, "[%a][%d]IpmiLibExecuteIpmiCmd failed:%r", __FUNCTION__, __LINE__, Status));
  }
  return Status;
}
