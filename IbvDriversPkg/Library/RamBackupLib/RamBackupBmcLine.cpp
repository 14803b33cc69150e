// The RAM backup and restore drivers' BMC line: the text to the BMC's event log and, at the progress
// level, to the debug log.
#include <Library/DebugLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/PrintLib.h>
#include <Library/RamBackupLib.h>

VOID EFIAPI
RamBackupBmcLine (IN CONST CHAR8 *Format, ...)
{
  CHAR8   Text[256];
  VA_LIST Marker;
  VA_START (Marker, Format);
  AsciiVSPrint (Text, sizeof (Text), Format, Marker);
  VA_END (Marker);
  DEBUG ((RAM_BACKUP_PROGRESS_LEVEL, "%a\n", Text));
  IpmiLibSendBbuOperationLog ("%a", Text);
}
