// MADT: one GIC CPU interface per usable core (packed or round-robin labeling), the distributor
// base, one ITS per socket; every core's status word is marked and isolated cores are recorded.
#include <Library/DebugLib.h>
#include <Library/ZelCommonLib.h>

#include "AcpiLayout.h"
#include "SocAcpiFixup.h"

#define CORE_ENABLED_MARK  0x5C5C5C5CU
#define CORE_ISOLATED_MARK 0x5B5B5B5BU

// A GIC CPU interface entry: the CPU interface, virtual CPU interface and hypervisor control
// bases, the interrupts (PPIs) of the performance monitor, the virtual GIC maintenance and the
// statistical profiling buffer.
#define GICC_BASE                      0x9B000000ULL
#define GICV_BASE                      0x9B020000ULL
#define GICH_BASE                      0x9B010000ULL
#define GIC_PMU_INTERRUPT              23
#define GIC_VGIC_MAINTENANCE_INTERRUPT 25
#define GIC_SPE_OVERFLOW_INTERRUPT     21
// A core's redistributor: the die's redistributors start at this offset from the die base, one
// 256 KiB frame (RD_base and SGI_base) per core, four cores to a cluster.
#define GICR_DIE_OFFSET   0x2100000ULL
#define GICR_FRAME_SHIFT  18
#define CORES_PER_CLUSTER 4

VOID
InitMadtGiccEntry (IN OUT UINT8 *Table, IN UINTN EntryIndex, IN UINT32 Uid)
{
  EFI_ACPI_6_3_GIC_STRUCTURE *Gicc = (EFI_ACPI_6_3_GIC_STRUCTURE *)(Table + MADT_GICC_OFFSET) + EntryIndex;
  Gicc->Type = EFI_ACPI_6_3_GIC;
  Gicc->Length = sizeof (EFI_ACPI_6_3_GIC_STRUCTURE);
  Gicc->Reserved = 0;
  Gicc->CPUInterfaceNumber = Uid;
  Gicc->AcpiProcessorUid = Uid;
  Gicc->Flags = EFI_ACPI_6_3_GIC_ENABLED;
  Gicc->ParkingProtocolVersion = 0;
  Gicc->PerformanceInterruptGsiv = GIC_PMU_INTERRUPT;
  Gicc->ParkedAddress = 0;
  Gicc->PhysicalBaseAddress = GICC_BASE;
  Gicc->GICV = GICV_BASE;
  Gicc->GICH = GICH_BASE;
  Gicc->VGICMaintenanceInterrupt = GIC_VGIC_MAINTENANCE_INTERRUPT;
  Gicc->SpeOverflowInterrupt = GIC_SPE_OVERFLOW_INTERRUPT;
}

// One core in either labeling: a failed core is marked and recorded and consumes its UID only.
STATIC VOID
MadtAddCore (IN OUT UINT8 *Table,
             IN OUT UINTN *EntryCount,
             IN UINTN      Die,
             IN UINTN      Cluster,
             IN UINTN      Core,
             IN UINT32     Uid,
             IN BOOLEAN    RoundRobin)
{
  if (IsCoreFailed (Die, Cluster, Core)) {
    SetCoreStatusMark (Die, Cluster, Core, CORE_ISOLATED_MARK);
    if (!CpldIsCoreReduceMode ()) {
      RecordCoreIsolationInfo (Die, Uid);
    }
    if (RoundRobin) {
      DEBUG ((DEBUG_ERROR, "Karsel:%d Cluster:%d Core:%d is isolate!\n", (UINT32)Die, (UINT32)Cluster, (UINT32)Core));
    } else {
      DEBUG ((DEBUG_INFO, "Karsel[0x%x] index[0x%x] coreindex[0x%x] is failed \n", (UINT32)Die, (UINT32)Cluster,
              (UINT32)Core));
    }
    return;
  }
  if (*EntryCount >= MADT_GICC_ROOM) {
    return; // no room left in the template
  }
  SetCoreStatusMark (Die, Cluster, Core, CORE_ENABLED_MARK);
  InitMadtGiccEntry (Table, *EntryCount, Uid);
  EFI_ACPI_6_3_GIC_STRUCTURE *Gicc = (EFI_ACPI_6_3_GIC_STRUCTURE *)(Table + MADT_GICC_OFFSET) + *EntryCount;
  UINT64                      Mpidr = ((UINT64)Die << 19) | ((UINT64)Cluster << 16) | ((UINT64)Core << 8);
  UINT64 Redistributor = ((CORES_PER_CLUSTER * Cluster + Core) << GICR_FRAME_SHIFT) + GICR_DIE_OFFSET;
  Gicc->GICRBaseAddress = GetDieBaseAddress (Die) + Redistributor;
  Gicc->MPIDR = Mpidr & 0xFFFFFFFFULL;
  if (!RoundRobin) {
    DEBUG ((DEBUG_INFO, "mpidr = 0x%x \n", (UINT32)Mpidr));
  }
  (*EntryCount)++;
}

