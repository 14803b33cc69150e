// CMOS banks through their index and data ports. Outside SMM the index/data pair runs with
// interrupts disabled, restored only when they were enabled; SMM leaves the interrupt state alone.
#include <Library/BaseLib.h>
#include <Library/BoardPlatformLib.h>
#include <Library/IoLib.h>

#if defined(ZEL_BUILD_SMM)
#define CMOS_ENTER() \
  do {               \
  } while (FALSE)
#define CMOS_LEAVE() \
  do {               \
  } while (FALSE)
#else
#define CMOS_ENTER() BOOLEAN InterruptsWereEnabled = SaveAndDisableInterrupts ()
#define CMOS_LEAVE()             \
  do {                           \
    if (InterruptsWereEnabled) { \
      EnableInterrupts ();       \
    }                            \
  } while (FALSE)
#endif

UINT8 EFIAPI
CmosRead8 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset)
{
  CMOS_ENTER ();
  IoWrite8 (IndexPort, Offset);
  UINT8 Value = IoRead8 (DataPort);
  CMOS_LEAVE ();
  return Value;
}

VOID EFIAPI
CmosWrite8 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset, IN UINT8 Value)
{
  CMOS_ENTER ();
  IoWrite8 (IndexPort, Offset);
  IoWrite8 (DataPort, Value);
  CMOS_LEAVE ();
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
  CMOS_ENTER ();
  UINT8 NmiMask = IoRead8 (CMOS_STD_INDEX_PORT) & 0x80;
  IoWrite8 (CMOS_STD_INDEX_PORT, (UINT8)(NmiMask | Offset));
  IoWrite8 (CMOS_STD_DATA_PORT, Value);
  CMOS_LEAVE ();
}
