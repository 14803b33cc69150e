// Boot type to the BMC: the 20-byte variant of the parameter request for parameter 0x0052.
#include "OemIpmiLibInternal.h"

// Sends one boot-type byte to the BMC as a parameter request and returns the transport's status,
// logging a failure.
#define BOOT_TYPE_ITEM_INDEX 5

EFI_STATUS EFIAPI
IpmiLibSetShowBootModeToBMC (IN UINT8 Value)
{
  OEM_PARAMETER_REQUEST Request;
  UINT8                 Response[OEM_IPMI_MAX_MSG_SIZE];
  UINT8                 ResponseSize;
  // Zeroes the whole structure first, so fields not assigned below go out as 0.
  OemIpmiPrepare ((UINT8 *)&Request, sizeof (Request), OEM_SUBCMD_SET_PARAMETER, Response, &ResponseSize);
  Request.ParameterId = OEM_PARAMETER_BOOT_TYPE;
  Request.Fixed6 = 0x01;
  Request.Fixed10 = 0xFFFF;
  Request.Fixed13 = 0x01;
  Request.ItemIndex = BOOT_TYPE_ITEM_INDEX;
  Request.DataLength = 1;
  Request.Data[0] = Value;
  // The size is given explicitly because this request has its own length, which need not be that
  // of the structure.
  EFI_STATUS Status = IpmiLibExecuteIpmiCmd (OEM_IPMI_NETFN, OEM_IPMI_CMD_PARAMETER, &Request,
                                             OEM_BOOT_TYPE_REQUEST_SIZE, Response, &ResponseSize);
  if (EFI_ERROR (Status)) {
    DEBUG ((EFI_D_ERROR, "Line:(%ld)--Funname:[%a] SetShowBootModeToBMC failed. Status = %r.\r\n", OEM_IPMI_LINE,
            __FUNCTION__, Status));
  }
  return Status;
}
