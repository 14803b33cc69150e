// PEI build of the transport: the IPMI PPI, looked up on every call (PEI modules keep no pointers
// across the move to permanent memory).
#include "OemIpmiLibInternal.h"

#include <Library/PeiServicesLib.h>
#include <Ppi/IpmiInterfacePpi.h>

EFI_STATUS EFIAPI
IpmiLibExecuteIpmiCmd (IN UINT8      NetFn,
                       IN UINT8      Cmd,
                       IN VOID      *Request,
                       IN UINT8      RequestSize,
                       OUT VOID     *Response,
                       IN OUT UINT8 *ResponseSize)
{
  IPMI_INTERFACE_PPI *Ipmi = NULL;
  EFI_STATUS          Status = PeiServicesLocatePpi (&gPeiIpmiInterfacePpiGuid, 0, NULL, (VOID **)&Ipmi);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  return Ipmi->ExecuteIpmiCmd (Ipmi, IPMI_HEADER_WORD (NetFn, Cmd), Request, RequestSize, Response, ResponseSize);
}
