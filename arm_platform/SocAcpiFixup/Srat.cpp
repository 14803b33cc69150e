// SRAT: memory affinity from the memory-map HOB, GICC affinity for the usable cores, one ITS
// affinity per socket; unused room is compacted away.
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/ZelCommonLib.h>

#include "AcpiLayout.h"
#include "SocAcpiFixup.h"

// Moves everything from Used + Room to the end of the table down to Used; Length shrinks only
// when the move succeeded.
STATIC VOID
SratCompact (IN OUT UINT8 *Table, IN OUT UINT32 *Length, IN UINTN Used, IN UINTN Room, IN CONST CHAR8 *Name)
{
  if (Room == 0) {
    return;
  }
  // The destination bound is the room from Used to the old end of the table, which is Room bytes
  // more than the count being moved. The two ranges overlap whenever the tail is longer than Room.
  EFI_STATUS Status = MemMoveS (Table + Used, *Length - Used, Table + Used + Room, *Length - Used - Room);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "%a(%d):Warnning, MemMoveS() Failed, Status = %r!\n", Name, (UINT32)__LINE__, Status));
    return;
  }
  *Length -= (UINT32)Room;
}

// Appends one GICC entry for each usable core of a die. EntryCount and Uid belong to the caller
// and run on from die to die, so the dies have to be visited in ascending order for the UIDs to
// match the proximity formula.
VOID
FillSratGiccAffinity (IN OUT UINT8  *Area,
                      IN UINTN       Die,
                      IN OUT UINTN  *EntryCount,
                      IN OUT UINT32 *Uid,
                      IN UINT32      Interleave,
                      IN UINTN       Socket)
{
  (VOID) Socket;
  UINTN Cores = PlatformGetCoreCount ();
  for (UINTN Cluster = 0; Cluster < Cores / 8; Cluster++) {
    // The UID advances in the loop header, so a skipped core still uses up its number and later
    // cores keep theirs. With 64 cores this gives 8 clusters of 4, that is 32 UIDs per die.
    for (UINTN Core = 0; Core < 4; Core++, (*Uid)++) {
      DEBUG ((DEBUG_INFO, "DieID = %d cluster %d  CoreID %d CoreCount = 0x%x ProcessorUid = 0x%x\n", (UINT32)Die,
              (UINT32)Cluster, (UINT32)Core, (UINT32)Cores, *Uid));
      // The room check stops entries from running over the ITS structures that follow the GICC
      // area.
      if (IsCoreFailed (Die, Cluster, Core) || *EntryCount >= SRAT_GICC_ROOM) {
        continue;
      }
      UINT32 Proximity;
      if (Interleave != 0) {
        // Both dies of an interleaved socket share one domain: dies 1 and 3 give 0, dies 5 and 7
        // give 2.
        Proximity = (UINT32)((Die / 4) * 2);
      } else {
        // Without interleaving each die is its own domain. With 64 cores, UIDs 0-31 give 0, 32-63
        // give 1 and 64-95 give 2.
        Proximity = (UINT32)(*Uid / (Cores / 2));
      }
      if (IsSocketNumaMode ()) {
        // Halving turns the per-die number into the socket number: 0 and 1 become 0, 2 and 3
        // become 1.
        Proximity /= 2;
      }
      EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE *Gicc = (EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE *)Area + *EntryCount;
      Gicc->Type = EFI_ACPI_6_3_GICC_AFFINITY;
      Gicc->Length = sizeof (EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE);
      Gicc->ProximityDomain = Proximity;
      Gicc->AcpiProcessorUid = *Uid;
      Gicc->Flags = EFI_ACPI_6_3_GICC_ENABLED;
      Gicc->ClockDomain = 0;
      (*EntryCount)++;
    }
  }
}

