// TPM information item: the caller's parameter request, sent as built.
#include "OemIpmiLibInternal.h"

EFI_STATUS EFIAPI
SendTpmInfoToBmc (IN VOID *Request, IN UINT8 Length)
{
  UINT8 Response[OEM_IPMI_MAX_MSG_SIZE];
  UINT8 ResponseSize = sizeof (Response);
  MemSetS (Response, sizeof (Response), 0, sizeof (Response));
  return IpmiLibExecuteIpmiCmd (OEM_IPMI_NETFN, OEM_IPMI_CMD_PARAMETER, Request, Length, Response, &ResponseSize);
}
