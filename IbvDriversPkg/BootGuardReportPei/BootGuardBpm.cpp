// The FIT in flash and the walk over the Boot Policy Manifest copy. The manifest comes from flash
// that anyone with a programmer can rewrite before the ACM checks it, so every read of the copy is
// checked against its size.
#include "BootGuardReportPei.h"

#include <Library/IoLib.h>

// Locates the manifest in flash through the firmware table and reads elements and digests out of a
// memory copy of it. FindBpmThroughFit works on flash and yields an address and a size; the other
// public functions take the copy and its size and keep no state between calls. A caller first gets
// an element offset from BpmFindBootIbbInstance, which tries BpmFindElement with rising instance
// numbers, then hands that offset to BpmGetIbbHash. Read16 and Read64 check nothing themselves, so
// a Fits call has to come before their use.
STATIC BOOLEAN
Fits (UINTN Offset, UINTN Length, UINTN Size)
{
  // Subtracting instead of adding Offset and Length keeps a huge length from wrapping round, and
  // the first test keeps the subtraction from going below zero. With Size 100, Offset 98 and
  // Length 4 only 2 bytes remain, so the answer is FALSE.
  return Offset <= Size && Length <= Size - Offset;
}

// Little-endian fields at any byte offset of the copy.
STATIC UINT16
Read16 (CONST UINT8 *Bpm, UINTN Offset)
{
  return (UINT16)(Bpm[Offset] | (Bpm[Offset + 1] << 8));
}

STATIC UINT64
Read64 (CONST UINT8 *Bpm, UINTN Offset)
{
  UINT64 Value = 0;
  // The highest byte is shifted in first; testing before the decrement lets the unsigned index
  // stop after 0.
  for (UINTN Index = 8; Index-- > 0;) {
    Value = (Value << 8) | Bpm[Offset + Index];
  }
  return Value;
}

STATIC UINT32
FitEntrySize (CONST FIT_ENTRY *Entry)
{
  return (UINT32)Entry->Size[0] | ((UINT32)Entry->Size[1] << 8) | ((UINT32)Entry->Size[2] << 16);
}

STATIC VOID
ReadFitEntry (UINT32 FitAddress, UINTN Index, FIT_ENTRY *Entry)
{
  MmioReadBuffer8 ((UINTN)FitAddress + Index * sizeof (FIT_ENTRY), sizeof (FIT_ENTRY), (UINT8 *)Entry);
}

