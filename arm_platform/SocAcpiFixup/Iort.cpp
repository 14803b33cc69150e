// IORT: the variant whose ITS groups and SMMU nodes fit the board is kept; SMMU proximity and
// root-complex ID mappings are adjusted. Nodes are walked by count and only while they lie
// inside the table's Length.
#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
#include <Library/ZelCommonLib.h>

#include <IndustryStandard/IoRemappingTable.h>

#include "SocAcpiFixup.h"

// Checks whether an IORT variant fits the board and patches it in place. UpdateIort first counts
// ITS groups and rejects a mismatch before any edit; UpdateIortTable then compares the presence of
// SMMU nodes with the effective setting and applies the edits. Each pass is a visitor run by
// IortForEachNode, which takes its nodes from the bounds-checking IortNode. EFI_ABORTED means that
// the variant doesn't match.
#define SYSCTRL_ID_MAPPING_SWITCH 0x700A0F81684ULL
#define ID_MAPPING_SWITCH_ON      0x5A5A5A5AU

typedef struct {
  UINT32 InputBase;
  UINT32 NumIds;
  UINT32 OutputBase;
} IORT_ID_ROW;

// Paired by index with mNewIdRows, so both tables need the same length and order. For example, the
// range at 0xBB00 moves to 0xDB00 with its 0x100 count unchanged.
STATIC CONST IORT_ID_ROW mOldIdRows[] = {
  { 0x8000, 0x2000, 0x8000 }, { 0xBB00, 0x100, 0xBB00 }, { 0xBA00, 0x100, 0xBA00 },
  { 0xB800, 0x200, 0xB800 },  { 0xBC00, 0x200, 0xBC00 }, { 0xB400, 0x300, 0xB400 },
};
STATIC CONST IORT_ID_ROW mNewIdRows[] = {
  { 0x8000, 0x4000, 0x8000 }, { 0xDB00, 0x100, 0xDB00 }, { 0xDA00, 0x100, 0xDA00 },
  { 0xD800, 0x200, 0xD800 },  { 0xDC00, 0x200, 0xDC00 }, { 0xD400, 0x300, 0xD400 },
};
// RewriteIdMappings copies a whole row over the start of a mapping; this guarantees that the copy
// ends right before OutputReference, which keeps its value.
static_assert (sizeof (IORT_ID_ROW) == OFFSET_OF (EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE, OutputReference),
               "ID mapping row layout");

// The next node inside Length, or NULL when the walk must stop.
STATIC EFI_ACPI_6_0_IO_REMAPPING_NODE *
IortNode (IN UINT8 *Table, IN UINT32 Length, IN UINT32 Offset)
{
  // Offset > Length is tested before the subtraction, since the unsigned difference would
  // otherwise wrap to a huge value and pass.
  if (Offset < sizeof (EFI_ACPI_DESCRIPTION_HEADER) || Offset > Length
      || Length - Offset < sizeof (EFI_ACPI_6_0_IO_REMAPPING_NODE)) {
    return NULL;
  }
  EFI_ACPI_6_0_IO_REMAPPING_NODE *Node = (EFI_ACPI_6_0_IO_REMAPPING_NODE *)(Table + Offset);
  // The lower bound also rejects a zero Length, which would leave the walk standing on the same
  // node.
  if (Node->Length < sizeof (EFI_ACPI_6_0_IO_REMAPPING_NODE) || Node->Length > Length - Offset) {
    return NULL;
  }
  return Node;
}

// Calls Visit for each node that lies inside the table.
typedef VOID (*IORT_NODE_VISITOR) (IN EFI_ACPI_6_0_IO_REMAPPING_NODE *Node, IN OUT VOID *Context);

STATIC VOID
IortForEachNode (IN UINT8 *Table, IN IORT_NODE_VISITOR Visit, IN OUT VOID *Context)
{
  EFI_ACPI_6_0_IO_REMAPPING_TABLE *Iort = (EFI_ACPI_6_0_IO_REMAPPING_TABLE *)Table;
  UINT32                           Length = Iort->Header.Length;
  // NumNodes and NodeOffset may be read only if the table reaches past them.
  if (Length < OFFSET_OF (EFI_ACPI_6_0_IO_REMAPPING_TABLE, NodeOffset) + sizeof (Iort->NodeOffset)) {
    return;
  }
  UINT32 Count = Iort->NumNodes;
  UINT32 Offset = Iort->NodeOffset;
  for (UINT32 i = 0; i < Count; i++) {
    EFI_ACPI_6_0_IO_REMAPPING_NODE *Node = IortNode (Table, Length, Offset);
    // One bad node ends the walk, as the next offset depends on its Length; edits made to earlier
    // nodes stay.
    if (Node == NULL) {
      return;
    }
    Visit (Node, Context);
    // Length is read again after the visit, so a visitor must not change it. IortNode has checked
    // that the sum stays within the table.
    Offset += Node->Length;
  }
}

typedef struct {
  UINTN   ItsGroups;
  BOOLEAN HasSmmu;
} IORT_SUMMARY;

// Adds to the summary without resetting it, so callers start from { 0, FALSE }.
STATIC VOID
SummariseNode (IN EFI_ACPI_6_0_IO_REMAPPING_NODE *Node, IN OUT VOID *Context)
{
  IORT_SUMMARY *Summary = (IORT_SUMMARY *)Context;
  if (Node->Type == EFI_ACPI_IORT_TYPE_ITS_GROUP) {
    Summary->ItsGroups++;
  } else if (Node->Type == EFI_ACPI_IORT_TYPE_SMMUv1v2 || Node->Type == EFI_ACPI_IORT_TYPE_SMMUv3) {
    Summary->HasSmmu = TRUE;
  }
}

