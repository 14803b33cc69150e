// Board CPLD: direct byte registers and the indirect space behind 0xBA/0xBB/0xBC; the core-count
// and isolated-core records the board management reads.
#include <Library/DebugLib.h>
#include <Library/IoLib.h>

#include "SocAcpiFixup.h"

// Gives the driver byte access to the board CPLD and keeps the isolation records there. Direct
// registers are plain MMIO bytes; the indirect space is reached by writing a 16-bit address in two
// halves and then using the data register. ReportCoreCountToCpld must run before
// RecordCoreIsolationInfo, because its first run zeroes the counters and bitmap that the latter
// adds to.
#define CPLD_BASE                 0x80000000ULL
#define CPLD_CORE_REDUCE          0x56
#define CPLD_BOARD_ID             0x71
#define CPLD_ADDR_LOW             0xBA
#define CPLD_ADDR_HIGH            0xBB
#define CPLD_DATA                 0xBC
#define CPLD_ISOLATED_COUNTER     0xCFFB
#define CPLD_CORE_COUNT_LOW       0xD7B0
#define CPLD_CORE_COUNT_HIGH      0xD7B1
#define CPLD_ISOLATED_BITMAP      0xD7B2
#define CPLD_ISOLATED_BITMAP_SIZE 64
#define CPLD_ISOLATED_COUNTERS    4

// Limits the zeroing to one run, so a later core-count report keeps the cores recorded since.
BOOLEAN mIsolationRecordsCleared = FALSE;

UINT8
CpldRead (IN UINTN Register)
{
  return MmioRead8 (CPLD_BASE + Register);
}

VOID
CpldWrite (IN UINTN Register, IN UINT8 Value)
{
  MmioWrite8 (CPLD_BASE + Register, Value);
}

UINT8
CpldReadIndirect (IN UINT16 Address)
{
  CpldWrite (CPLD_ADDR_LOW, (UINT8)Address);
  CpldWrite (CPLD_ADDR_HIGH, (UINT8)(Address >> 8));
  UINT8 Value = CpldRead (CPLD_DATA);
  // The address goes back to 0 after the data is read, so no indirect register stays selected.
  CpldWrite (CPLD_ADDR_LOW, 0);
  CpldWrite (CPLD_ADDR_HIGH, 0);
  return Value;
}

// Leaves the address selected; CpldWriteIndirectAndClose is the variant that resets it.
VOID
CpldWriteIndirect (IN UINT16 Address, IN UINT8 Value)
{
  CpldWrite (CPLD_ADDR_LOW, (UINT8)Address);
  CpldWrite (CPLD_ADDR_HIGH, (UINT8)(Address >> 8));
  CpldWrite (CPLD_DATA, Value);
}

VOID
CpldWriteIndirectAndClose (IN UINT16 Address, IN UINT8 Value)
{
  CpldWriteIndirect (Address, Value);
  CpldWrite (CPLD_ADDR_LOW, 0);
  CpldWrite (CPLD_ADDR_HIGH, 0);
}

BOOLEAN
CpldIsCoreReduceMode (VOID)
{
  return (CpldRead (CPLD_CORE_REDUCE) & BIT4) != 0;
}

UINT8
CpldGetBoardId (VOID)
{
  return CpldRead (CPLD_BOARD_ID);
}

VOID
RecordCoreIsolationInfo (IN UINTN Die, IN UINTN Uid)
{
  UINTN  Socket = DieIdToSocket (Die);
  UINT16 Counter = (UINT16)(CPLD_ISOLATED_COUNTER + Socket);
  // The counter is a single byte per socket, read, incremented and written back.
  CpldWriteIndirectAndClose (Counter, (UINT8)(CpldReadIndirect (Counter) + 1));
  DEBUG ((DEBUG_INFO, "RecordCoreIsolationInfo: Skt[0x%x] FailedCore[0x%x]\n", (UINT32)Socket, (UINT32)Uid));
  UINT16 Byte = (UINT16)(CPLD_ISOLATED_BITMAP + Uid / 8);
  // The 64 bytes cover UIDs 0 to 511; a higher UID is counted but gets no bit. UID 13 sets bit 5
  // of 0xD7B3.
  if (Byte < CPLD_ISOLATED_BITMAP + CPLD_ISOLATED_BITMAP_SIZE) {
    CpldWriteIndirectAndClose (Byte, (UINT8)(CpldReadIndirect (Byte) | (1u << (Uid % 8))));
  }
}

VOID
ReportCoreCountToCpld (VOID)
{
  UINTN Total = 0;
  for (UINTN Socket = 0; Socket < 2; Socket++) {
    if (IsSocketPresent (Socket)) {
      Total += PlatformGetCoreCount ();
    }
  }
  CpldWriteIndirectAndClose (CPLD_CORE_COUNT_LOW, (UINT8)Total);
  CpldWriteIndirectAndClose (CPLD_CORE_COUNT_HIGH, (UINT8)(Total >> 8));
  if (mIsolationRecordsCleared) {
    return;
  }
  for (UINT16 i = 0; i < CPLD_ISOLATED_COUNTERS; i++) {
    CpldWriteIndirectAndClose ((UINT16)(CPLD_ISOLATED_COUNTER + i), 0);
  }
  for (UINT16 i = 0; i < CPLD_ISOLATED_BITMAP_SIZE; i++) {
    CpldWriteIndirectAndClose ((UINT16)(CPLD_ISOLATED_BITMAP + i), 0);
  }
  mIsolationRecordsCleared = TRUE;
}