// Reads a hash structure (HashAlg, Size, digest) at Offset.
STATIC EFI_STATUS
ReadHash (CONST UINT8 *Bpm, UINTN BpmSize, UINTN Offset, BPM_HASH *Hash)
{
  if (!Fits (Offset, 4, BpmSize)) {
    return EFI_SECURITY_VIOLATION;
  }
  Hash->HashAlg = Read16 (Bpm, Offset);
  Hash->Size = Read16 (Bpm, Offset + 2);
  if (!Fits (Offset + 4, Hash->Size, BpmSize)) {
    return EFI_SECURITY_VIOLATION;
  }
  // The digest is not copied, so the pointer is good only as long as the BPM copy is.
  Hash->Digest = Bpm + Offset + 4;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
FindBpmThroughFit (OUT UINT32 *BpmAddress, OUT UINT32 *BpmSize)
{
  UINT32    FitAddress = MmioRead32 (FIT_POINTER_ADDRESS);
  FIT_ENTRY Entry;
  ReadFitEntry (FitAddress, 0, &Entry);
  UINT32 Count = FitEntrySize (&Entry);
  if (Entry.Address != FIT_SIGNATURE || (Entry.Type & 0x7F) != FIT_TYPE_HEADER || Count == 0
      || Count > FIT_MAX_ENTRIES) {
    return EFI_BAD_BUFFER_SIZE;
  }
  for (UINTN Index = 1; Index < Count; Index++) {
    ReadFitEntry (FitAddress, Index, &Entry);
    // Bit 7 is masked off, so 0x0C and 0x8C both match.
    if ((Entry.Type & 0x7F) != FIT_TYPE_BOOT_POLICY_MANIFEST) {
      continue;
    }
    // The first manifest entry decides: if its low 32 address bits are zero, later entries are not
    // tried.
    if ((UINT32)Entry.Address == 0) {
      return EFI_ABORTED;
    }
    *BpmAddress = (UINT32)Entry.Address;
    *BpmSize = FitEntrySize (&Entry);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

INTN EFIAPI
BpmFindElement (IN CONST UINT8 *Bpm, IN UINTN BpmSize, IN UINT64 StructureId, IN UINTN Instance)
{
  BOOLEAN Numbered = StructureId == BPM_IBB_ELEMENT_ID || StructureId == BPM_TXT_ELEMENT_ID;
  // IBB and TXT elements may repeat; any other id is accepted with instance 0 only.
  if (Bpm == NULL || (Numbered ? Instance >= BPM_MAX_INSTANCE : Instance != 0)) {
    return -1;
  }
  if (!Fits (0, BPM_OFFSET_STRUCT_SIZE + 2, BpmSize) || Read64 (Bpm, 0) != BPM_STRUCTURE_ID
      || (Bpm[BPM_OFFSET_STRUCT_VERSION] != BPM_STRUCT_VERSION_2_1
          && Bpm[BPM_OFFSET_STRUCT_VERSION] != BPM_STRUCT_VERSION_2_2)) {
    return -1;
  }
  UINTN Seen = 0;
  UINTN Offset = 0;
  while (Fits (Offset, BPM_OFFSET_STRUCT_SIZE + 2, BpmSize)) {
    // Seen goes up only on a matching id. For Instance 1 the first match compares 0 with 1 and
    // walks on, the second compares 1 with 1 and returns.
    if (Read64 (Bpm, Offset) == StructureId && Seen++ == Instance) {
      return (INTN)Offset;
    }
    UINT16 Size = Read16 (Bpm, Offset + BPM_OFFSET_STRUCT_SIZE);
    // A zero size would leave Offset where it is and the loop would not end.
    if (Size == 0) {
      return -1;
    }
    Offset += Size;
  }
  return -1;
}

INTN EFIAPI
BpmFindBootIbbInstance (IN CONST UINT8 *Bpm, IN UINTN BpmSize, OUT UINTN *ElementOffset)
{
  for (UINTN Instance = 0; Instance < IBB_MAX_INSTANCE_TRIED; Instance++) {
    INTN Offset = BpmFindElement (Bpm, BpmSize, BPM_IBB_ELEMENT_ID, Instance);
    // Instances are counted in order, so once one is missing no higher one can exist.
    if (Offset < 0) {
      return -1;
    }
    if (Fits ((UINTN)Offset + IBB_OFFSET_SET_TYPE, 1, BpmSize)
        && Bpm[(UINTN)Offset + IBB_OFFSET_SET_TYPE] == IBB_SET_TYPE_BOOT) {
      *ElementOffset = (UINTN)Offset;
      return (INTN)Instance;
    }
  }
  return -1;
}

EFI_STATUS EFIAPI
BpmGetIbbHash (IN CONST UINT8 *Bpm, IN UINTN BpmSize, IN UINTN ElementOffset, IN BOOLEAN PostIbb, OUT BPM_HASH *Hash)
{
  BPM_HASH   PostIbbHash;
  EFI_STATUS Status = ReadHash (Bpm, BpmSize, ElementOffset + IBB_OFFSET_POST_IBB_HASH, &PostIbbHash);
  if (EFI_ERROR (Status) || PostIbb) {
    *Hash = PostIbbHash;
    return Status;
  }
  // The post-IBB hash is read even for the other digest because its size moves the list: with a
  // 32-byte digest the list starts 68 + 32 = 100 bytes into the element. The 16-bit value found
  // there is an offset counted from the list's own start.
  UINTN ListOffset = ElementOffset + IBB_OFFSET_DIGEST_LIST + PostIbbHash.Size;
  if (!Fits (ListOffset, 2, BpmSize)) {
    return EFI_SECURITY_VIOLATION;
  }
  return ReadHash (Bpm, BpmSize, ListOffset + Read16 (Bpm, ListOffset), Hash);
}
