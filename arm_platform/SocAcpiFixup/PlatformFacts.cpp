// Chip and socket facts of the platform: two dies per socket, the die address map, chip types.
#include <Library/IoLib.h>

#include "SocAcpiFixup.h"

#define SYSCTRL_CHIP_TYPE 0x700A0F802ECULL
#define SOC_CHIP_ID       0x81080000U
#define GICD_BASE         0xAE000000ULL
// The two dies of socket 0 (die numbers 1 and 3); other sockets repeat them a stride higher.
#define DIE1_BASE             0xAC000000ULL
#define DIE3_BASE             0xA8000000ULL
#define SOCKET_ADDRESS_STRIDE 0x200000000000ULL

UINT32
PlatformHasTwoDies (VOID)
{
  return 1;
}

UINT32
PlatformGetChipId (VOID)
{
  return SOC_CHIP_ID;
}

UINT32
PlatformGetTwoDieChipId (VOID)
{
  return SOC_CHIP_ID;
}

UINT64
PlatformGetGicdBase (VOID)
{
  return GICD_BASE;
}

UINT64
GetDieBaseAddress (IN UINTN Die)
{
  STATIC CONST UINT64 DieBase[4] = { 0, DIE1_BASE, 0, DIE3_BASE };
  return DieBase[Die & 3] + ((Die >> 2) & 3) * SOCKET_ADDRESS_STRIDE;
}

UINTN
DieIdToSocket (IN UINTN Die)
{
  switch (Die & ~(UINTN)2) {
    case 1:
      return 0;
    case 5:
      return 1;
    case 9:
      return 2;
    default:
      return 3;
  }
}

UINT32
GetChipType (VOID)
{
  return MmioRead32 (SYSCTRL_CHIP_TYPE);
}

BOOLEAN
IsTwoSocketChipType (VOID)
{
  switch (GetChipType ()) {
    case 0x28:
    case 0x29:
    case 0x2D:
    case 0x2E:
    case 0x30:
      return TRUE;
    default:
      return FALSE;
  }
}

BOOLEAN
IsSocketPresent (IN UINTN Socket)
{
  if (IsTwoSocketChipType ()) {
    return Socket < 2;
  }
  return Socket == 0;
}

UINTN
GetSocketCount (VOID)
{
  return IsTwoSocketChipType () ? 2 : 1;
}

UINTN
GetItsSocketCount (VOID)
{
  return GetSocketCount ();
}
