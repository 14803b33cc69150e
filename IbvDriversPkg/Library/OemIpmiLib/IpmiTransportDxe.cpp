// DXE build of the transport: the DXE IPMI protocol, found once and kept.
#include "OemIpmiLibInternal.h"

#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/IpmiInterfaceProtocol.h>

STATIC IPMI_INTERFACE_PROTOCOL *mDxeIpmi = NULL;

EFI_STATUS EFIAPI
IpmiLibExecuteIpmiCmd (IN UINT8      NetFn,
                       IN UINT8      Cmd,
                       IN VOID      *Request,
                       IN UINT8      RequestSize,
                       OUT VOID     *Response,
                       IN OUT UINT8 *ResponseSize)
{
  if (mDxeIpmi == NULL) {
    EFI_STATUS Status = gBS->LocateProtocol (&gIpmiInterfaceProtocolGuid, NULL, (VOID **)&mDxeIpmi);
    if (EFI_ERROR (Status)) {
      mDxeIpmi = NULL;
      return Status;
    }
  }
  return mDxeIpmi->ExecuteIpmiCmd (mDxeIpmi, IPMI_HEADER_WORD (NetFn, Cmd), Request, RequestSize, Response,
                                   ResponseSize);
}
