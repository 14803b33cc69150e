#ifndef ZEL_BMC_EVENT_LOG_INTERNAL_H
#define ZEL_BMC_EVENT_LOG_INTERNAL_H

#include <Library/BmcEventLogLib.h>

// What a reporter has to offer a row: up to three texts and one number. A row takes the kinds its
// format names; a text the reporter lacks prints empty, a missing number as 0.
typedef struct {
  CONST CHAR8 *Text[3];
  UINT32       Number;
} BMC_EVENT_LINE_ARGS;

// Formats the row into Buffer (BMC_EVENT_LOG_LINE_SIZE bytes); returns the characters written.
UINTN FormatBmcEventLine (IN CONST BMC_EVENT_LOG_ENTRY *Entry, IN CONST BMC_EVENT_LINE_ARGS *Args, OUT CHAR8 *Buffer);

#endif
