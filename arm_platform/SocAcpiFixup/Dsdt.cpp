// DSDT: the GNVS operation region is pointed at the global NVS area.
#include "AcpiLayout.h"
#include "SocAcpiFixup.h"

#define AML_EXT_OP_REGION_OP 0x80

EFI_STATUS
UpdateDsdt (IN OUT UINT8 *Table)
{
  // Without an area the region stays as the template has it.
  if (g_mGlobalDataArea.Area == NULL) {
    return EFI_SUCCESS;
  }
  UINT32 Length = ((EFI_ACPI_DESCRIPTION_HEADER *)Table)->Length;
  UINT32 Address = (UINT32)(UINTN)g_mGlobalDataArea.Area;
  for (UINT32 i = 1; i + DSDT_GNVS_PATCH_END <= Length; i++) {
    if (Table[i] == 'G' && Table[i + 1] == 'N' && Table[i + 2] == 'V' && Table[i + 3] == 'S'
        && Table[i - 1] == AML_EXT_OP_REGION_OP) {
      AcpiWrite32 (Table + i + DSDT_GNVS_OFFSET_VALUE, Address);
      AcpiWrite16 (Table + i + DSDT_GNVS_LENGTH_VALUE, GNVS_AREA_SIZE);
    }
  }
  return EFI_SUCCESS;
}
