// Formatted print into ASCII and UCS-2 buffers with the firmware's conversions:
//   %a ASCII string, %s UCS-2 string, %c character, %d %i signed, %u unsigned, %x %X hexadecimal,
//   %p pointer, %r EFI_STATUS text, %g GUID, %t EFI_TIME, %% percent;
// flags '-' (left-justify), '+', ' ', '0' (zero pad), ',' (thousands), 'L'/'l' (64-bit argument),
// a width and a precision, each may be '*'. BufferSize counts bytes, the terminator included.
#ifndef UEFI_HOST_PRINT_LIB_H
#define UEFI_HOST_PRINT_LIB_H

#include <Base.h>

UINTN EFIAPI AsciiSPrint(OUT CHAR8 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR8 *FormatString, ...);
UINTN EFIAPI AsciiVSPrint(OUT CHAR8 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR8 *FormatString,
                          IN VA_LIST Marker);
UINTN EFIAPI UnicodeSPrint(OUT CHAR16 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR16 *FormatString,
                           ...);
UINTN EFIAPI UnicodeVSPrint(OUT CHAR16 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR16 *FormatString,
                            IN VA_LIST Marker);
UINTN EFIAPI UnicodeSPrintAsciiFormat(OUT CHAR16 *StartOfBuffer, IN UINTN BufferSize,
                                      IN CONST CHAR8 *FormatString, ...);
UINTN EFIAPI UnicodeVSPrintAsciiFormat(OUT CHAR16 *StartOfBuffer, IN UINTN BufferSize,
                                       IN CONST CHAR8 *FormatString, IN VA_LIST Marker);
UINTN EFIAPI AsciiSPrintUnicodeFormat(OUT CHAR8 *StartOfBuffer, IN UINTN BufferSize,
                                      IN CONST CHAR16 *FormatString, ...);

#endif