VOID
FillMadtGiccForDie (IN OUT UINT8 *Table, IN OUT UINTN *EntryCount, IN UINTN Die, IN OUT UINT32 *Uid)
{
  UINTN Cores = PlatformGetCoreCount ();
  DEBUG ((DEBUG_ERROR, "PlatformGetCoreCount:%d\n", (UINT32)Cores));
  for (UINTN Cluster = 0; Cluster < Cores / 8; Cluster++) {
    for (UINTN Core = 0; Core < 4; Core++) {
      DEBUG ((DEBUG_INFO, "Karsel %d cluster %d  core %d CoreCount = 0x%x ProcessorUid = 0x%x\n", (UINT32)Die,
              (UINT32)Cluster, (UINT32)Core, (UINT32)Cores, *Uid));
      MadtAddCore (Table, EntryCount, Die, Cluster, Core, *Uid, FALSE);
      (*Uid)++;
    }
  }
}

EFI_STATUS
UpdateMadt (IN OUT UINT8 *Table)
{
  EFI_ACPI_DESCRIPTION_HEADER *Header = (EFI_ACPI_DESCRIPTION_HEADER *)Table;
  UINT32                       Length = Header->Length;
  if (Length < MADT_TEMPLATE_SIZE) {
    return EFI_ABORTED; // not the template with room for the largest board
  }
  ReportCoreCountToCpld ();
  EFI_ACPI_6_3_GIC_DISTRIBUTOR_STRUCTURE *Gicd = (EFI_ACPI_6_3_GIC_DISTRIBUTOR_STRUCTURE *)(Table + MADT_GICD_OFFSET);
  Gicd->PhysicalBaseAddress = PlatformGetGicdBase ();
  UINT8  RoundRobin = GetNumWay ();
  UINTN  EntryCount = 0;
  UINT32 PackedUid = 0;
  for (UINTN Socket = 0; Socket < 2; Socket++) {
    if (!IsSocketPresent (Socket)) {
      continue;
    }
    UINTN DieA = 4 * Socket + 1;
    UINTN DieB = 4 * Socket + 3;
    if (RoundRobin == 0) {
      FillMadtGiccForDie (Table, &EntryCount, DieA, &PackedUid);
      FillMadtGiccForDie (Table, &EntryCount, DieB, &PackedUid);
      continue;
    }
    UINTN Cores = PlatformGetCoreCount ();
    DEBUG ((DEBUG_ERROR, "CorePerCluster = %d ClusterPerDie = %d CorePerDie = %d\n", (UINT32)Cores, (UINT32)(Cores / 8),
            (UINT32)(Cores / 2)));
    for (UINTN Cluster = 0; Cluster < Cores / 8; Cluster++) {
      for (UINTN Core = 0; Core < 4; Core++) {
        UINT32 Uid = (UINT32)(Socket * Cores + 4 * Cluster + Core);
        MadtAddCore (Table, &EntryCount, DieA, Cluster, Core, Uid, TRUE);
        MadtAddCore (Table, &EntryCount, DieB, Cluster, Core, (UINT32)(Uid + Cores / 2), TRUE);
      }
    }
  }
  SetCoreStatusMark (1, 0, 0, 0);

  if (EntryCount < MADT_GICC_ROOM) {
    UINTN      Gap = (MADT_GICC_ROOM - EntryCount) * MADT_GICC_SIZE;
    UINT8     *Destination = Table + MADT_GICC_OFFSET + EntryCount * MADT_GICC_SIZE;
    EFI_STATUS Status = MemMoveS (Destination, Length - (MADT_GICC_OFFSET + EntryCount * MADT_GICC_SIZE),
                                  Table + MADT_GICD_OFFSET, Length - MADT_GICD_OFFSET);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "%a(%d):Warnning, MemMoveS() Failed, Status = %r!\n", "UpdateMadtInfo", (UINT32)__LINE__,
              Status));
    } else {
      Length -= (UINT32)Gap;
    }
  }
  UINTN Its = 1;
  if (IsTwoSocketChipType ()) {
    Its = GetItsSocketCount ();
    DEBUG ((DEBUG_ERROR, "UpdateMadt_ITS -> Socket = (0x%lx)\n", (UINT64)Its));
  }
  Length = Length - MADT_ITS_ROOM * MADT_ITS_SIZE + (UINT32)(MADT_ITS_SIZE * Its);
  Header->Length = Length;
  return EFI_SUCCESS;
}
