// BMC event-log lines: the event table and its reporters (DXE), and the Boot Guard lines (PEI).
#ifndef ZEL_BMC_EVENT_LOG_LIB_H
#define ZEL_BMC_EVENT_LOG_LIB_H

#include <Uefi/UefiBaseType.h>

// Argument kinds a row's format takes, in order.
typedef enum {
  BmcEventArgsNone,       // no conversion
  BmcEventArgsRole,       // %a: role name
  BmcEventArgsRoleText,   // %a %a: role name, text
  BmcEventArgsNameDays,   // %a %d: certificate name, days
  BmcEventArgsThreeText,  // %a %a %a
  BmcEventArgsRoleTwoText // %a %a %a: role name, two texts
} BMC_EVENT_ARGS;

typedef struct {
  UINT32         LogType;
  UINT32         Level;
  CONST CHAR8   *Format;
  BMC_EVENT_ARGS Args;
} BMC_EVENT_LOG_ENTRY;

#define BMC_EVENT_LOG_TABLE_ROWS 65
#define BMC_EVENT_LOG_LINE_SIZE  256

extern CONST BMC_EVENT_LOG_ENTRY gBmcEventLogTable[BMC_EVENT_LOG_TABLE_ROWS];
extern CONST CHAR8               gBmcEventUnknownAction[];
#define BMC_EVENT_UNKNOWN_ACTION_LEVEL 1

#define BOOT_GUARD_IBB_VERIFY_SUCCESS      "BIOS,Boot Guard IBB Verify Success!,EvtCode:21700BE0"
#define BOOT_GUARD_POST_IBB_VERIFY_SUCCESS "BIOS,Boot Guard Post-IBB Verify Success!,EvtCode:21700BE0"
#define BOOT_GUARD_POST_IBB_VERIFY_FAIL    "BIOS,Boot Guard Post-IBB Verify Fail!,EvtCode:21700BE1"

/**
  Finds the event table's row of a log type.

  @param[in] LogType  The log type.

  @return  The row, or NULL when the table has none for LogType.
**/
CONST BMC_EVENT_LOG_ENTRY *EFIAPI FindBmcEventLogEntry (IN UINT32 LogType);

// DXE.

/**
  Reports a certificate's expiry to the BMC's event log: the row of LogType formatted with the
  certificate's name and the days (the unknown-action line when the table has no such row). A failed
  send is only logged.

  @param[in] LogType  The log type of the row.
  @param[in] Days     The days the row's format prints.
  @param[in] Name     The certificate's name; NULL prints empty.
**/
VOID EFIAPI ZelReportCertifacateExpiredToBmc (IN UINT32 LogType, IN UINT16 Days, IN CONST CHAR8 *Name);

/**
  Reports a user action to the BMC's event log: the row of LogType formatted with the current
  user's role name and Text (the unknown-action line when the table has no such row). A failed send
  is only logged.

  @param[in] LogType  The log type of the row.
  @param[in] Text     The text the row's format prints after the role; NULL prints empty.
**/
VOID EFIAPI ZelReportDeviceManagerToBmc (IN UINT32 LogType, IN CONST CHAR8 *Text);

/**
  Names the role of the user logged in to Setup.

  @return  "User" for a normal user, "Administrator" otherwise (also when the password service
           cannot tell).
**/
CONST CHAR8 *EFIAPI GetCurrentUserRoleName (VOID);

/**
  Asks the password service whether the user logged in to Setup is a normal user.

  @retval TRUE   The current user is a normal user.
  @retval FALSE  Any other user, or the password service is missing or fails.
**/
BOOLEAN EFIAPI IsCurrentUserNormalUser (VOID);

// PEI.

/**
  Sends one of the fixed Boot Guard lines to the BMC's event log at level 0. A NULL line or a
  failed send is only logged.

  @param[in] Line  The line (BOOT_GUARD_...), cut at BMC_EVENT_LOG_LINE_SIZE characters.
**/
VOID EFIAPI BootGuardReportLogToBmc (IN CONST CHAR8 *Line);

#endif
