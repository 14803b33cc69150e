// SMM build of the transport: the SMM IPMI protocol.
#include "OemIpmiLibInternal.h"

#include <Library/SmmServicesTableLib.h>
#include <Protocol/IpmiInterfaceProtocol.h>

EFI_STATUS
OemIpmiLocateProtocol (OUT VOID **Ipmi)
{
  return gSmst->SmmLocateProtocol (&gSmmIpmiInterfaceProtocolGuid, NULL, Ipmi);
}
