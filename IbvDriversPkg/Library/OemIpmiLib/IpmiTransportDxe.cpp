// DXE build of the transport: the DXE IPMI protocol.
#include "OemIpmiLibInternal.h"

#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/IpmiInterfaceProtocol.h>

EFI_STATUS
OemIpmiLocateProtocol (OUT VOID **Ipmi)
{
  return gBS->LocateProtocol (&gIpmiInterfaceProtocolGuid, NULL, Ipmi);
}
