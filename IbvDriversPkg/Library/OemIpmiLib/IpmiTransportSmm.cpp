// SMM build of the transport: the SMM IPMI protocol, found once and kept.
#include "OemIpmiLibInternal.h"

#include <Library/SmmServicesTableLib.h>
#include <Protocol/IpmiInterfaceProtocol.h>

STATIC IPMI_INTERFACE_PROTOCOL *mSmmIpmi = NULL;

EFI_STATUS EFIAPI
IpmiLibExecuteIpmiCmd (IN UINT8      NetFn,
                       IN UINT8      Cmd,
                       IN VOID      *Request,
                       IN UINT8      RequestSize,
                       OUT VOID     *Response,
                       IN OUT UINT8 *ResponseSize)
{
  if (mSmmIpmi == NULL) {
    EFI_STATUS Status = gSmst->SmmLocateProtocol (&gSmmIpmiInterfaceProtocolGuid, NULL, (VOID **)&mSmmIpmi);
    if (EFI_ERROR (Status)) {
      mSmmIpmi = NULL;
      return Status;
    }
  }
  return mSmmIpmi->ExecuteIpmiCmd (mSmmIpmi, IPMI_HEADER_WORD (NetFn, Cmd), Request, RequestSize, Response,
                                   ResponseSize);
}
