// Display names of certificates: the commonName of the DER subject, the subject text when the
// crypto services give no DER subject, the hex form of other data, and the ASCII form for the BMC.
#include "CertificateCheck.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZelCommonLib.h>
#include <Protocol/CryptoServices.h>

// One DER element inside [Pos, End): its tag, the start and end of its content. Lengths in long
// form take at most 4 bytes; an element never reaches past End.
typedef struct {
  UINT8 Tag;
  // Content and End are offsets into the whole buffer, not lengths. End is exclusive, so the next
  // sibling element starts exactly there.
  UINTN Content;
  UINTN End;
} DER_ELEMENT;

STATIC EFI_STATUS
ReadElement (CONST UINT8 *Der, UINTN Pos, UINTN End, DER_ELEMENT *Element)
{
  if (Pos + 2 > End) {
    return EFI_ABORTED;
  }
  Element->Tag = Der[Pos];
  UINT8 First = Der[Pos + 1];
  UINTN Length;
  UINTN Content = Pos + 2;
  if (First < 0x80) {
    Length = First;
  } else {
    // In long form the low seven bits count the length bytes that follow, highest byte first: 82
    // 01 0E gives a length of 270 with the content four bytes after Pos.
    UINTN Bytes = First & 0x7F;
    if (Bytes > 4) {
      return EFI_NOT_FOUND;
    }
    if (Content + Bytes > End) {
      return EFI_ABORTED;
    }
    Length = 0;
    for (UINTN I = 0; I < Bytes; ++I) {
      Length = (Length << 8) | Der[Content + I];
    }
    Content += Bytes;
  }
  // Content is known not to exceed End here, so the subtraction cannot wrap, whereas Content +
  // Length could overflow on a 32-bit build.
  if (Length > End - Content) {
    return EFI_ABORTED;
  }
  Element->Content = Content;
  Element->End = Content + Length;
  return EFI_SUCCESS;
}

// Copies a PrintableString or UTF8String into Name (at most MaxChars characters, then NUL).
STATIC EFI_STATUS
CopyString (CONST UINT8 *Der, CONST DER_ELEMENT *Value, CHAR16 *Name, UINTN MaxChars)
{
  UINTN Count = 0;
  if (Value->Tag == 0x13) {
    for (UINTN P = Value->Content; P < Value->End && Count < MaxChars; ++P) {
      Name[Count++] = Der[P];
    }
  } else if (Value->Tag == 0x0C) {
    UINTN P = Value->Content;
    // Decodes sequences of one to three bytes, which are the ones that fit a CHAR16. C3 A9 becomes
    // (3 << 6) | 0x29, which is 0xE9. The text stops at MaxChars without splitting a character.
    while (P < Value->End && Count < MaxChars) {
      UINT8  Lead = Der[P];
      CHAR16 Char;
      UINTN  Size;
      if (Lead < 0x80) {
        Char = Lead;
        Size = 1;
      } else if ((Lead & 0xE0) == 0xC0) {
        Size = 2;
        Char = (CHAR16)(Lead & 0x1F);
      } else if ((Lead & 0xF0) == 0xE0) {
        Size = 3;
        Char = (CHAR16)(Lead & 0x0F);
      } else {
        break; // a lead byte of another form ends the text
      }
      if (P + Size > Value->End) {
        break; // a sequence never passes its element
      }
      for (UINTN I = 1; I < Size; ++I) {
        Char = (CHAR16)((Char << 6) | (Der[P + I] & 0x3F));
      }
      Name[Count++] = Char;
      P += Size;
    }
  } else {
    // Other string types are refused before Name is written, so the caller must clear the buffer
    // itself.
    return EFI_ABORTED;
  }
  // Count can equal MaxChars, so the buffer needs room for MaxChars + 1 characters.
  Name[Count] = 0;
  return EFI_SUCCESS;
}

// The commonName of a DER Name.
STATIC EFI_STATUS
CommonNameOf (CONST UINT8 *Der, UINTN Size, CHAR16 *Name, UINTN MaxChars)
{
  STATIC CONST UINT8 CommonNameOid[] = { 0x55, 0x04, 0x03 };
  DER_ELEMENT        Seq;
  EFI_STATUS         Status = ReadElement (Der, 0, Size, &Seq);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  if (Seq.Tag != 0x30) {
    return EFI_ABORTED;
  }
  UINTN Pos = Seq.Content;
  // A Name is a SEQUENCE of SETs, each holding attributes made of an OID and a value. The loop
  // looks at the first attribute of each SET and returns at the first commonName. A malformed
  // element ends the search with an error.
  while (Pos < Seq.End) {
    DER_ELEMENT Set;
    DER_ELEMENT Attribute;
    DER_ELEMENT Oid;
    Status = ReadElement (Der, Pos, Seq.End, &Set);
    if (EFI_ERROR (Status)) {
      return Status;
    }
    if (Set.Tag != 0x31) {
      return EFI_ABORTED;
    }
    Status = ReadElement (Der, Set.Content, Set.End, &Attribute);
    if (EFI_ERROR (Status)) {
      return Status;
    }
    if (Attribute.Tag != 0x30) {
      return EFI_ABORTED;
    }
    Status = ReadElement (Der, Attribute.Content, Attribute.End, &Oid);
    if (EFI_ERROR (Status)) {
      return Status;
    }
    if (Oid.Tag != 0x06) {
      return EFI_ABORTED;
    }
    if (Oid.End - Oid.Content == sizeof (CommonNameOid)
        && CompareMem (Der + Oid.Content, CommonNameOid, sizeof (CommonNameOid)) == 0) {
      DER_ELEMENT Value;
      // The value starts where the OID ends and is bounded by its attribute, so a wrong length
      // cannot reach into the next one.
      Status = ReadElement (Der, Oid.End, Attribute.End, &Value);
      if (EFI_ERROR (Status)) {
        return Status;
      }
      return CopyString (Der, &Value, Name, MaxChars);
    }
    Pos = Set.End;
  }
  return EFI_NOT_FOUND;
}

