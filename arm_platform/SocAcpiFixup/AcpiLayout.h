// Where the templates SocAcpiFixup patches keep their structures, and little-endian access to
// table bytes. The templates carry room for the largest board; the driver compacts what it does
// not use. Fields are reached through the IndustryStandard structures.
#ifndef SOC_ACPI_FIXUP_ACPI_LAYOUT_H
#define SOC_ACPI_FIXUP_ACPI_LAYOUT_H

#include <Uefi.h>

#include <IndustryStandard/Acpi.h>

// MADT: GICC structures after the header (room for 128), then the GICD, then 4 GIC ITS structures.
#define MADT_GICC_OFFSET   sizeof (EFI_ACPI_6_3_MULTIPLE_APIC_DESCRIPTION_TABLE_HEADER)
#define MADT_GICC_SIZE     sizeof (EFI_ACPI_6_3_GIC_STRUCTURE)
#define MADT_GICC_ROOM     128
#define MADT_GICD_SIZE     sizeof (EFI_ACPI_6_3_GIC_DISTRIBUTOR_STRUCTURE)
#define MADT_ITS_SIZE      sizeof (EFI_ACPI_6_3_GIC_ITS_STRUCTURE)
#define MADT_ITS_ROOM      4
#define MADT_GICD_OFFSET   (MADT_GICC_OFFSET + MADT_GICC_ROOM * MADT_GICC_SIZE)
#define MADT_TEMPLATE_SIZE (MADT_GICD_OFFSET + MADT_GICD_SIZE + MADT_ITS_ROOM * MADT_ITS_SIZE)

// SRAT: 20 memory affinity structures after the header, 128 GICC affinity structures, 4 ITS
// affinity.
#define SRAT_MEMORY_OFFSET sizeof (EFI_ACPI_6_3_SYSTEM_RESOURCE_AFFINITY_TABLE_HEADER)
#define SRAT_MEMORY_SIZE   sizeof (EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE)
#define SRAT_MEMORY_ROOM   20
#define SRAT_GICC_SIZE     sizeof (EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE)
#define SRAT_GICC_ROOM     128
#define SRAT_ITS_SIZE      sizeof (EFI_ACPI_6_3_GIC_ITS_AFFINITY_STRUCTURE)
#define SRAT_ITS_ROOM      4
#define SRAT_GICC_OFFSET   (SRAT_MEMORY_OFFSET + SRAT_MEMORY_ROOM * SRAT_MEMORY_SIZE)
#define SRAT_TEMPLATE_SIZE (SRAT_GICC_OFFSET + SRAT_GICC_ROOM * SRAT_GICC_SIZE + SRAT_ITS_ROOM * SRAT_ITS_SIZE)

// DSDT: after the "GNVS" name of an OperationRegion, the RegionSpace byte, the DWord offset
// constant (prefix at 5, value at 6) and the Word length constant (prefix at 10, value at 11).
#define DSDT_GNVS_OFFSET_VALUE 6
#define DSDT_GNVS_LENGTH_VALUE 11
#define DSDT_GNVS_PATCH_END    13

static_assert (MADT_GICD_OFFSET == 10284, "MADT layout");
static_assert (MADT_TEMPLATE_SIZE == 10388, "MADT layout");
static_assert (SRAT_GICC_OFFSET == 848, "SRAT layout");
static_assert (SRAT_TEMPLATE_SIZE == 3200, "SRAT layout");
static_assert (DSDT_GNVS_LENGTH_VALUE + 2 == DSDT_GNVS_PATCH_END, "DSDT region layout");

STATIC inline UINT16
AcpiRead16 (CONST UINT8 *p)
{
  return (UINT16)(p[0] | (p[1] << 8));
}
STATIC inline UINT32
AcpiRead32 (CONST UINT8 *p)
{
  return (UINT32)p[0] | ((UINT32)p[1] << 8) | ((UINT32)p[2] << 16) | ((UINT32)p[3] << 24);
}
STATIC inline UINT64
AcpiRead64 (CONST UINT8 *p)
{
  return (UINT64)AcpiRead32 (p) | ((UINT64)AcpiRead32 (p + 4) << 32);
}
STATIC inline VOID
AcpiWrite16 (UINT8 *p, UINT16 v)
{
  p[0] = (UINT8)v;
  p[1] = (UINT8)(v >> 8);
}
STATIC inline VOID
AcpiWrite32 (UINT8 *p, UINT32 v)
{
  for (UINTN i = 0; i < 4; i++) {
    p[i] = (UINT8)(v >> (8 * i));
  }
}
STATIC inline VOID
AcpiWrite64 (UINT8 *p, UINT64 v)
{
  AcpiWrite32 (p, (UINT32)v);
  AcpiWrite32 (p + 4, (UINT32)(v >> 32));
}

#endif
