// Fault-diagnosis record: the caller's record with the OEM header written over its first bytes.
#include "OemIpmiLibInternal.h"

#include <Library/TimerLib.h>

#define FDM_RESPONSE_SIZE 7
#define FDM_SETTLE_US     10000

EFI_STATUS EFIAPI
IpmiLibReportFDMInfoToBMC (IN OUT UINT8 *Record, IN UINT8 Length)
{
  DEBUG ((EFI_D_INFO, "Line:(%d)--Funname:[%a] - Start\n", __LINE__, __FUNCTION__));
  if (Record == NULL) {
    DEBUG ((EFI_D_ERROR, "Line:(%d)--Funname:[%a] - End (NULL == FDMInfo)\n", __LINE__, __FUNCTION__));
    return EFI_UNSUPPORTED;
  }
  // The header is written into the record: a record shorter than the header has no room for it.
  if (Length < sizeof (OEM_IPMI_REQUEST_HEADER)) {
    return EFI_INVALID_PARAMETER;
  }
  IpmiLibSetOemHeader (Record, OEM_SUBCMD_FDM_RECORD);
  UINT8 Response[FDM_RESPONSE_SIZE];
  UINT8 ResponseSize = sizeof (Response);
  MemSetS (Response, sizeof (Response), 0, sizeof (Response));
  EFI_STATUS Status =
    IpmiLibExecuteIpmiCmd (OEM_IPMI_NETFN, OEM_IPMI_CMD_REPORT, Record, Length, Response, &ResponseSize);
  if (EFI_ERROR (Status)) {
    DEBUG ((EFI_D_ERROR, "RecvBuf[0] = 0x%x.\n", Response[0]));
  }
  MicroSecondDelay (FDM_SETTLE_US);
  DEBUG ((EFI_D_INFO, "Line:(%d)--Funname:[%a] - End\n", __LINE__, __FUNCTION__));
  return Status;
}
