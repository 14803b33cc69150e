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

// The table row of LogType, or NULL.
CONST BMC_EVENT_LOG_ENTRY *EFIAPI FindBmcEventLogEntry (IN UINT32 LogType);

// DXE.
VOID EFIAPI         ZelReportCertifacateExpiredToBmc (IN UINT32 LogType, IN UINT16 Days, IN CONST CHAR8 *Name);
VOID EFIAPI         ZelReportDeviceManagerToBmc (IN UINT32 LogType, IN CONST CHAR8 *Text);
CONST CHAR8 *EFIAPI GetCurrentUserRoleName (VOID);
BOOLEAN EFIAPI      IsCurrentUserNormalUser (VOID);

// PEI.
VOID EFIAPI BootGuardReportLogToBmc (IN CONST CHAR8 *Line);

#endif
