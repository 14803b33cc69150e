// The BMC boot-option query of the code base's IPMI feature (recovery flag in bit 0 of byte 1).
#include "OemIpmiLibInternal.h"

#include <Library/PcdLib.h>
#include <Ppi/IpmiBmcFeature.h>

#define BOOT_OPTION_RESPONSE_SIZE 2

EFI_STATUS EFIAPI
IpmiLibGetBmcBootOption (OUT UINT8 *Response)
{
  if (Response == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  if (!LibPcdGetExBool (&gIpmiFeatureTokenSpaceGuid, IPMI_FEATURE_PCD_BOOT_OPTION_QUERY)) {
    return EFI_UNSUPPORTED;
  }
  UINT8      Request[2] = { 0x08, 0x16 };
  UINT8      ResponseSize = BOOT_OPTION_RESPONSE_SIZE;
  EFI_STATUS Status = IpmiLibExecuteIpmiCmd (IPMI_NETFN_BOOT_OPTION, IPMI_CMD_BOOT_OPTION, Request, sizeof (Request),
                                             Response, &ResponseSize);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  return OemIpmiCheckResponse (Response, ResponseSize, BOOT_OPTION_RESPONSE_SIZE);
}
