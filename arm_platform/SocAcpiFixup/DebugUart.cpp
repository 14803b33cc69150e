// Debug output of this driver: lines go to the PL011 UART at 0x94080000 when the system
// controller enables it, and only at the error level (and level 0x4); debug assertions are off.
#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/PrintLib.h>

#include "SocAcpiFixup.h"

// Sends the driver's debug text to a PL011 UART by polling. DebugPrint hands its arguments to
// DebugVPrint, which filters by level and formats into a stack buffer, and DebugUartWrite then
// feeds the bytes to the transmit FIFO. Both waits are bounded by SOC_POLL_LIMIT, so a stuck UART
// slows the boot but can't hang it.
#define UART_BASE            0x94080000ULL
#define UART_DR              (UART_BASE + 0x00)
#define UART_RSR             (UART_BASE + 0x04)
#define UART_FR              (UART_BASE + 0x18)
#define UART_IBRD            (UART_BASE + 0x24)
#define UART_FBRD            (UART_BASE + 0x28)
#define UART_LCR_H           (UART_BASE + 0x2C)
#define UART_CR              (UART_BASE + 0x30)
#define UART_FR_TXFF         BIT5
#define UART_FR_TXFE         BIT7
#define UART_LCR_8N1_FIFO    0x70
#define UART_IBRD_VALUE      108
// The fraction counts in 64ths, so 108 and 32 give a divisor of 108.5.
#define UART_FBRD_VALUE      32
#define UART_CR_ENABLED      0x301
#define SYSCTRL_DEBUG_ENABLE 0x700A0F80388ULL
#define DEBUG_PRINT_LEVELS   (DEBUG_ERROR | DEBUG_LOAD)

RETURN_STATUS EFIAPI
DebugUartInit (VOID)
{
  // A UART already running with these settings is left alone, so output still in its FIFO isn't
  // cut off.
  if ((MmioRead32 (UART_CR) & BIT0) != 0 && MmioRead32 (UART_LCR_H) == UART_LCR_8N1_FIFO
      && MmioRead32 (UART_IBRD) == UART_IBRD_VALUE && MmioRead32 (UART_FBRD) == UART_FBRD_VALUE) {
    return RETURN_SUCCESS;
  }
  // Bounded: a UART that never drains is set up anyway.
  for (UINTN Polls = 0; Polls < SOC_POLL_LIMIT && (MmioRead32 (UART_FR) & UART_FR_TXFE) == 0; Polls++) {
  }
  MmioWrite32 (UART_CR, 0);
  MmioWrite32 (UART_IBRD, UART_IBRD_VALUE);
  MmioWrite32 (UART_FBRD, UART_FBRD_VALUE);
  // The PL011 takes over new divisor values on a write to LCR_H, so this must follow IBRD and
  // FBRD.
  MmioWrite32 (UART_LCR_H, UART_LCR_8N1_FIFO);
  MmioWrite32 (UART_RSR, 0);
  MmioWrite32 (UART_CR, UART_CR_ENABLED);
  return RETURN_SUCCESS;
}

UINTN
DebugUartWrite (IN CONST UINT8 *Buffer, IN UINTN NumberOfBytes)
{
  if (Buffer == NULL || MmioRead32 (SYSCTRL_DEBUG_ENABLE) == 0) {
    // Claims the full count though nothing was sent, so callers don't see that output is off.
    return NumberOfBytes;
  }
  for (UINTN i = 0; i < NumberOfBytes; i++) {
    // Each byte gets its own poll budget.
    UINTN Polls = 0;
    while ((MmioRead32 (UART_FR) & UART_FR_TXFF) != 0 && Polls < SOC_POLL_LIMIT) {
      Polls++;
    }
    if (Polls == SOC_POLL_LIMIT) {
      continue; // the FIFO never drained: this byte is dropped
    }
    MmioWrite32 (UART_DR, Buffer[i]);
  }
  return NumberOfBytes;
}

VOID EFIAPI
DebugVPrint (IN UINTN ErrorLevel, IN CONST CHAR8 *Format, IN VA_LIST VaListMarker)
{
  if ((ErrorLevel & DEBUG_PRINT_LEVELS) == 0 || Format == NULL) {
    return;
  }
  CHAR8 Buffer[MAX_DEBUG_MESSAGE_LENGTH];
  // Longer text is cut to the buffer; the returned length leaves out the terminator, which is
  // therefore not sent.
  UINTN Length = AsciiVSPrint (Buffer, sizeof (Buffer), Format, VaListMarker);
  DebugUartWrite ((CONST UINT8 *)Buffer, Length);
}

VOID EFIAPI
DebugPrint (IN UINTN ErrorLevel, IN CONST CHAR8 *Format, ...)
{
  VA_LIST Marker;
  VA_START (Marker, Format);
  DebugVPrint (ErrorLevel, Format, Marker);
  VA_END (Marker);
}

// Returns at once, so execution carries on past a failed assertion.
VOID EFIAPI
DebugAssert (IN CONST CHAR8 *FileName, IN UINTN LineNumber, IN CONST CHAR8 *Description)
{
  (VOID) FileName;
  (VOID) LineNumber;
  (VOID) Description;
}
