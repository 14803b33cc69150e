// SLIT: the table file carries one variant per chip family; the OEM Revision tells them apart.
#include <Library/DebugLib.h>
#include <Library/HobLib.h>

#include "SocAcpiFixup.h"

#define SLIT_TWO_SOCKET_REVISION 0
#define SLIT_ONE_SOCKET_REVISION 5

EFI_STATUS
UpdateSlit (IN OUT UINT8 *Table)
{
  UINT8     *Hob = NULL;
  EFI_STATUS Status = GetNumaMemoryMapHob ("Guid", &Hob);
  if (EFI_ERROR (Status)) {
    return Status;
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
