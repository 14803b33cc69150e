// DXE and SMM builds of the transport: the IPMI protocol of the build's phase, found once and kept.
#include "OemIpmiLibInternal.h"

#include <Protocol/IpmiInterfaceProtocol.h>

STATIC IPMI_INTERFACE_PROTOCOL *mIpmi = NULL;

EFI_STATUS EFIAPI
IpmiLibExecuteIpmiCmd (IN UINT8      NetFn,
                       IN UINT8      Cmd,
                       IN VOID      *Request,
                       IN UINT8      RequestSize,
                       OUT VOID     *Response,
                       IN OUT UINT8 *ResponseSize)
{
  if (mIpmi == NULL) {
    EFI_STATUS Status = OemIpmiLocateProtocol ((VOID **)&mIpmi);
    if (EFI_ERROR (Status)) {
      mIpmi = NULL;
      return Status;
    }
  }
  return mIpmi->ExecuteIpmiCmd (mIpmi, IPMI_HEADER_WORD (NetFn, Cmd), Request, RequestSize, Response, ResponseSize);
}
