// Bounded copy, fill and print, elapsed time and the two checksums every OEM module links.
#ifndef ZEL_COMMON_LIB_H
#define ZEL_COMMON_LIB_H

#include <Uefi/UefiBaseType.h>

// Largest destination the bounded functions accept (bytes; UCS-2 print buffers take a quarter).
#define ZEL_MAX_DEST_SIZE           0x7FFFFFFFu
#define ZEL_MAX_UNICODE_BUFFER_SIZE 0x3FFFFFFFu

/**
  Checks the arguments of a bounded copy without copying.

  @param[out] Destination  The buffer the copy would write.
  @param[in]  DestMax      Size of Destination in bytes.
  @param[in]  Source       The buffer the copy would read.
  @param[in]  Count        Bytes to copy.

  @retval EFI_SUCCESS            The copy may go ahead.
  @retval EFI_BAD_BUFFER_SIZE    DestMax is 0 or above ZEL_MAX_DEST_SIZE.
  @retval EFI_INVALID_PARAMETER  Destination is NULL, or Source is NULL (Destination is zeroed).
  @retval EFI_BUFFER_TOO_SMALL   Count is above DestMax (Destination is zeroed).
**/
EFI_STATUS EFIAPI MemCpySCheck (OUT VOID *Destination, IN UINTN DestMax, IN CONST VOID *Source, IN UINTN Count);

/**
  Copies Count bytes from Source to Destination, bounded by DestMax. The buffers must not overlap.

  @param[out] Destination  The buffer to write.
  @param[in]  DestMax      Size of Destination in bytes.
  @param[in]  Source       The buffer to read.
  @param[in]  Count        Bytes to copy.

  @retval EFI_SUCCESS            The bytes were copied (or Source is Destination).
  @retval EFI_ACCESS_DENIED      The buffers overlap; Destination is zeroed.
  @retval others                 As MemCpySCheck returns; nothing was copied.
**/
EFI_STATUS EFIAPI MemCpyS (OUT VOID *Destination, IN UINTN DestMax, IN CONST VOID *Source, IN UINTN Count);

/**
  Copies Count bytes from Source to Destination, bounded by DestMax. The buffers may overlap.

  @param[out] Destination  The buffer to write.
  @param[in]  DestMax      Size of Destination in bytes.
  @param[in]  Source       The buffer to read.
  @param[in]  Count        Bytes to copy.

  @retval EFI_SUCCESS  The bytes were copied.
  @retval others       As MemCpySCheck returns; nothing was copied.
**/
EFI_STATUS EFIAPI MemMoveS (OUT VOID *Destination, IN UINTN DestMax, IN CONST VOID *Source, IN UINTN Count);

/**
  Fills Count bytes of Destination with Value, bounded by DestMax.

  @param[out] Destination  The buffer to fill.
  @param[in]  DestMax      Size of Destination in bytes.
  @param[in]  Value        The byte to write.
  @param[in]  Count        Bytes to fill.

  @retval EFI_SUCCESS            Count bytes were filled.
  @retval EFI_BAD_BUFFER_SIZE    DestMax is 0 or above ZEL_MAX_DEST_SIZE.
  @retval EFI_INVALID_PARAMETER  Destination is NULL.
  @retval EFI_BUFFER_TOO_SMALL   Count is above DestMax; all DestMax bytes were filled with Value.
**/
EFI_STATUS EFIAPI MemSetS (OUT VOID *Destination, IN UINTN DestMax, IN UINT8 Value, IN UINTN Count);

/**
  Prints a formatted ASCII string into Buffer, truncated to fit and always terminated.

  @param[out] Buffer      The buffer to write.
  @param[in]  BufferSize  Size of Buffer in bytes.
  @param[in]  Format      The PrintLib format string.
  @param[in]  ...         The format's arguments.

  @return  The characters written, the terminator not counted; 0 when Buffer is NULL or
           BufferSize is 0, and 0 with an empty string when Format is NULL or BufferSize is above
           ZEL_MAX_DEST_SIZE.
**/
UINTN EFIAPI AsciiSPrintS (OUT CHAR8 *Buffer, IN UINTN BufferSize, IN CONST CHAR8 *Format, ...);

/**
  Prints a formatted UCS-2 string into Buffer, truncated to fit and always terminated.

  @param[out] Buffer      The buffer to write.
  @param[in]  BufferSize  Size of Buffer in bytes.
  @param[in]  Format      The PrintLib format string.
  @param[in]  ...         The format's arguments.

  @return  The characters written, the terminator not counted; 0 when Buffer is NULL or smaller
           than one character, and 0 with an empty string when Format is NULL or BufferSize is above
           ZEL_MAX_UNICODE_BUFFER_SIZE.
**/
UINTN EFIAPI UnicodeSPrintS (OUT CHAR16 *Buffer, IN UINTN BufferSize, IN CONST CHAR16 *Format, ...);

/**
  Converts the performance-counter ticks from Start to End into time units, rounded down.

  @param[in] Start           The counter value at the start.
  @param[in] End             The counter value at the end (a wrapped counter is taken modulo 2^64).
  @param[in] UnitsPerSecond  The unit: 1000 for milliseconds, 1000000000 for nanoseconds.

  @return  The elapsed time in units, or 0 when the counter's frequency is 0.
**/
UINT64 EFIAPI GetElapsedTime (IN UINT64 Start, IN UINT64 End, IN UINT64 UnitsPerSecond);

/**
  Computes the RAM backup's word-wise CRC-32 of a buffer: the reflected CRC-32 table, one step per
  little-endian 32-bit word with the whole word XORed in, initial value and final XOR 0xFFFFFFFF.
  A final partial word counts with its missing bytes as zero.

  @param[in] Data    The bytes to checksum.
  @param[in] Length  Bytes in Data.

  @return  The checksum, or 0 when Data is NULL or Length is 0.
**/
UINT32 EFIAPI CalculateWordCrc32 (IN CONST VOID *Data, IN UINTN Length);

/**
  Computes the CRC-16/XMODEM of a buffer: polynomial 0x1021, initial value 0, most significant bit
  first, no final XOR.

  @param[in]  Data    The bytes to checksum.
  @param[in]  Length  Bytes in Data.
  @param[out] Crc     The checksum.

  @retval EFI_SUCCESS            Crc holds the checksum.
  @retval EFI_INVALID_PARAMETER  Data or Crc is NULL.
**/
EFI_STATUS EFIAPI CalculateCrc16 (IN CONST VOID *Data, IN UINTN Length, OUT UINT16 *Crc);

#endif
