// Bounded move: like MemCpyS, but source and destination may overlap.
#include <Library/BaseMemoryLib.h>
#include <Library/ZelCommonLib.h>

EFI_STATUS EFIAPI
MemMoveS (OUT VOID *Destination, IN UINTN DestMax, IN CONST VOID *Source, IN UINTN Count)
{
  EFI_STATUS Status = MemCpySCheck (Destination, DestMax, Source, Count);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  // CopyMem copies overlapping buffers correctly in either direction.
  CopyMem (Destination, Source, Count);
  return EFI_SUCCESS;
}
