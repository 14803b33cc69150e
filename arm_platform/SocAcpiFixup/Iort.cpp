// IORT: the variant whose ITS groups and SMMU nodes fit the board is kept; SMMU proximity and
// root-complex ID mappings are adjusted. Nodes are walked by count and only while they lie
// inside the table's Length.
#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
#include <Library/ZelCommonLib.h>

#include "AcpiLayout.h"
#include "SocAcpiFixup.h"

#define SYSCTRL_ID_MAPPING_SWITCH 0x700A0F81684ULL
#define ID_MAPPING_SWITCH_ON      0x5A5A5A5AU

typedef struct {
  UINT32 InputBase;
  UINT32 IdCount;
  UINT32 OutputBase;
} IORT_ID_ROW;

STATIC CONST IORT_ID_ROW mOldIdRows[] = {
  { 0x8000, 0x2000, 0x8000 }, { 0xBB00, 0x100, 0xBB00 }, { 0xBA00, 0x100, 0xBA00 },
  { 0xB800, 0x200, 0xB800 },  { 0xBC00, 0x200, 0xBC00 }, { 0xB400, 0x300, 0xB400 },
};
STATIC CONST IORT_ID_ROW mNewIdRows[] = {
  { 0x8000, 0x4000, 0x8000 }, { 0xDB00, 0x100, 0xDB00 }, { 0xDA00, 0x100, 0xDA00 },
  { 0xD800, 0x200, 0xD800 },  { 0xDC00, 0x200, 0xDC00 }, { 0xD400, 0x300, 0xD400 },
};
static_assert (sizeof (IORT_ID_ROW) == IORT_ID_MAPPING_MATCH, "ID mapping row layout");

// The next node inside Length, or NULL when the walk must stop.
STATIC UINT8 *
IortNode (IN UINT8 *Table, IN UINT32 Length, IN UINT32 Offset)
{
  if (Offset < ACPI_HEADER_SIZE || Offset > Length || Length - Offset < IORT_NODE_HEADER_SIZE) {
    return NULL;
  }
  UINT16 NodeLength = AcpiRead16 (Table + Offset + IORT_NODE_LENGTH);
  if (NodeLength < IORT_NODE_HEADER_SIZE || NodeLength > Length - Offset) {
    return NULL;
  }
  return Table + Offset;
}

// Calls Visit for each node that lies inside the table.
typedef VOID (*IORT_NODE_VISITOR) (IN UINT8 *Node, IN OUT VOID *Context);

STATIC VOID
IortForEachNode (IN UINT8 *Table, IN IORT_NODE_VISITOR Visit, IN OUT VOID *Context)
{
  UINT32 Length = AcpiRead32 (Table + ACPI_LENGTH_OFFSET);
  if (Length < IORT_NODE_ARRAY_OFFSET + 4) {
    return;
  }
  UINT32 Count = AcpiRead32 (Table + IORT_NODE_COUNT_OFFSET);
  UINT32 Offset = AcpiRead32 (Table + IORT_NODE_ARRAY_OFFSET);
  for (UINT32 i = 0; i < Count; i++) {
    UINT8 *Node = IortNode (Table, Length, Offset);
    if (Node == NULL) {
      return;
    }
    Visit (Node, Context);
    Offset += AcpiRead16 (Node + IORT_NODE_LENGTH);
  }
}

typedef struct {
  UINTN   ItsGroups;
  BOOLEAN HasSmmu;
} IORT_SUMMARY;

STATIC VOID
SummariseNode (IN UINT8 *Node, IN OUT VOID *Context)
{
  IORT_SUMMARY *Summary = (IORT_SUMMARY *)Context;
  if (Node[IORT_NODE_TYPE] == IORT_NODE_ITS_GROUP) {
    Summary->ItsGroups++;
  } else if (Node[IORT_NODE_TYPE] == IORT_NODE_SMMUV1V2 || Node[IORT_NODE_TYPE] == IORT_NODE_SMMUV3) {
    Summary->HasSmmu = TRUE;
  }
}

