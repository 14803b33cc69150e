// Offsets of the ACPI structures SocAcpiFixup patches, and little-endian access to table bytes.
// The templates carry room for the largest board; the driver compacts what it does not use.
#ifndef SOC_ACPI_FIXUP_ACPI_LAYOUT_H
#define SOC_ACPI_FIXUP_ACPI_LAYOUT_H

#include <Uefi.h>

#include <IndustryStandard/Acpi.h>

// Common header.
#define ACPI_HEADER_SIZE         36
#define ACPI_LENGTH_OFFSET       4
#define ACPI_CHECKSUM_OFFSET     9
#define ACPI_OEM_REVISION_OFFSET 24

// MADT: GICC structures from 44 (room for 128), then the GICD, then 4 GIC ITS structures.
#define MADT_GICC_OFFSET   44
#define MADT_GICC_SIZE     80
#define MADT_GICC_ROOM     128
#define MADT_GICD_SIZE     24
#define MADT_ITS_SIZE      20
#define MADT_ITS_ROOM      4
#define MADT_GICD_OFFSET   (MADT_GICC_OFFSET + MADT_GICC_ROOM * MADT_GICC_SIZE)
#define MADT_TEMPLATE_SIZE (MADT_GICD_OFFSET + MADT_GICD_SIZE + MADT_ITS_ROOM * MADT_ITS_SIZE)

// GICC fields.
#define GICC_TYPE                 0
#define GICC_LENGTH               1
#define GICC_RESERVED             2
#define GICC_CPU_INTERFACE_NUMBER 4
#define GICC_UID                  8
#define GICC_FLAGS                12
#define GICC_PARKING_VERSION      16
#define GICC_PERFORMANCE_GSIV     20
#define GICC_PARKED_ADDRESS       24
#define GICC_PHYSICAL_BASE        32
#define GICC_GICV                 40
#define GICC_GICH                 48
#define GICC_VGIC_MAINTENANCE     56
#define GICC_GICR_BASE            60
#define GICC_MPIDR                68
#define GICC_EFFICIENCY_CLASS     76
#define GICC_SPE_OVERFLOW         78
// GICD field.
#define GICD_PHYSICAL_BASE 8

// SRAT: 20 memory affinity structures after the header, 128 GICC affinity structures, 4 ITS
// affinity; the offsets of the fields read by byte are the structures' own.
#define SRAT_MEMORY_OFFSET     sizeof (EFI_ACPI_6_3_SYSTEM_RESOURCE_AFFINITY_TABLE_HEADER)
#define SRAT_MEMORY_SIZE       sizeof (EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE)
#define SRAT_MEMORY_ROOM       20
#define SRAT_GICC_SIZE         sizeof (EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE)
#define SRAT_GICC_ROOM         128
#define SRAT_ITS_SIZE          sizeof (EFI_ACPI_6_3_GIC_ITS_AFFINITY_STRUCTURE)
#define SRAT_ITS_ROOM          4
#define SRAT_GICC_OFFSET       (SRAT_MEMORY_OFFSET + SRAT_MEMORY_ROOM * SRAT_MEMORY_SIZE)
#define SRAT_TEMPLATE_SIZE     (SRAT_GICC_OFFSET + SRAT_GICC_ROOM * SRAT_GICC_SIZE + SRAT_ITS_ROOM * SRAT_ITS_SIZE)
#define SRAT_MEMORY_PROXIMITY  OFFSET_OF (EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, ProximityDomain)
#define SRAT_MEMORY_BASE_LOW   OFFSET_OF (EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, AddressBaseLow)
#define SRAT_MEMORY_LENGTH_LOW OFFSET_OF (EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, LengthLow)
#define SRAT_GICC_PROXIMITY    OFFSET_OF (EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, ProximityDomain)
#define SRAT_GICC_UID          OFFSET_OF (EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, AcpiProcessorUid)
#define SRAT_ITS_PROXIMITY     OFFSET_OF (EFI_ACPI_6_3_GIC_ITS_AFFINITY_STRUCTURE, ProximityDomain)

