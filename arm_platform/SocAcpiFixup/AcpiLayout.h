// Offsets of the ACPI structures SocAcpiFixup patches, and little-endian access to table bytes.
// The templates carry room for the largest board; the driver compacts what it does not use.
#ifndef SOC_ACPI_FIXUP_ACPI_LAYOUT_H
#define SOC_ACPI_FIXUP_ACPI_LAYOUT_H

#include <Uefi.h>

#include <IndustryStandard/Acpi.h>
#include <IndustryStandard/IoRemappingTable.h>

// Common header.
#define ACPI_HEADER_SIZE         sizeof (EFI_ACPI_DESCRIPTION_HEADER)
#define ACPI_LENGTH_OFFSET       OFFSET_OF (EFI_ACPI_DESCRIPTION_HEADER, Length)
#define ACPI_CHECKSUM_OFFSET     OFFSET_OF (EFI_ACPI_DESCRIPTION_HEADER, Checksum)
#define ACPI_OEM_REVISION_OFFSET OFFSET_OF (EFI_ACPI_DESCRIPTION_HEADER, OemRevision)

// MADT: GICC structures after the header (room for 128), then the GICD, then 4 GIC ITS structures.
#define MADT_GICC_OFFSET   sizeof (EFI_ACPI_6_3_MULTIPLE_APIC_DESCRIPTION_TABLE_HEADER)
#define MADT_GICC_SIZE     sizeof (EFI_ACPI_6_3_GIC_STRUCTURE)
#define MADT_GICC_ROOM     128
#define MADT_GICD_SIZE     sizeof (EFI_ACPI_6_3_GIC_DISTRIBUTOR_STRUCTURE)
#define MADT_ITS_SIZE      sizeof (EFI_ACPI_6_3_GIC_ITS_STRUCTURE)
#define MADT_ITS_ROOM      4
#define MADT_GICD_OFFSET   (MADT_GICC_OFFSET + MADT_GICC_ROOM * MADT_GICC_SIZE)
#define MADT_TEMPLATE_SIZE (MADT_GICD_OFFSET + MADT_GICD_SIZE + MADT_ITS_ROOM * MADT_ITS_SIZE)

// GICC fields.
#define GICC_TYPE                 OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, Type)
#define GICC_LENGTH               OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, Length)
#define GICC_RESERVED             OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, Reserved)
#define GICC_CPU_INTERFACE_NUMBER OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, CPUInterfaceNumber)
#define GICC_UID                  OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, AcpiProcessorUid)
#define GICC_FLAGS                OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, Flags)
#define GICC_PARKING_VERSION      OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, ParkingProtocolVersion)
#define GICC_PERFORMANCE_GSIV     OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, PerformanceInterruptGsiv)
#define GICC_PARKED_ADDRESS       OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, ParkedAddress)
#define GICC_PHYSICAL_BASE        OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, PhysicalBaseAddress)
#define GICC_GICV                 OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, GICV)
#define GICC_GICH                 OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, GICH)
#define GICC_VGIC_MAINTENANCE     OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, VGICMaintenanceInterrupt)
#define GICC_GICR_BASE            OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, GICRBaseAddress)
#define GICC_MPIDR                OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, MPIDR)
#define GICC_EFFICIENCY_CLASS     OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, ProcessorPowerEfficiencyClass)
#define GICC_SPE_OVERFLOW         OFFSET_OF (EFI_ACPI_6_3_GIC_STRUCTURE, SpeOverflowInterrupt)
// GICD field.
#define GICD_PHYSICAL_BASE OFFSET_OF (EFI_ACPI_6_3_GIC_DISTRIBUTOR_STRUCTURE, PhysicalBaseAddress)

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
#define IORT_NODE_COUNT_OFFSET   OFFSET_OF (EFI_ACPI_6_0_IO_REMAPPING_TABLE, NumNodes)
#define IORT_NODE_ARRAY_OFFSET   OFFSET_OF (EFI_ACPI_6_0_IO_REMAPPING_TABLE, NodeOffset)
#define IORT_NODE_HEADER_SIZE    sizeof (EFI_ACPI_6_0_IO_REMAPPING_NODE)
#define IORT_NODE_TYPE           OFFSET_OF (EFI_ACPI_6_0_IO_REMAPPING_NODE, Type)
#define IORT_NODE_LENGTH         OFFSET_OF (EFI_ACPI_6_0_IO_REMAPPING_NODE, Length)
#define IORT_NODE_MAPPING_COUNT  OFFSET_OF (EFI_ACPI_6_0_IO_REMAPPING_NODE, NumIdMappings)
#define IORT_NODE_MAPPING_OFFSET OFFSET_OF (EFI_ACPI_6_0_IO_REMAPPING_NODE, IdReference)
#define IORT_ID_MAPPING_SIZE     sizeof (EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE)
#define IORT_ID_MAPPING_MATCH \
  OFFSET_OF (EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE, OutputReference) // input base, ID count, output base
#define IORT_SMMUV3_BASE       OFFSET_OF (EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, Base)
#define IORT_SMMUV3_PROXIMITY  OFFSET_OF (EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, ProximityDomain)
#define IORT_NODE_ITS_GROUP    EFI_ACPI_IORT_TYPE_ITS_GROUP
#define IORT_NODE_ROOT_COMPLEX EFI_ACPI_IORT_TYPE_ROOT_COMPLEX
#define IORT_NODE_SMMUV1V2     EFI_ACPI_IORT_TYPE_SMMUv1v2
#define IORT_NODE_SMMUV3       EFI_ACPI_IORT_TYPE_SMMUv3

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
