// Queries of the platform's own data: boot mode, RAM backup flags, processor and socket registers.
#include <Guid/MemoryInitData.h>
#include <Library/BaseLib.h>
#include <Library/BoardPlatformLib.h>
#include <Library/PcdLib.h>
#include <Library/UsraCsrLib.h>
#include <ZelPlatformPcd.h>

#define CARD_ID_CACHE_REGISTER 0x132200BC
#define CARD_ID_CACHE_BIT      BIT5

UINT32 EFIAPI
GetPlatformBootMode (VOID)
{
  UINT64 Address = LibPcdGetEx64 (&gReferenceCodeTokenSpaceGuid, REFERENCE_CODE_PCD_MEMORY_INIT_DATA);
  if (Address == 0) {
    // No memory-initialisation data published: nothing to read.
    return 0;
  }
  return ReadUnaligned32 ((CONST UINT32 *)(UINTN)(Address + MEMORY_INIT_DATA_BOOT_MODE_OFFSET));
}

BOOLEAN EFIAPI
GetRamBackupContinueNow (VOID)
{
  return PcdGetBool (PcdRamBackupContinueNow);
}

BOOLEAN EFIAPI
IsRasDebugPrintEnabled (VOID)
{
  return PcdGetBool (PcdRasDebugPrintEnable);
}

BOOLEAN EFIAPI
IsCardIdCmosCacheSupported (VOID)
{
  UINT32 Eax = 0;
  AsmCpuid (1, &Eax, NULL, NULL, NULL);
  UINT32 Signature = (Eax >> 4) & 0xFFFF;
  if (Signature != 0x5065 && Signature != 0x606A) {
    return FALSE;
  }
  return (UsraCsrRead32 (0, CARD_ID_CACHE_REGISTER) & CARD_ID_CACHE_BIT) != 0;
}
