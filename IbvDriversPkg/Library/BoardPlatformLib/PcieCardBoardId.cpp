// PCIe card board ids: the PEI HOB first, then the extended-CMOS cache, then the BMC.
#include <Library/BaseMemoryLib.h>
#include <Library/BoardPlatformLib.h>
#include <Library/HobLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/ZelCommonLib.h>

#define CARD_QUERY_REQUEST_SIZE 21
#define CARD_QUERY_TRIES        3
#define CARD_QUERY_ID_BYTE      4

EFI_STATUS EFIAPI
GetPcieCardBoardIdFromHob (IN CONST PCIE_CARD_DESCRIPTOR *Descriptor, OUT UINT8 *Id)
{
  if (Descriptor == NULL || Id == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_PEI_HOB_POINTERS Hob;
  Hob.Raw = (UINT8 *)GetFirstGuidHob (&gPcieCardBoardIdHobGuid);
  while (Hob.Raw != NULL) {
    CONST PCIE_CARD_BOARD_ID_HOB_DATA *Data = (CONST PCIE_CARD_BOARD_ID_HOB_DATA *)GET_GUID_HOB_DATA (Hob);
    if (GET_GUID_HOB_DATA_SIZE (Hob) >= sizeof (PCIE_CARD_BOARD_ID_HOB_DATA)
        && CompareMem (&Data->Descriptor, Descriptor, sizeof (PCIE_CARD_DESCRIPTOR)) == 0) {
      *Id = Data->BoardId;
      return EFI_SUCCESS;
    }
    Hob.Raw = (UINT8 *)GetNextGuidHob (&gPcieCardBoardIdHobGuid, GET_NEXT_HOB (Hob));
  }
  return EFI_NOT_FOUND;
}

// Asks the BMC; PCIE_CARD_BOARD_ID_UNKNOWN when every try failed.
STATIC UINT8
QueryBmcForCardId (IN CONST PCIE_CARD_DESCRIPTOR *Descriptor)
{
  UINT8 Request[CARD_QUERY_REQUEST_SIZE];
  MemSetS (Request, sizeof (Request), 0, sizeof (Request));
  IpmiLibSetOemHeader (Request, OEM_SUBCMD_CARD_BOARD_ID);
  UINTN DataBytes = 0;
  if (Descriptor->Type == 1 || Descriptor->Type == 2) {
    DataBytes = 6;
  } else if (Descriptor->Type == 3) {
    DataBytes = 16;
  }
  if (DataBytes != 0) {
    Request[4] = Descriptor->Type;
    MemCpyS (&Request[5], sizeof (Request) - 5, Descriptor->Data, DataBytes);
  }
  UINT8 Response[OEM_IPMI_MAX_MSG_SIZE];
  for (UINTN Try = 0; Try < CARD_QUERY_TRIES; Try++) {
    MemSetS (Response, sizeof (Response), 0, sizeof (Response));
    UINT8      ResponseSize = sizeof (Response);
    EFI_STATUS Status =
      IpmiLibExecuteIpmiCmd (OEM_IPMI_NETFN, OEM_IPMI_CMD_REPORT, Request, sizeof (Request), Response, &ResponseSize);
    // The id is taken only from a completed answer that holds it.
    if (!EFI_ERROR (Status) && ResponseSize > CARD_QUERY_ID_BYTE && Response[0] == 0) {
      return Response[CARD_QUERY_ID_BYTE];
    }
  }
  return PCIE_CARD_BOARD_ID_UNKNOWN;
}

UINT8 EFIAPI
GetPcieCardBoardId (IN CONST PCIE_CARD_DESCRIPTOR *Descriptor)
{
  if (Descriptor == NULL) {
    return PCIE_CARD_BOARD_ID_UNKNOWN;
  }
  UINT8 Id = PCIE_CARD_BOARD_ID_UNKNOWN;
  if (!EFI_ERROR (GetPcieCardBoardIdFromHob (Descriptor, &Id))) {
    return Id;
  }
  BOOLEAN Cached = FALSE;
  if (IsCardIdCmosCacheSupported () && Descriptor->SlotIndex < PCIE_CARD_SLOT_COUNT) {
    Id = CmosRead8 (CMOS_EXT_INDEX_PORT, CMOS_EXT_DATA_PORT, (UINT8)(CmosPcieCardBoardId + Descriptor->SlotIndex));
    // A cached 0xFF is no answer: ask the BMC again.
    Cached = Id != PCIE_CARD_BOARD_ID_UNKNOWN;
  }
  if (!Cached) {
    Id = QueryBmcForCardId (Descriptor);
    // Only a real id is cached; a failed query must not stick as 0xFF across resets.
    if (Descriptor->SlotIndex < PCIE_CARD_SLOT_COUNT && Id != PCIE_CARD_BOARD_ID_UNKNOWN) {
      CmosWrite8 (CMOS_EXT_INDEX_PORT, CMOS_EXT_DATA_PORT, (UINT8)(CmosPcieCardBoardId + Descriptor->SlotIndex), Id);
    }
  }
  SetPcieCardBoardIdToHob (Descriptor, Id);
  return Id;
}
