// PEI: each card id becomes a GUID HOB for the later phases.
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/ZelCommonLib.h>

// Stores one card's descriptor and board id in a new GUID HOB. GetPcieCardBoardId calls it after
// its HOB lookup missed, so a later lookup of the same descriptor ends at the HOB.
EFI_STATUS EFIAPI
SetPcieCardBoardIdToHob (IN CONST PCIE_CARD_DESCRIPTOR *Descriptor, IN UINT8 Id)
{
  PCIE_CARD_BOARD_ID_HOB_DATA *Data =
    (PCIE_CARD_BOARD_ID_HOB_DATA *)BuildGuidHob (&gPcieCardBoardIdHobGuid, sizeof (PCIE_CARD_BOARD_ID_HOB_DATA));
  // Without room in the HOB list nothing is recorded, and a later lookup has to find the id
  // another way.
  if (Data == NULL) {
    DEBUG ((EFI_D_ERROR, "SetPcieCardBoardIdToHob (BuildGuidHob Fail!!)\n"));
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS Status = MemCpyS (&Data->Descriptor, sizeof (Data->Descriptor), Descriptor, sizeof (PCIE_CARD_DESCRIPTOR));
  if (EFI_ERROR (Status)) {
    DEBUG ((EFI_D_ERROR, "[%a][%d] MemCpyS is failed. Status:%r\n", __FUNCTION__, __LINE__, Status));
  }
  Data->BoardId = Id;
  return EFI_SUCCESS;
}