// IORT.
#define IORT_NODE_COUNT_OFFSET   36
#define IORT_NODE_ARRAY_OFFSET   40
#define IORT_NODE_HEADER_SIZE    16
#define IORT_NODE_TYPE           0
#define IORT_NODE_LENGTH         1
#define IORT_NODE_MAPPING_COUNT  8
#define IORT_NODE_MAPPING_OFFSET 12
#define IORT_ID_MAPPING_SIZE     20
#define IORT_ID_MAPPING_MATCH    12 // input base, ID count, output base
#define IORT_SMMUV3_BASE         16
#define IORT_SMMUV3_PROXIMITY    60
#define IORT_NODE_ITS_GROUP      0
#define IORT_NODE_ROOT_COMPLEX   2
#define IORT_NODE_SMMUV1V2       3
#define IORT_NODE_SMMUV3         4

// DSDT: after the "GNVS" name of an OperationRegion, the RegionSpace byte, the DWord offset
// constant (prefix at 5, value at 6) and the Word length constant (prefix at 10, value at 11).
#define DSDT_GNVS_OFFSET_VALUE 6
#define DSDT_GNVS_LENGTH_VALUE 11
#define DSDT_GNVS_PATCH_END    13

static_assert (MADT_GICD_OFFSET == 10284, "MADT layout");
static_assert (MADT_TEMPLATE_SIZE == 10388, "MADT layout");
static_assert (GICC_RESERVED + 2 == GICC_CPU_INTERFACE_NUMBER, "GICC layout");
static_assert (GICC_CPU_INTERFACE_NUMBER + 4 == GICC_UID, "GICC layout");
static_assert (GICC_UID + 4 == GICC_FLAGS, "GICC layout");
static_assert (GICC_FLAGS + 4 == GICC_PARKING_VERSION, "GICC layout");
static_assert (GICC_PARKING_VERSION + 4 == GICC_PERFORMANCE_GSIV, "GICC layout");
static_assert (GICC_PERFORMANCE_GSIV + 4 == GICC_PARKED_ADDRESS, "GICC layout");
static_assert (GICC_PARKED_ADDRESS + 8 == GICC_PHYSICAL_BASE, "GICC layout");
static_assert (GICC_PHYSICAL_BASE + 8 == GICC_GICV, "GICC layout");
static_assert (GICC_GICV + 8 == GICC_GICH, "GICC layout");
static_assert (GICC_GICH + 8 == GICC_VGIC_MAINTENANCE, "GICC layout");
static_assert (GICC_VGIC_MAINTENANCE + 4 == GICC_GICR_BASE, "GICC layout");
static_assert (GICC_GICR_BASE + 8 == GICC_MPIDR, "GICC layout");
static_assert (GICC_MPIDR + 8 == GICC_EFFICIENCY_CLASS, "GICC layout");
static_assert (GICC_EFFICIENCY_CLASS + 2 == GICC_SPE_OVERFLOW, "GICC layout");
static_assert (GICC_SPE_OVERFLOW + 2 == MADT_GICC_SIZE, "GICC layout");
static_assert (GICD_PHYSICAL_BASE + 8 + 4 + 4 == MADT_GICD_SIZE, "GICD layout");
static_assert (SRAT_GICC_OFFSET == 848, "SRAT layout");
static_assert (SRAT_TEMPLATE_SIZE == 3200, "SRAT layout");
static_assert (IORT_NODE_MAPPING_OFFSET + 4 == IORT_NODE_HEADER_SIZE, "IORT node header layout");
static_assert (IORT_SMMUV3_BASE + 8 + 4 + 4 + 8 + 4 + 4 * 4 == IORT_SMMUV3_PROXIMITY, "IORT SMMUv3 layout");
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
