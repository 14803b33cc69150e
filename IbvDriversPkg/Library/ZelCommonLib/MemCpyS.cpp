// Bounded copy and fill.
#include <Library/BaseMemoryLib.h>
#include <Library/ZelCommonLib.h>

// Validates sizes and pointers before copying or filling, and reports failures by status. MemCpyS
// runs MemCpySCheck first and adds the overlap test, while MemSetS makes its own checks.
EFI_STATUS EFIAPI
MemCpySCheck (OUT VOID *Destination, IN UINTN DestMax, IN CONST VOID *Source, IN UINTN Count)
{
  // The size is judged first, because the failure paths below clear DestMax bytes and need a
  // plausible size.
  if (DestMax == 0 || DestMax > ZEL_MAX_DEST_SIZE) {
    return EFI_BAD_BUFFER_SIZE;
  }
  if (Destination == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  if (Source == NULL) {
    SetMem (Destination, DestMax, 0);
    return EFI_INVALID_PARAMETER;
  }
  if (Count > DestMax) {
    SetMem (Destination, DestMax, 0);
    return EFI_BUFFER_TOO_SMALL;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
MemCpyS (OUT VOID *Destination, IN UINTN DestMax, IN CONST VOID *Source, IN UINTN Count)
{
  EFI_STATUS Status = MemCpySCheck (Destination, DestMax, Source, Count);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  if (Destination == Source) {
    return EFI_SUCCESS;
  }
  UINTN Dest = (UINTN)Destination;
  // With Count 0x10, Src 0x100 and Dest 0x110 pass, but Dest 0x10F is refused and the whole
  // destination is cleared.
  UINTN Src = (UINTN)Source;
  // Touching ranges do not overlap.
  if ((Src < Dest && Src + Count > Dest) || (Dest < Src && Dest + Count > Src)) {
    SetMem (Destination, DestMax, 0);
    return EFI_ACCESS_DENIED;
  }
  CopyMem (Destination, Source, Count);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
MemSetS (OUT VOID *Destination, IN UINTN DestMax, IN UINT8 Value, IN UINTN Count)
{
  if (DestMax == 0 || DestMax > ZEL_MAX_DEST_SIZE) {
    return EFI_BAD_BUFFER_SIZE;
  }
  if (Destination == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  if (Count > DestMax) {
    // Fills up to the limit with Value, not zero, yet still returns an error.
    SetMem (Destination, DestMax, Value);
    return EFI_BUFFER_TOO_SMALL;
  }
  SetMem (Destination, Count, Value);
  return EFI_SUCCESS;
}
