// Passes the CurrentUnderReport setup option and the present sockets to the BMC.
#include "ZelCurrentUnderReport.h"

#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/SetupLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/SystemInformation.h>

// The boards with the current-under report, by BiosId.
STATIC CONST UINT16 mCurrentUnderReportBoards[] = { 2, 3, 5, 6, 7, 32, 134 };

// Decides by the board ID alone; IDs outside the table give FALSE, for example 4, while 5 gives
// TRUE.
BOOLEAN
IsCurrentUnderReportBoard (VOID)
{
  UINT16 BiosId = (UINT16)GetBoardId ();
  for (UINTN Index = 0; Index < ARRAY_SIZE (mCurrentUnderReportBoards); Index++) {
    if (mCurrentUnderReportBoards[Index] == BiosId) {
      return TRUE;
    }
  }
  return FALSE;
}

// Goes through the board check, the setup option and the socket map, then makes one call to the
// IPMI library. A failure on the way ends it before that call, so the BMC gets both values or
// nothing.
EFI_STATUS EFIAPI
ZelCurrentUnderReportEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  DEBUG ((DEBUG_INFO, "\n ZelCurrentUnderReportEntry is Start.\n"));
  // Other boards are no error, so the driver succeeds without reading the option.
  if (!IsCurrentUnderReportBoard ()) {
    return EFI_SUCCESS;
  }
  UINT8      CurrentUnderReport = 0;
  EFI_STATUS Status = GetOptionData (&gEfiSocketPowermanagementVarGuid, PM_CONFIG_CURRENT_UNDER_REPORT_OFFSET,
                                     &CurrentUnderReport, sizeof (CurrentUnderReport));
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, " GetOptionData(CurrentUnderReport) Fail.Status = %r.\n", Status));
    return Status;
  }
  // The located interface belongs to its producer: it is read here and not freed.
  SYSTEM_INFO_VAR *SystemInfo = NULL;
  Status = gBS->LocateProtocol (&gEfiSystemInformationProtocolGuid, NULL, (VOID **)&SystemInfo);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  DEBUG ((DEBUG_INFO, " socketPresentBitMap = 0x%x CurrentUnderReport = %d.\n", SystemInfo->socketPresentBitMap,
          CurrentUnderReport));
  // The result of the IPMI call becomes the driver's own status.
  return IpmiLibSetCurrentUnderReportPara (CurrentUnderReport, SystemInfo->socketPresentBitMap);
}
