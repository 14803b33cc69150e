/*
 * Turns a table row and a reporter's values into one bounded, terminated line, with the row's
 * argument kind deciding which values follow the format.
 */
#include "BmcEventLogInternal.h"

#include <Library/ZelCommonLib.h>

STATIC CONST CHAR8 *
TextOf (IN CONST BMC_EVENT_LINE_ARGS *Args, IN UINTN Index)
{
  return Args->Text[Index] != NULL ? Args->Text[Index] : "";
}

UINTN
FormatBmcEventLine (IN CONST BMC_EVENT_LOG_ENTRY *Entry, IN CONST BMC_EVENT_LINE_ARGS *Args, OUT CHAR8 *Buffer)
{
  switch (Entry->Args) {
    case BmcEventArgsRole:
      return AsciiSPrintS (Buffer, BMC_EVENT_LOG_LINE_SIZE, Entry->Format, TextOf (Args, 0));
    case BmcEventArgsRoleText:
      return AsciiSPrintS (Buffer, BMC_EVENT_LOG_LINE_SIZE, Entry->Format, TextOf (Args, 0), TextOf (Args, 1));
    case BmcEventArgsNameDays:
      // The order follows the format, %a before %d, and Number is a 32-bit value as %d expects.
      return AsciiSPrintS (Buffer, BMC_EVENT_LOG_LINE_SIZE, Entry->Format, TextOf (Args, 0), Args->Number);
    case BmcEventArgsThreeText:
    case BmcEventArgsRoleTwoText:
      return AsciiSPrintS (Buffer, BMC_EVENT_LOG_LINE_SIZE, Entry->Format, TextOf (Args, 0), TextOf (Args, 1),
                           TextOf (Args, 2));
    // An unlisted kind also lands here, and since no value is passed, the format must not name
    // one.
    case BmcEventArgsNone:
    default:
      return AsciiSPrintS (Buffer, BMC_EVENT_LOG_LINE_SIZE, Entry->Format);
  }
}
