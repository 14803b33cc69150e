// SLIT: the table file carries one variant per chip family; the OEM Revision tells them apart.
#include <Library/DebugLib.h>
#include <Library/HobLib.h>

#include "SocAcpiFixup.h"

#define SLIT_TWO_SOCKET_REVISION 0
#define SLIT_ONE_SOCKET_REVISION 5

EFI_STATUS
UpdateSlit (IN OUT UINT8 *Table)
{
  if (!OemSetupIsNumaOn ()) {
    return EFI_ABORTED;
  }
  if (GetHobList () == NULL) {
    return EFI_UNSUPPORTED;
  }
  UINT8 *Hob = GetMemoryMapHob ();
  if (Hob == NULL) {
    DEBUG ((DEBUG_ERROR, "Get next Guid HOb fail.\n"));
    return EFI_NOT_FOUND;
  }
  UINT32 OemRevision = ((EFI_ACPI_DESCRIPTION_HEADER *)Table)->OemRevision;
  if (IsTwoSocketChipType ()) {
    return OemRevision == SLIT_TWO_SOCKET_REVISION ? EFI_SUCCESS : EFI_ABORTED;
  }
  if (IsSocketNumaMode ()) {
    return EFI_ABORTED;
  }
  if (GetScclInterleaveEn (Hob, 0) != 0) {
    return EFI_UNSUPPORTED;
  }
  return OemRevision == SLIT_ONE_SOCKET_REVISION ? EFI_SUCCESS : EFI_ABORTED;
}
