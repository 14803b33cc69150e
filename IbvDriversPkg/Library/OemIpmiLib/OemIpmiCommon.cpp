// Pieces every build carries: the OEM header, the response check, SEL time and the shutdown report.
#include "OemIpmiLibInternal.h"

// Supplies the steps the request builders share. A builder calls OemIpmiPrepare, fills in its
// bytes after the four-byte header, sends the request, and can then pass the answer to
// OemIpmiCheckResponse before reading a field.
VOID EFIAPI
IpmiLibSetOemHeader (OUT VOID *Request, IN UINT8 SubCommand)
{
  OEM_IPMI_REQUEST_HEADER *Header = (OEM_IPMI_REQUEST_HEADER *)Request;
  Header->Iana[0] = OEM_IPMI_IANA_BYTE0;
  Header->Iana[1] = OEM_IPMI_IANA_BYTE1;
  Header->Iana[2] = OEM_IPMI_IANA_BYTE2;
  Header->SubCommand = SubCommand;
}

EFI_STATUS
OemIpmiCheckResponse (IN CONST UINT8 *Response, IN UINT8 ResponseSize, IN UINT8 MinSize)
{
  // The test for size 0 keeps Response[0] from being read out of an empty answer even when MinSize
  // is 0.
  if (ResponseSize < MinSize || ResponseSize == 0 || Response[0] != 0) {
    return EFI_DEVICE_ERROR;
  }
  return EFI_SUCCESS;
}

VOID
OemIpmiPrepare (OUT UINT8 *Request,
                IN UINTN   RequestMax,
                IN UINT8   SubCommand,
                OUT UINT8 *Response,
                OUT UINT8 *ResponseSize)
{
  MemSetS (Request, RequestMax, 0, RequestMax);
  // The size is fixed, so each caller must pass a response buffer of at least 255 bytes.
  MemSetS (Response, OEM_IPMI_MAX_MSG_SIZE, 0, OEM_IPMI_MAX_MSG_SIZE);
  *ResponseSize = OEM_IPMI_MAX_MSG_SIZE;
  // Comes after the zeroing, which would otherwise wipe the header.
  IpmiLibSetOemHeader (Request, SubCommand);
}

EFI_STATUS EFIAPI
IpmiLibGetSelTime (OUT UINT8 *Response)
{
  if (Response == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  // Completion code plus the four-byte time; the caller's buffer must hold all 5.
  UINT8      ResponseSize = 5;
  EFI_STATUS Status =
    IpmiLibExecuteIpmiCmd (IPMI_NETFN_STORAGE, IPMI_CMD_GET_SEL_TIME, NULL, 0, Response, &ResponseSize);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  return OemIpmiCheckResponse (Response, ResponseSize, 5);
}

EFI_STATUS EFIAPI
IpmiLibReportShutdownToBMC (VOID)
{
  UINT8 Request[10];
  UINT8 Response[OEM_IPMI_MAX_MSG_SIZE];
  UINT8 ResponseSize;
  OemIpmiPrepare (Request, sizeof (Request), OEM_SUBCMD_SHUTDOWN, Response, &ResponseSize);
  Request[4] = 0x00;
  Request[5] = 0x02;
  // Bytes 6 to 8 stay 0 from OemIpmiPrepare.
  Request[9] = 0x01;
  EFI_STATUS Status =
    IpmiLibExecuteIpmiCmd (OEM_IPMI_NETFN, OEM_IPMI_CMD_PARAMETER, Request, sizeof (Request), Response, &ResponseSize);
  DEBUG ((EFI_D_ERROR, "[%a] %d ReportShutdownToBMC Status: %r.", __FUNCTION__, __LINE__, Status));
  return Status;
}
