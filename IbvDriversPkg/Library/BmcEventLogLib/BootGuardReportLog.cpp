// PEI reporter of the fixed Boot Guard lines.
#include <Library/BaseLib.h>
#include <Library/BmcEventLogLib.h>
#include <Library/DebugLib.h>
#include <Library/OemIpmiLib.h>

VOID EFIAPI
BootGuardReportLogToBmc (IN CONST CHAR8 *Line)
{
  if (Line == NULL) {
    DEBUG ((EFI_D_ERROR, "[%a] FormatStr is Null.\n", "BootGuardReportLogToBmc"));
    return;
  }
  // The search for the terminator stops after BMC_EVENT_LOG_LINE_SIZE characters, and the length
  // leaves the terminator out, so "abc" goes out with length 3 and level 0.
  EFI_STATUS Status = IpmiLibReportSetupChange (Line, (UINT8)AsciiStrnLenS (Line, BMC_EVENT_LOG_LINE_SIZE), 0);
  if (EFI_ERROR (Status)) {
    DEBUG ((EFI_D_OEM, "BootGuardReportLogToBmc Failed %r\n", Status));
  }
}