STATIC VOID
HalveSmmuProximity (IN UINT8 *Node, IN OUT VOID *Context)
{
  (VOID) Context;
  UINT16 NodeLength = AcpiRead16 (Node + IORT_NODE_LENGTH);
  if (Node[IORT_NODE_TYPE] != IORT_NODE_SMMUV3 || NodeLength < IORT_SMMUV3_PROXIMITY + 4) {
    return;
  }
  UINT32 Old = AcpiRead32 (Node + IORT_SMMUV3_PROXIMITY);
  AcpiWrite32 (Node + IORT_SMMUV3_PROXIMITY, Old / 2);
  DEBUG ((DEBUG_ERROR, "Smmu Base=%lx pxm %x->%x\n", AcpiRead64 (Node + IORT_SMMUV3_BASE), Old, Old / 2));
}

STATIC VOID
RewriteIdMappings (IN UINT8 *Node, IN OUT VOID *Context)
{
  (VOID) Context;
  if (Node[IORT_NODE_TYPE] != IORT_NODE_ROOT_COMPLEX && Node[IORT_NODE_TYPE] != IORT_NODE_SMMUV3) {
    return;
  }
  UINT16 NodeLength = AcpiRead16 (Node + IORT_NODE_LENGTH);
  UINT32 Count = AcpiRead32 (Node + IORT_NODE_MAPPING_COUNT);
  UINT32 First = AcpiRead32 (Node + IORT_NODE_MAPPING_OFFSET);
  for (UINT32 i = 0; i < Count; i++) {
    UINT64 Offset = (UINT64)First + (UINT64)i * IORT_ID_MAPPING_SIZE;
    if (Offset < IORT_NODE_HEADER_SIZE || Offset + IORT_ID_MAPPING_SIZE > NodeLength) {
      return; // the remaining mappings would lie outside the node
    }
    UINT8 *Mapping = Node + Offset;
    for (UINTN Row = 0; Row < ARRAY_SIZE (mOldIdRows); Row++) {
      if (AcpiRead32 (Mapping) != mOldIdRows[Row].InputBase || AcpiRead32 (Mapping + 4) != mOldIdRows[Row].IdCount
          || AcpiRead32 (Mapping + 8) != mOldIdRows[Row].OutputBase) {
        continue;
      }
      UINT8 New[IORT_ID_MAPPING_MATCH];
      AcpiWrite32 (New, mNewIdRows[Row].InputBase);
      AcpiWrite32 (New + 4, mNewIdRows[Row].IdCount);
      AcpiWrite32 (New + 8, mNewIdRows[Row].OutputBase);
      EFI_STATUS Status = MemCpyS (Mapping, IORT_ID_MAPPING_MATCH, New, IORT_ID_MAPPING_MATCH);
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
    SmmuEnable = 1;
  } else {
    SmmuEnable = Config[OEM_CONFIG_ENABLE_SMMU];
  }
  DEBUG ((DEBUG_ERROR, "%d: Configuration.EnableSmmu = %x\n", (UINT32)__LINE__, SmmuEnable));
  if (LibPcdGetBool (PCD_TOKEN_SMMU_WORKAROUND) && !GetSmmuWorkaroundBypass ()) {
    DEBUG ((DEBUG_ERROR, "Smmu workaround set Disable SMMU\n"));
    SmmuEnable = 0;
  }
  IORT_SUMMARY Summary = { 0, FALSE };
  IortForEachNode (Table, SummariseNode, &Summary);
  EFI_STATUS Result = EFI_SUCCESS;
  if ((Summary.HasSmmu && SmmuEnable == 0) || (!Summary.HasSmmu && SmmuEnable != 0)) {
    Result = EFI_ABORTED;
  }
  DEBUG ((DEBUG_ERROR, "SmmuEnable=%x, return %r for Iort table.\n", SmmuEnable, Result));
  if (SmmuEnable != 0 && Summary.HasSmmu && IsSocketNumaMode ()) {
    IortForEachNode (Table, HalveSmmuProximity, NULL);
  }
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
