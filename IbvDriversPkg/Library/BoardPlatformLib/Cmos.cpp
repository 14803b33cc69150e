// CMOS banks through their index and data ports. Outside SMM the index/data pair runs with
// interrupts disabled, restored only when they were enabled; SMM leaves the interrupt state alone.
#include <Library/BaseLib.h>
#include <Library/BoardPlatformLib.h>
#include <Library/IoLib.h>

/**
  Opens an index/data access: outside SMM disables interrupts.

  @return Whether interrupts were enabled, for CmosLeave.
**/
STATIC
BOOLEAN
CmosEnter (VOID)
{
#if defined(ZEL_BUILD_SMM)
  return FALSE;
#else
  return SaveAndDisableInterrupts ();
#endif
}

/**
  Closes an index/data access: enables interrupts again when CmosEnter found them enabled.
**/
STATIC
VOID
CmosLeave (IN BOOLEAN InterruptsWereEnabled)
{
  if (InterruptsWereEnabled) {
    EnableInterrupts ();
  }
}

UINT8 EFIAPI
CmosRead8 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset)
{
  BOOLEAN InterruptsWereEnabled = CmosEnter ();
  IoWrite8 (IndexPort, Offset);
  UINT8 Value = IoRead8 (DataPort);
  CmosLeave (InterruptsWereEnabled);
  return Value;
}

VOID EFIAPI
CmosWrite8 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset, IN UINT8 Value)
{
  BOOLEAN InterruptsWereEnabled = CmosEnter ();
  IoWrite8 (IndexPort, Offset);
  IoWrite8 (DataPort, Value);
  CmosLeave (InterruptsWereEnabled);
}

UINT16 EFIAPI
CmosRead16 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset)
{
  UINT8 High = CmosRead8 (IndexPort, DataPort, (UINT8)(Offset + 1));
  UINT8 Low = CmosRead8 (IndexPort, DataPort, Offset);
  return (UINT16)((High << 8) | Low);
}

VOID EFIAPI
CmosWrite16 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset, IN UINT16 Value)
{
  CmosWrite8 (IndexPort, DataPort, Offset, (UINT8)Value);
  CmosWrite8 (IndexPort, DataPort, (UINT8)(Offset + 1), (UINT8)(Value >> 8));
}

VOID EFIAPI
StdCmosWrite8 (IN UINT8 Offset, IN UINT8 Value)
{
  BOOLEAN InterruptsWereEnabled = CmosEnter ();
  UINT8   NmiMask = IoRead8 (CMOS_STD_INDEX_PORT) & 0x80;
  IoWrite8 (CMOS_STD_INDEX_PORT, (UINT8)(NmiMask | Offset));
  IoWrite8 (CMOS_STD_DATA_PORT, Value);
  CmosLeave (InterruptsWereEnabled);
}