STATIC VOID
HalveSmmuProximity (IN EFI_ACPI_6_0_IO_REMAPPING_NODE *Node, IN OUT VOID *Context)
{
  (VOID) Context;
  EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE *Smmu = (EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE *)Node;
  // The length test skips SMMUv3 nodes that are too short to contain ProximityDomain.
  if (Node->Type != EFI_ACPI_IORT_TYPE_SMMUv3
      || Node->Length
           < OFFSET_OF (EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, ProximityDomain) + sizeof (Smmu->ProximityDomain)) {
    return;
  }
  UINT32 Old = Smmu->ProximityDomain;
  // Neighbouring domains merge in pairs: 0 and 1 become 0, 2 and 3 become 1. A second pass would
  // halve them again.
  Smmu->ProximityDomain = Old / 2;
  DEBUG ((DEBUG_ERROR, "Smmu Base=%lx pxm %x->%x\n", Smmu->Base, Old, Old / 2));
}

STATIC VOID
RewriteIdMappings (IN EFI_ACPI_6_0_IO_REMAPPING_NODE *Node, IN OUT VOID *Context)
{
  (VOID) Context;
  if (Node->Type != EFI_ACPI_IORT_TYPE_ROOT_COMPLEX && Node->Type != EFI_ACPI_IORT_TYPE_SMMUv3) {
    return;
  }
  for (UINT32 i = 0; i < Node->NumIdMappings; i++) {
    // Computed in 64 bits so that a large IdReference or index can't wrap around and pass the
    // range check.
    UINT64 Offset = (UINT64)Node->IdReference + (UINT64)i * sizeof (EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE);
    if (Offset < sizeof (EFI_ACPI_6_0_IO_REMAPPING_NODE)
        || Offset + sizeof (EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE) > Node->Length) {
      return; // the remaining mappings would lie outside the node
    }
    EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE *Mapping = (EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE *)((UINT8 *)Node + Offset);
    for (UINTN Row = 0; Row < ARRAY_SIZE (mOldIdRows); Row++) {
      // Base, count and output must all match; a mapping that differs in one of them is left as it
      // is.
      if (Mapping->InputBase != mOldIdRows[Row].InputBase || Mapping->NumIds != mOldIdRows[Row].NumIds
          || Mapping->OutputBase != mOldIdRows[Row].OutputBase) {
        continue;
      }
      EFI_STATUS Status = MemCpyS (Mapping, sizeof (IORT_ID_ROW), &mNewIdRows[Row], sizeof (IORT_ID_ROW));
      if (EFI_ERROR (Status)) {
        DEBUG ((DEBUG_ERROR, "Copy IdMapping Status %r\n", Status));
      }
      break;
    }
  }
}

EFI_STATUS
UpdateIortTable (IN OUT UINT8 *Table)
{
  UINT8      Config[OEM_CONFIG_SIZE];
  UINT8      SmmuEnable;
  EFI_STATUS Status = ReadOemConfig (Config);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Get OemConfig variable (%r).\n", Status));
    // With the variable unreadable, the SMMU counts as enabled.
    SmmuEnable = 1;
  } else {
    SmmuEnable = Config[OEM_CONFIG_ENABLE_SMMU];
  }
  DEBUG ((DEBUG_ERROR, "%d: Configuration.EnableSmmu = %x\n", (UINT32)__LINE__, SmmuEnable));
  // The workaround overrides the setup choice unless bypassed. The bypass setting is consulted
  // only when the PCD is set.
  if (PcdGetBool (PcdSmmuWorkaround) && !GetSmmuWorkaroundBypass ()) {
    DEBUG ((DEBUG_ERROR, "Smmu workaround set Disable SMMU\n"));
    SmmuEnable = 0;
  }
  IORT_SUMMARY Summary = { 0, FALSE };
  IortForEachNode (Table, SummariseNode, &Summary);
  EFI_STATUS Result = EFI_SUCCESS;
  // Node presence and setting must agree: a variant with SMMU nodes is refused when the setting is
  // 0, one without them when it is nonzero.
  if ((Summary.HasSmmu && SmmuEnable == 0) || (!Summary.HasSmmu && SmmuEnable != 0)) {
    Result = EFI_ABORTED;
  }
  DEBUG ((DEBUG_ERROR, "SmmuEnable=%x, return %r for Iort table.\n", SmmuEnable, Result));
  if (SmmuEnable != 0 && Summary.HasSmmu && IsSocketNumaMode ()) {
    IortForEachNode (Table, HalveSmmuProximity, NULL);
  }
  // This pass doesn't depend on Result, so a refused variant may have been edited too.
  if (MmioRead32 (SYSCTRL_ID_MAPPING_SWITCH) == ID_MAPPING_SWITCH_ON) {
    IortForEachNode (Table, RewriteIdMappings, NULL);
  }
  return Result;
}

EFI_STATUS
UpdateIort (IN OUT UINT8 *Table)
{
  IORT_SUMMARY Summary = { 0, FALSE };
  IortForEachNode (Table, SummariseNode, &Summary);
  // Chip types other than the two-socket ones need exactly one ITS group.
  UINTN Expected = 1;
  if (IsTwoSocketChipType ()) {
    Expected = GetItsSocketCount ();
    DEBUG ((DEBUG_ERROR, "its count = 0x%x\n", (UINT32)Summary.ItsGroups));
  }
  if (Summary.ItsGroups != Expected) {
    return EFI_ABORTED;
  }
  return UpdateIortTable (Table);
}
