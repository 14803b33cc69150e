// DXE and SMM read the HOB list PEI built; they cannot add to it.
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>

EFI_STATUS EFIAPI
SetPcieCardBoardIdToHob (IN CONST PCIE_CARD_DESCRIPTOR *, IN UINT8)
{
  DEBUG ((EFI_D_INFO, "SetPcieCardBoardIdToHob (Unsupported!!)\n"));
  return EFI_UNSUPPORTED;
}