STATIC EFI_STATUS
SubjectTextName (CRYPTO_SERVICES_PROTOCOL *Crypto, UINT8 *Certificate, UINTN Size, CHAR16 *Name, UINTN MaxChars)
{
  CHAR16 *Text = NULL;
  UINTN   TextSize = 0;
  if (!Crypto->X509GetSubjectNameText (Certificate, Size, &Text, &TextSize)) {
    return EFI_NOT_FOUND;
  }
  UINTN Chars = TextSize / sizeof (CHAR16);
  // A terminator counted in TextSize is dropped before the cut to MaxChars, since one is added
  // after the copy.
  if (Chars > 0 && Text[Chars - 1] == 0) {
    --Chars;
  }
  if (Chars > MaxChars) {
    Chars = MaxChars;
  }
  EFI_STATUS Status = MemCpyS (Name, (MaxChars + 1) * sizeof (CHAR16), Text, Chars * sizeof (CHAR16));
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "(%a) MemOp Failed, Code Line : %ld, ReturnStatus = 0x%lx\n", "GetPkcs7DisplayStr",
            (INT64)__LINE__, (UINT64)Status));
    // With zero characters, the line below leaves an empty string instead of a partly copied one.
    Chars = 0;
  }
  Name[Chars] = 0;
  FreePool (Text);
  return Status;
}

EFI_STATUS EFIAPI
GetPkcs7DisplayStr (IN UINT8 *Certificate, IN UINTN Size, OUT CHAR16 *Name, IN UINTN NameSize)
{
  if (Certificate == NULL || Name == NULL || NameSize < sizeof (CHAR16)) {
    return EFI_INVALID_PARAMETER;
  }
  CRYPTO_SERVICES_PROTOCOL *Crypto = NULL;
  EFI_STATUS                Status = gBS->LocateProtocol (&gCryptoServicesProtocolGuid, NULL, (VOID **)&Crypto);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  // One character is kept back for the terminator: a 200-byte buffer holds 99 characters.
  UINTN MaxChars = NameSize / 2 - 1;
  if (Crypto->X509GetSubjectName == NULL) {
    return SubjectTextName (Crypto, Certificate, Size, Name, MaxChars);
  }
  UINTN SubjectSize = 0;
  // The first call passes no buffer and only learns the size, so its result is ignored and a size
  // still at 0 is what counts as failure.
  Crypto->X509GetSubjectName (Certificate, Size, NULL, &SubjectSize);
  if (SubjectSize == 0) {
    return EFI_NOT_FOUND;
  }
  UINT8 *Subject = (UINT8 *)AllocateZeroPool (SubjectSize);
  if (Subject == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  if (!Crypto->X509GetSubjectName (Certificate, Size, Subject, &SubjectSize)) {
    FreePool (Subject);
    return EFI_NOT_FOUND;
  }
  Status = CommonNameOf (Subject, SubjectSize, Name, MaxChars);
  FreePool (Subject);
  return Status;
}

VOID EFIAPI
ZelCertHexName (IN CONST UINT8 *Data, IN UINTN Size, OUT CHAR16 *Name, IN UINTN NameSize)
{
  STATIC CONST CHAR16 Hex[] = u"0123456789abcdef";
  // Each byte takes two digits and a space, so a 200-byte buffer of 100 characters fits 33 bytes.
  UINTN               Fit = (NameSize / sizeof (CHAR16)) / 3;
  UINTN               Shown = Size < Fit ? Size : Fit;
  if (Shown == 0) {
    if (NameSize >= sizeof (CHAR16)) {
      Name[0] = 0;
    }
    return;
  }
  for (UINTN I = 0; I < Shown; ++I) {
    Name[I * 3] = Hex[Data[I] >> 4];
    Name[I * 3 + 1] = Hex[Data[I] & 0x0F];
    Name[I * 3 + 2] = u' ';
  }
  if (Size > Shown) {
    // Dots replace the last shown byte and the space before it. With 40 bytes of data, 32 are
    // shown and the dots land at positions 95 to 97. If only one byte fits, there is room for two
    // dots.
    UINTN Last = (Shown - 1) * 3;
    if (Last > 0) {
      Name[Last - 1] = u'.';
    }
    Name[Last] = u'.';
    Name[Last + 1] = u'.';
  }
  // The terminator overwrites the last byte's trailing space, so it stays within the space already
  // counted.
  Name[Shown * 3 - 1] = 0;
}

VOID EFIAPI
ZelCertAsciiName (IN CONST CHAR16 *Name, OUT CHAR8 *Ascii)
{
  UINTN I = 0;
  for (; Name != NULL && Name[I] != 0 && I < ZEL_CERT_ASCII_NAME_CHARS; ++I) {
    Ascii[I] = Name[I] < 0x80 ? (CHAR8)Name[I] : '?';
  }
  Ascii[I] = 0;
}
