// Bounded formatted print into ASCII and UCS-2 buffers.
#include <Library/PrintLib.h>
#include <Library/ZelCommonLib.h>

UINTN EFIAPI
AsciiSPrintS (OUT CHAR8 *Buffer, IN UINTN BufferSize, IN CONST CHAR8 *Format, ...)
{
  if (Buffer == NULL || BufferSize == 0) {
    return 0;
  }
  if (Format == NULL || BufferSize > ZEL_MAX_DEST_SIZE) {
    Buffer[0] = '\0';
    return 0;
  }
  VA_LIST Marker;
  VA_START (Marker, Format);
  UINTN Count = AsciiVSPrint (Buffer, BufferSize, Format, Marker);
  VA_END (Marker);
  return Count;
}

UINTN EFIAPI
UnicodeSPrintS (OUT CHAR16 *Buffer, IN UINTN BufferSize, IN CONST CHAR16 *Format, ...)
{
  // A buffer smaller than one UCS-2 character cannot even hold the terminator.
  if (Buffer == NULL || BufferSize < sizeof (CHAR16)) {
    return 0;
  }
  if (Format == NULL || BufferSize > ZEL_MAX_UNICODE_BUFFER_SIZE) {
    Buffer[0] = 0;
    return 0;
  }
  VA_LIST Marker;
  VA_START (Marker, Format);
  UINTN Count = UnicodeVSPrint (Buffer, BufferSize, Format, Marker);
  VA_END (Marker);
  return Count;
}
