// The memory-map HOB the memory initialisation leaves for this driver.
#include <Library/DebugLib.h>
#include <Library/HobLib.h>

#include "AcpiLayout.h"
#include "SocAcpiFixup.h"

UINT8 *
GetMemoryMapHob (VOID)
{
  EFI_PEI_HOB_POINTERS Hob;
  Hob.Raw = (UINT8 *)GetFirstGuidHob (&gZorvEfiMemoryMapGuid);
  if (Hob.Raw == NULL) {
    return NULL;
  }
  // A HOB too short for the blocks of every socket counts as missing rather than being read past.
  UINTN Needed = MEMORY_MAP_SOCKET_BLOCK + MEMORY_MAP_SOCKET_STRIDE * GetSocketCount ();
  if (Hob.Header->HobLength < Needed) {
    return NULL;
  }
  return Hob.Raw;
}

EFI_STATUS
GetNumaMemoryMapHob (IN CONST CHAR8 *HobName, OUT UINT8 **Hob)
{
  if (!OemSetupIsNumaOn ()) {
    return EFI_ABORTED;
  }
  if (GetHobList () == NULL) {
    return EFI_UNSUPPORTED;
  }
  *Hob = GetMemoryMapHob ();
  if (*Hob == NULL) {
    DEBUG ((DEBUG_ERROR, "Get next %a HOb fail.\n", HobName));
    return EFI_NOT_FOUND;
  }
  return EFI_SUCCESS;
}

UINT32
GetScclInterleaveEn (IN CONST UINT8 *Hob, IN UINTN Socket)
{
  return AcpiRead32 (Hob + MEMORY_MAP_INTERLEAVE + MEMORY_MAP_SOCKET_STRIDE * Socket);
}
