// Bounded copy, fill and print, elapsed time and the two checksums every OEM module links.
#ifndef ZEL_COMMON_LIB_H
#define ZEL_COMMON_LIB_H

#include <Uefi/UefiBaseType.h>

// Largest destination the bounded functions accept (bytes; UCS-2 print buffers take a quarter).
#define ZEL_MAX_DEST_SIZE           0x7FFFFFFFu
#define ZEL_MAX_UNICODE_BUFFER_SIZE 0x3FFFFFFFu

EFI_STATUS EFIAPI MemCpySCheck (OUT VOID *Destination, IN UINTN DestMax, IN CONST VOID *Source, IN UINTN Count);
EFI_STATUS EFIAPI MemCpyS (OUT VOID *Destination, IN UINTN DestMax, IN CONST VOID *Source, IN UINTN Count);
EFI_STATUS EFIAPI MemMoveS (OUT VOID *Destination, IN UINTN DestMax, IN CONST VOID *Source, IN UINTN Count);
EFI_STATUS EFIAPI MemSetS (OUT VOID *Destination, IN UINTN DestMax, IN UINT8 Value, IN UINTN Count);
UINTN EFIAPI      AsciiSPrintS (OUT CHAR8 *Buffer, IN UINTN BufferSize, IN CONST CHAR8 *Format, ...);
UINTN EFIAPI      UnicodeSPrintS (OUT CHAR16 *Buffer, IN UINTN BufferSize, IN CONST CHAR16 *Format, ...);
UINT64 EFIAPI     GetElapsedTime (IN UINT64 Start, IN UINT64 End, IN UINT64 UnitsPerSecond);
UINT32 EFIAPI     CalculateWordCrc32 (IN CONST VOID *Data, IN UINTN Length);
EFI_STATUS EFIAPI CalculateCrc16 (IN CONST VOID *Data, IN UINTN Length, OUT UINT16 *Crc);

#endif
