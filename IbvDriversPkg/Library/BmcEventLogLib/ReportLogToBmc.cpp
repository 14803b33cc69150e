// DXE reporters of table lines: certificate expiry and user actions.
#include "BmcEventLogInternal.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZelCommonLib.h>
#include <Protocol/PasswordService.h>

// MAX_UINT32 matches no table row, so this entry is reached only as the fallback for a failed
// lookup. Its text takes no values, hence BmcEventArgsNone.
STATIC CONST BMC_EVENT_LOG_ENTRY mUnknownActionEntry = { MAX_UINT32, BMC_EVENT_UNKNOWN_ACTION_LEVEL,
                                                         gBmcEventUnknownAction, BmcEventArgsNone };

// Returns TRUE only when the service is found, its call succeeds and the type is the normal one.
// Any failure gives FALSE, which GetCurrentUserRoleName turns into "Administrator".
BOOLEAN EFIAPI
IsCurrentUserNormalUser (VOID)
{
  PASSWORD_SERVICE_PROTOCOL *PasswordService = NULL;
  EFI_STATUS Status = gBS->LocateProtocol (&gPasswordServiceProtocolGuid, NULL, (VOID **)&PasswordService);
  if (EFI_ERROR (Status) || PasswordService == NULL) {
    return FALSE;
  }
  PASSWORD_USER_INFO UserInfo;
  ZeroMem (&UserInfo, sizeof (UserInfo));
  Status = PasswordService->GetCurrentUserInfo (PasswordService, &UserInfo);
  return !EFI_ERROR (Status) && UserInfo.UserType == PASSWORD_USER_TYPE_NORMAL;
}

CONST CHAR8 *EFIAPI
GetCurrentUserRoleName (VOID)
{
  return IsCurrentUserNormalUser () ? "User" : "Administrator";
}

// Formats and sends one table line; returns the send status.
STATIC EFI_STATUS
ReportTableLine (IN UINT32 LogType, IN CONST BMC_EVENT_LINE_ARGS *Args, IN CONST CHAR8 *Reporter, IN BOOLEAN LogMessage)
{
  CHAR8 Message[BMC_EVENT_LOG_LINE_SIZE];
  MemSetS (Message, sizeof (Message), 0, sizeof (Message));
  CONST BMC_EVENT_LOG_ENTRY *Entry = FindBmcEventLogEntry (LogType);
  if (Entry == NULL) {
    Entry = &mUnknownActionEntry;
  }
  UINTN Count = FormatBmcEventLine (Entry, Args, Message);
  // Rows without arguments stay out of the debug log even when LogMessage is TRUE.
  if (LogMessage && Entry->Args != BmcEventArgsNone) {
    DEBUG ((EFI_D_INFO, "Message: %a \n", Message));
  }
  // An empty result is only logged; the send below still takes place, with length 0.
  if (Count == 0) {
    DEBUG ((EFI_D_ERROR, "(%a) PrintOp Failed, Code Line : %ld, ReturnValue = 0.\n", Reporter, (INT64)__LINE__));
  }
  return IpmiLibReportSetupChange (Message, (UINT8)AsciiStrnLenS (Message, BMC_EVENT_LOG_LINE_SIZE),
                                   (UINT8)Entry->Level);
}

// Name fills Text[0] and Days fills Number, the two values BmcEventArgsNameDays reads. Type 31
// with "X" and 5 gives "BIOS, X Certificate has expired 5 days".
VOID EFIAPI
ZelReportCertifacateExpiredToBmc (IN UINT32 LogType, IN UINT16 Days, IN CONST CHAR8 *Name)
{
  BMC_EVENT_LINE_ARGS Args = { { Name, NULL, NULL }, Days };
  if (EFI_ERROR (ReportTableLine (LogType, &Args, __FUNCTION__, TRUE))) {
    DEBUG ((EFI_D_ERROR, "ReportLogToBmc Certifacate Expired Type %d Failed \n", LogType));
  }
}

// Text reaches the line only if the row's kind takes a second text, as type 54 does; type 28
// prints just the role.
VOID EFIAPI
ZelReportDeviceManagerToBmc (IN UINT32 LogType, IN CONST CHAR8 *Text)
{
  BMC_EVENT_LINE_ARGS Args = { { GetCurrentUserRoleName (), Text, NULL }, 0 };
  if (EFI_ERROR (ReportTableLine (LogType, &Args, __FUNCTION__, FALSE))) {
    DEBUG ((EFI_D_ERROR, "ReportLogToBmc LogType %d Failed \n", LogType));
  }
}
