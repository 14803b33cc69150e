// DXE and SMM read the HOB list PEI built; they cannot add to it.
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>

EFI_STATUS EFIAPI
SetPcieCardBoardIdToHob (IN CONST PCIE_CARD_DESCRIPTOR *Descriptor, IN UINT8 Id)
{
  (VOID) Descriptor;
  (VOID) Id;
  DEBUG ((EFI_D_INFO, "SetPcieCardBoardIdToHob (Unsupported!!)\n"));
  return EFI_UNSUPPORTED;
}
