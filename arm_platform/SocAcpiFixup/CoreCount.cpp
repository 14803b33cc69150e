// Cores per socket: system-controller override, efuse over DJTAG with the board default, CPLD
// override, and the efuse capability cap.
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/IoLib.h>

#include "SocAcpiFixup.h"

// Works out the cores per socket: 48 or 64, unless the system-controller register names a smaller
// number. A nonzero register value skips the efuse and CPLD steps. Otherwise two efuse words, read
// through DJTAG_READ, must agree, the board ID supplies the fallback, and the CPLD can replace the
// result. The capability cap applies on both paths.
#define SYSCTRL_CORE_COUNT_OVERRIDE 0x700A0FF91FCULL
#define DJTAG_ENABLE                0x9401D800ULL
#define DJTAG_REGISTER              0x9401D810ULL
#define DJTAG_MASK                  0x9401D818ULL
#define DJTAG_START                 0x9401D81CULL
#define DJTAG_DATA                  0x9401E800ULL
#define DJTAG_STATUS                0x9401E828ULL
#define DJTAG_DONE                  BIT8
#define EFUSE_CORE_COUNT_1          0xC033
#define EFUSE_CORE_COUNT_2          0xC035
#define EFUSE_CAPABILITY            0x9038E030ULL
#define SOCKET_ADDRESS_STRIDE       0x200000000000ULL
#define CPLD_CORE_COUNT_OVERRIDE    0x2FF

// Mask and register number are written before the start. The start register must then read zero
// and the done bit be set before the data is fetched. Each wait has its own SOC_POLL_LIMIT, and a
// failure looks the same as data of all ones.
UINT32
DJTAG_READ (IN UINT32 Register)
{
  if (!IsSocketPresent (0)) {
    DEBUG ((DEBUG_ERROR, "[%a]:[%dL] Invalid Node ID %x\n", __FUNCTION__, __LINE__, 0));
    return 0xFFFFFFFF;
  }
  MmioWrite32 (DJTAG_ENABLE, 1);
  MmioWrite32 (DJTAG_MASK, 0x40FFFF);
  MmioWrite32 (DJTAG_REGISTER, Register);
  MmioWrite32 (DJTAG_START, 1);
  // A DJTAG master that never finishes must not hang the boot: the read then fails as all ones.
  UINTN Polls = 0;
  while (MmioRead32 (DJTAG_START) != 0) {
    if (++Polls >= SOC_POLL_LIMIT) {
      return 0xFFFFFFFF;
    }
  }
  MemoryFence ();
  Polls = 0;
  while ((MmioRead32 (DJTAG_STATUS) & DJTAG_DONE) == 0) {
    if (++Polls >= SOC_POLL_LIMIT) {
      return 0xFFFFFFFF;
    }
  }
  MemoryFence ();
  return MmioRead32 (DJTAG_DATA);
}

STATIC UINTN
BoardDefaultCoreCount (VOID)
{
  switch (CpldGetBoardId ()) {
    case 0x0D:
    case 0x0F:
    case 0x2B:
    case 0x2C:
    case 0x30:
    case 0x33:
      return 64;
    default:
      return 48;
  }
}

UINTN
MarlowGetCoreCountFromEfuse (VOID)
{
  UINTN Count = MmioRead32 (SYSCTRL_CORE_COUNT_OVERRIDE);
  if (Count == 0) {
    UINTN  Default = BoardDefaultCoreCount ();
    // When both reads fail, both values are 0xFF, so they agree, skip the retry and end at the
    // board default.
    UINT32 CpldInfo1 = DJTAG_READ (EFUSE_CORE_COUNT_1) & 0xFF;
    UINT32 CpldInfo2 = DJTAG_READ (EFUSE_CORE_COUNT_2) & 0xFF;
    if (CpldInfo1 != CpldInfo2) {
      CpldInfo1 = DJTAG_READ (EFUSE_CORE_COUNT_1) & 0xFF;
      CpldInfo2 = DJTAG_READ (EFUSE_CORE_COUNT_2) & 0xFF;
    }
    if (CpldInfo1 != CpldInfo2) {
      DEBUG ((DEBUG_ERROR, "[%a]:[%dL]ERROR get core count form efuse fail CpldInfo_1(%x) CpldInfo_2(%x)\n",
              __FUNCTION__, __LINE__, CpldInfo1, CpldInfo2));
      Count = Default;
    } else if (CpldInfo1 == 48 || CpldInfo1 == 64) {
      Count = CpldInfo1;
      DEBUG (
        (DEBUG_ERROR, "[%a]:[%dL] set %d core,CpldInfo_1(%x)\n", __FUNCTION__, __LINE__, (UINT32)Count, CpldInfo1));
    } else {
      Count = Default;
      DEBUG ((DEBUG_ERROR, "[%a]:[%dL] get core count form efuse fail,set %d core. CpldInfo_1(%x)\n", __FUNCTION__,
              __LINE__, (UINT32)Count, CpldInfo1));
    }
    UINT8 Override = CpldRead (CPLD_CORE_COUNT_OVERRIDE);
    // The register spells the count in hex: 0x30 is 48 and 0x40 is 64. Other values leave Count
    // alone.
    if (Override == 0x30) {
      Count = 48;
    } else if (Override == 0x40) {
      Count = 64;
    }
    DEBUG (
      (DEBUG_ERROR, "[%a] set core count to %x from cpldreg(0x2ff = %x) \n", __FUNCTION__, (UINT32)Count, Override));
  }
  UINT32 Capability = 0;
  if (IsSocketPresent (0)) {
    Capability |= MmioRead32 (EFUSE_CAPABILITY) & 0xFF;
  }
  if (IsSocketPresent (1)) {
    Capability |= MmioRead32 (EFUSE_CAPABILITY + SOCKET_ADDRESS_STRIDE) & 0xFF;
  }
  // A nonzero low byte from either socket limits the result for both to 48, so 64 becomes 48. With
  // no such byte a register override of 96 becomes 64, and a count below the cap passes unchanged.
  UINTN Cap = Capability != 0 ? 48 : 64;
  return Count < Cap ? Count : Cap;
}

UINTN
PlatformGetCoreCount (VOID)
{
  return MarlowGetCoreCountFromEfuse ();
}