// Shrinks the template in place, front to back: memory entries, then GICC entries, then ITS
// entries. Each step works from the Length the previous one left, so the order matters.
EFI_STATUS
UpdateSrat (IN OUT UINT8 *Table)
{
  EFI_ACPI_DESCRIPTION_HEADER *Header = (EFI_ACPI_DESCRIPTION_HEADER *)Table;
  UINT32                       Length = Header->Length;
  if (Length < SRAT_TEMPLATE_SIZE) {
    return EFI_ABORTED; // not the template with room for the largest board
  }
  // Comes before the NUMA checks, so the core count is reported even when the table is then left
  // out.
  ReportCoreCountToCpld ();
  DEBUG ((DEBUG_ERROR, "SRAT: Updating SRAT memory information.\n"));
  UINT8     *Hob = NULL;
  EFI_STATUS Status = GetNumaMemoryMapHob ("gZorvEfiMemoryMapGuid", &Hob);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  if (!IsTwoSocketChipType () && GetScclInterleaveEn (Hob, 0) == 1) {
    return EFI_ABORTED;
  }

  EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE *MemoryArea =
    (EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE *)(Table + sizeof (EFI_ACPI_6_3_SYSTEM_RESOURCE_AFFINITY_TABLE_HEADER));
  // Counts the entries written, not the HOB entries looked at, so the filled structures end up
  // next to each other at the front.
  UINTN Memory = 0;
  for (UINTN Socket = 0; Socket < GetSocketCount (); Socket++) {
    for (UINTN Index = 0; Index < MEMORY_MAP_ENTRIES; Index++) {
      // For socket 1, index 2 the entry lies at 0xD30 + 0x100 + 0x40 = 0xE70 from the start of the
      // HOB.
      CONST UINT8 *Entry =
        Hob + MEMORY_MAP_SOCKET_BLOCK + MEMORY_MAP_SOCKET_STRIDE * Socket + MEMORY_MAP_ENTRY_SIZE * Index;
      UINT8  NodeId = Entry[MEMORY_MAP_ENTRY_NODE];
      UINT64 Base = AcpiRead64 (Entry + MEMORY_MAP_ENTRY_BASE);
      UINT64 Size = AcpiRead64 (Entry + MEMORY_MAP_ENTRY_SIZE_FIELD);
      DEBUG ((DEBUG_INFO, "Skt %d Index %d: NodeId = %d, Base = 0x%lx, Size = 0x%lx\n", (UINT32)Socket, (UINT32)Index,
              NodeId, Base, Size));
      // Size 0 marks an entry with no memory behind it.
      if (Size == 0 || Memory >= SRAT_MEMORY_ROOM) {
        continue;
      }
      EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE *Affinity = MemoryArea + Memory;
      // Just the domain, base and length are set here; the other fields keep what the template
      // holds.
      Affinity->ProximityDomain = IsSocketNumaMode () ? (UINT32)Socket : NodeId;
      Affinity->AddressBaseLow = (UINT32)Base;
      Affinity->AddressBaseHigh = (UINT32)(Base >> 32);
      Affinity->LengthLow = (UINT32)Size;
      Affinity->LengthHigh = (UINT32)(Size >> 32);
      Memory++;
    }
  }
  UINTN  GiccArea = SRAT_MEMORY_OFFSET + Memory * SRAT_MEMORY_SIZE;
  UINT32 Before = Length;
  SratCompact (Table, &Length, GiccArea, (SRAT_MEMORY_ROOM - Memory) * SRAT_MEMORY_SIZE, "RemoveUnusedMemoryNode");
  // Length also stays the same when all memory slots are in use, and then both offsets agree.
  if (Length == Before) {
    GiccArea = SRAT_GICC_OFFSET; // nothing moved: the GICC room is where the template has it
  }

  DEBUG ((DEBUG_ERROR, "UpdateSratGiccInfo.\n"));
  UINTN  Entries = 0;
  UINT32 Uid = 0;
  for (UINTN Socket = 0; Socket < 2; Socket++) {
    if (!IsSocketPresent (Socket)) {
      continue;
    }
    UINT32 Interleave = GetScclInterleaveEn (Hob, Socket);
    DEBUG ((DEBUG_ERROR, "ScclInterleaveEn = 0x%x Socket = 0x%x.\n", Interleave, (UINT32)Socket));
    // Socket 0 has dies 1 and 3, socket 1 has dies 5 and 7.
    FillSratGiccAffinity (Table + GiccArea, 4 * Socket + 1, &Entries, &Uid, Interleave, Socket);
    FillSratGiccAffinity (Table + GiccArea, 4 * Socket + 3, &Entries, &Uid, Interleave, Socket);
  }
  SratCompact (Table, &Length, GiccArea + Entries * SRAT_GICC_SIZE, (SRAT_GICC_ROOM - Entries) * SRAT_GICC_SIZE,
               "UpdateSratGiccInfo");

  UINTN Its = 1;
  if (IsTwoSocketChipType ()) {
    Its = GetItsSocketCount ();
    DEBUG ((DEBUG_ERROR, "UpdateSRAT_ITS -> Socket = (0x%lx)\n", (UINT64)Its));
  }
  // The ITS slots are the last thing in the table, so counting back from the current end finds
  // them whether or not the two moves above took place.
  UINT32                                   ItsArea = (UINT32)(Length - SRAT_ITS_ROOM * SRAT_ITS_SIZE);
  EFI_ACPI_6_3_GIC_ITS_AFFINITY_STRUCTURE *ItsAffinity = (EFI_ACPI_6_3_GIC_ITS_AFFINITY_STRUCTURE *)(Table + ItsArea);
  // Nothing follows the ITS slots, so the unused ones are dropped by shortening Length alone.
  Length = ItsArea + (UINT32)(SRAT_ITS_SIZE * Its);
  for (UINTN i = 0; i < Its; i++) {
    UINT32 Old = ItsAffinity[i].ProximityDomain;
    if (IsSocketNumaMode ()) {
      UINT32 New = IsSocketPresent (i) ? Old / 2 : 0;
      ItsAffinity[i].ProximityDomain = New;
      DEBUG ((DEBUG_ERROR, "Its[%d] pxm %d->%d\n", (UINT32)i, Old, New));
    } else if (!IsSocketPresent (i)) {
      ItsAffinity[i].ProximityDomain = 0;
      DEBUG ((DEBUG_ERROR, "Its[%d].ProximityDomain = 0x%x\n", (UINT32)i, 0));
    }
  }
  // Written last, so an early error return leaves the header's Length as it was. The checksum is
  // not touched here and has to be set after this.
  Header->Length = Length;
  return EFI_SUCCESS;
}
