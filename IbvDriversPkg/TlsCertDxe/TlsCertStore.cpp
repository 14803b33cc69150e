// The certificate store (TlsCaCertificate): reading, enrolling, deleting, the delete page, and the
// import of one certificate after its checks.
#include "CertificateCheck.h"
#include "TlsCertManager.h"

#include <Guid/ImageAuthentication.h>
#include <Library/BaseMemoryLib.h>
#include <Library/BmcEventLogLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

// Keeps the CA certificates in one UEFI variable, a chain of signature lists laid end to end, and
// mirrors it in the certificate menu. An import decodes the names, asks the user, checks the
// certificate and appends a new list to the variable. A page update deletes the list behind the
// selected entry if asked to, then rebuilds the menu and the form from the variable. The menu
// entries hold byte offsets into the variable, so they are valid just until it changes, and
// deletion must look up its entry before the menu is freed.
#define TLS_CERT_EVENT_DEVICE_MANAGER 54
#define TLS_CERT_ENROLL_ATTRIBUTES    (EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS)

STATIC CONST CHAR16 mConfirmFormat[] = u"SubjectName:%s\nIssuerName:%s";
STATIC CONST CHAR16 mSameCertGuid[] = u"The same CertGuid is existed.\n";

// The next list at Offset, or FALSE when the walk ends there.
STATIC BOOLEAN
NextList (CONST UINT8 *Data, UINTN Size, UINTN Offset, EFI_SIGNATURE_LIST *List)
{
  // Offset cannot pass Size, as each accepted list fits in the bytes left, so the subtraction does
  // not wrap. At the end of the data it gives 0 and the walk stops.
  if (Size - Offset < sizeof (EFI_SIGNATURE_LIST)) {
    return FALSE;
  }
  CopyMem (List, Data + Offset, sizeof (*List));
  // The lower bound also guarantees progress: a list size of 0 would keep the callers' loops on
  // the same offset forever.
  return (List->SignatureListSize >= sizeof (EFI_SIGNATURE_LIST) && List->SignatureListSize <= Size - Offset) ? TRUE
                                                                                                              : FALSE;
}

// The first certificate of an X.509 list, when it lies inside the list.
STATIC BOOLEAN
FirstCertificate (CONST UINT8 *Data, UINTN Offset, CONST EFI_SIGNATURE_LIST *List, CONST UINT8 **Cert, UINTN *CertSize)
{
  if (!CompareGuid (&List->SignatureType, &gEfiCertX509Guid) || List->SignatureSize <= sizeof (EFI_GUID)) {
    return FALSE;
  }
  // The sum is 64-bit because the two 32-bit fields could wrap. With no header and a SignatureSize
  // of 1016, End is 28 + 1016 = 1044, and the certificate is the 1000 bytes from offset 44 of the
  // list.
  UINT64 End = (UINT64)sizeof (EFI_SIGNATURE_LIST) + List->SignatureHeaderSize + List->SignatureSize;
  if (End > List->SignatureListSize) {
    return FALSE;
  }
  *Cert = Data + Offset + sizeof (EFI_SIGNATURE_LIST) + List->SignatureHeaderSize + sizeof (EFI_GUID);
  *CertSize = List->SignatureSize - sizeof (EFI_GUID);
  return TRUE;
}

// On success the caller owns both texts and frees them with FreePool. On failure nothing is left
// to free: the pointers start as NULL, so a text that was already made can be told apart and
// released.
STATIC EFI_STATUS
NameTexts (CRYPTO_SERVICES_PROTOCOL *Crypto,
           UINT8                    *Der,
           UINTN                     DerSize,
           CHAR16                  **Subject,
           UINTN                    *SubjectSize,
           CHAR16                  **Issuer,
           UINTN                    *IssuerSize)
{
  *Subject = NULL;
  *Issuer = NULL;
  if (!Crypto->X509GetSubjectNameText (Der, DerSize, Subject, SubjectSize)
      || !Crypto->X509GetIssuerNameText (Der, DerSize, Issuer, IssuerSize)) {
    if (*Subject != NULL) {
      FreePool (*Subject);
    }
    if (*Issuer != NULL) {
      FreePool (*Issuer);
    }
    return EFI_ABORTED;
  }
  return EFI_SUCCESS;
}

// Rebuilds the certificate list from the variable.
STATIC VOID
ProcessCertificatesFromCertStore (TLS_CERT_MANAGER_CONTEXT *Context, BOOLEAN Delete, UINTN Index)
{
  // Deletion finds its list through the present menu, so it runs before FreeMenu. Its result is
  // not used: after a cancel or an error the rebuild simply shows what is stored.
  if (Delete) {
    DeleteCertificateFromCertStore (Context, Index);
  }
  FreeMenu (&Context->CertificateMenu, FALSE);
  UINT8 *Data = NULL;
  UINTN  Size = 0;
  if (EFI_ERROR (GetCaCertificateVariable (&Data, &Size))) {
    return;
  }
  DEBUG ((DEBUG_INFO, "CA db total size : %d bytes\n", Size));
  EFI_SIGNATURE_LIST List;
  for (UINTN Offset = 0; NextList (Data, Size, Offset, &List); Offset += List.SignatureListSize) {
    CONST UINT8 *Cert;
    UINTN        CertSize;
    if (!FirstCertificate (Data, Offset, &List, &Cert, &CertSize)) {
      // Skipped lists still count in Offset but get no entry, so an entry's Index can differ from
      // the list's position. With a non-X.509 list first and a certificate second, the certificate
      // has Index 0 and a ListOffset just behind the first list.
      continue;
    }
    CHAR16 *Subject;
    CHAR16 *Issuer;
    UINTN   SubjectSize;
    UINTN   IssuerSize;
    if (Context->Crypto == NULL
        || EFI_ERROR (
          NameTexts (Context->Crypto, (UINT8 *)Cert, CertSize, &Subject, &SubjectSize, &Issuer, &IssuerSize))) {
      DEBUG ((DEBUG_ERROR, "  X509 parse failed.\n"));
      continue;
    }
    TLS_CERT_MENU_ENTRY *Entry = CreateMenuEntry (sizeof (TLS_CERT_CERT_CONTEXT));
    CHAR16              *Display = (CHAR16 *)AllocateZeroPool (TLS_CERT_MENU_TEXT_SIZE);
    CHAR16              *Help = (CHAR16 *)AllocateZeroPool (TLS_CERT_MENU_TEXT_SIZE);
    if (Entry == NULL || Display == NULL || Help == NULL) {
      FreePool (Subject);
      FreePool (Issuer);
      break;
    }
    UnicodeSPrint (Display, TLS_CERT_MENU_TEXT_SIZE, u"%s", Subject);
    UnicodeSPrint (Help, TLS_CERT_MENU_TEXT_SIZE, mConfirmFormat, Subject, Issuer);
    FreePool (Subject);
    FreePool (Issuer);
    Entry->DisplayString = Display;
    Entry->HelpString = Help;
    TLS_CERT_CERT_CONTEXT *Cc = (TLS_CERT_CERT_CONTEXT *)Entry->VariableContext;
    // The three values add up to the variable's size, which is how DeleteCertificateFromCertStore
    // notices that the store has changed length since.
    Cc->ListOffset = Offset;
    Cc->ListSize = List.SignatureListSize;
    Cc->BytesAfter = Size - Offset - List.SignatureListSize;
    AppendMenuEntry (&Context->CertificateMenu, Entry);
  }
  FreePool (Data);
}

// Reads the whole variable in two calls: the first, with size 0, only asks for the length. On
// success the caller frees Data; on failure Data is NULL.
EFI_STATUS
GetCaCertificateVariable (OUT UINT8 **Data, OUT UINTN *Size)
{
  *Data = NULL;
  *Size = 0;
  EFI_STATUS Status = gRT->GetVariable ((CHAR16 *)TLS_CA_CERTIFICATE_NAME, &gTlsCaCertificateGuid, NULL, Size, NULL);
  if (Status != EFI_SUCCESS && Status != EFI_BUFFER_TOO_SMALL) {
    DEBUG ((DEBUG_INFO, "GetCaCertificateVariable %r\n", Status));
    return Status;
  }
  DEBUG ((DEBUG_INFO, "GetCaCertificateVariable size: %d\n", *Size));
  *Data = (UINT8 *)AllocateZeroPool (*Size == 0 ? 1 : *Size);
  if (*Data == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = gRT->GetVariable ((CHAR16 *)TLS_CA_CERTIFICATE_NAME, &gTlsCaCertificateGuid, NULL, Size, *Data);
  if (EFI_ERROR (Status)) {
    FreePool (*Data);
    *Data = NULL;
  }
  return Status;
}

// Stores one certificate as a list of its own, with Owner as the signature's owner GUID. Owner
// doubles as the identity: ImportCertificateFile derives it from the names, so a second
// certificate with the same subject and issuer is refused even if its key or dates differ.
EFI_STATUS
EnrollX509toVariable (IN TLS_CERT_MANAGER_CONTEXT *Context,
                      IN UINT8                    *Certificate,
                      IN UINTN                     Size,
                      IN CHAR16                   *VariableName,
                      IN EFI_GUID                 *Owner)
{
  DEBUG ((DEBUG_INFO, "CertGuid : %g\n", Owner));
  UINT8 *Data = NULL;
  UINTN  DataSize = 0;
  if (!EFI_ERROR (GetCaCertificateVariable (&Data, &DataSize))) {
    EFI_SIGNATURE_LIST List;
    BOOLEAN            Duplicate = FALSE;
    for (UINTN Offset = 0; NextList (Data, DataSize, Offset, &List); Offset += List.SignatureListSize) {
      if (!CompareGuid (&List.SignatureType, &gEfiCertX509Guid)) {
        DEBUG ((DEBUG_INFO, "Not X509 certificate list\n"));
        continue;
      }
      // The owner of the first signature, inside the list.
      if (List.SignatureListSize >= sizeof (EFI_SIGNATURE_LIST) + sizeof (EFI_GUID)
          && CompareMem (Data + Offset + sizeof (EFI_SIGNATURE_LIST), Owner, sizeof (EFI_GUID)) == 0) {
        Duplicate = TRUE;
        break;
      }
    }
    FreePool (Data);
    if (Duplicate) {
      DEBUG ((DEBUG_INFO, "The same CertGuid is existed.\n"));
      TlsCertConfirm (Context, DlgOk, (CHAR16 *)mSameCertGuid);
      return EFI_ABORTED;
    }
  }
  // A 1000-byte certificate gives 28 + 16 + 1000 = 1044 bytes, and a SignatureSize of 1016 because
  // that field includes the owner GUID.
  UINTN  ListSize = sizeof (EFI_SIGNATURE_LIST) + sizeof (EFI_GUID) + Size;
  UINT8 *List = (UINT8 *)AllocateZeroPool (ListSize);
  if (List == NULL) {
    DEBUG ((DEBUG_INFO, "EFI_OUT_OF_RESOURCES.\n"));
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_SIGNATURE_LIST Header;
  Header.SignatureType = gEfiCertX509Guid;
  Header.SignatureListSize = (UINT32)ListSize;
  Header.SignatureHeaderSize = 0;
  Header.SignatureSize = (UINT32)(sizeof (EFI_GUID) + Size);
  CopyMem (List, &Header, sizeof (Header));
  CopyMem (List + sizeof (Header), Owner, sizeof (EFI_GUID));
  CopyMem (List + sizeof (Header) + sizeof (EFI_GUID), Certificate, Size);

  // With a size of 0, EFI_BUFFER_TOO_SMALL means that the variable exists. The append attribute
  // then adds the list behind the stored ones; without it SetVariable would replace them.
  UINTN      Probe = 0;
  EFI_STATUS Status = gRT->GetVariable (VariableName, &gTlsCaCertificateGuid, NULL, &Probe, NULL);
  UINT32     Attributes;
  if (Status == EFI_BUFFER_TOO_SMALL) {
    Attributes = TLS_CERT_ENROLL_ATTRIBUTES | EFI_VARIABLE_APPEND_WRITE;
  } else if (Status == EFI_NOT_FOUND) {
    Attributes = TLS_CERT_ENROLL_ATTRIBUTES;
  } else {
    DEBUG ((DEBUG_INFO, "ERROR Status : %r.\n", Status));
    FreePool (List);
    return Status;
  }
  Status = gRT->SetVariable (VariableName, &gTlsCaCertificateGuid, Attributes, ListSize, List);
  DEBUG ((DEBUG_INFO, "EnrollX509toVariable Status : %r\n", Status));
  FreePool (List);
  return Status;
}

EFI_STATUS
DeleteCertificateFromCertStore (IN TLS_CERT_MANAGER_CONTEXT *Context, IN UINTN Index)
{
  UINT8     *Data = NULL;
  UINTN      Size = 0;
  EFI_STATUS Status = GetCaCertificateVariable (&Data, &Size);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  TLS_CERT_MENU_ENTRY   *Entry = MenuEntryAt (&Context->CertificateMenu, Index);
  TLS_CERT_CERT_CONTEXT *Cc = Entry == NULL ? NULL : (TLS_CERT_CERT_CONTEXT *)Entry->VariableContext;
  // The entry must still describe the stored bytes.
  if (Cc == NULL || Cc->ListOffset + Cc->ListSize + Cc->BytesAfter != Size) {
    DEBUG ((DEBUG_INFO, "Selected index not found \n"));
    FreePool (Data);
    return EFI_NOT_FOUND;
  }
  if (!TlsCertConfirm (Context, DlgYesNo, (CHAR16 *)u"Confirm to delete certificate?")) {
    DEBUG ((DEBUG_INFO, "User canceled.\n"));
    FreePool (Data);
    return EFI_ABORTED;
  }
  // Closes the gap by moving the later lists down. With lists of 1000, 1200 and 900 bytes,
  // deleting the middle one moves 900 bytes from offset 2200 to 1000 and leaves 1900. The ranges
  // may overlap, which CopyMem allows.
  CopyMem (Data + Cc->ListOffset, Data + Cc->ListOffset + Cc->ListSize, Cc->BytesAfter);
  UINTN NewSize = Size - Cc->ListSize;
  // Written without the append attribute, so the shortened data replaces the old. When the last
  // list goes, size 0 removes the variable itself.
  Status = gRT->SetVariable ((CHAR16 *)TLS_CA_CERTIFICATE_NAME, &gTlsCaCertificateGuid,
                             NewSize == 0 ? 0 : TLS_CERT_ENROLL_ATTRIBUTES, NewSize, NewSize == 0 ? NULL : Data);
  FreePool (Data);
  // A deletion that was not stored is not reported as one.
  if (EFI_ERROR (Status)) {
    return Status;
  }
  ZelReportDeviceManagerToBmc (TLS_CERT_EVENT_DEVICE_MANAGER, "Delete");
  return EFI_SUCCESS;
}

// Builds the confirmation text and the owner GUID from the certificate's names. The caller frees
// Text after success; Text is not written when decoding or hashing fails, so the caller presets
// it.
EFI_STATUS
DecodeX509ToSubjectAndIssuerName (IN CRYPTO_SERVICES_PROTOCOL *Crypto,
                                  IN UINT8                    *Certificate,
                                  IN UINTN                     Size,
                                  OUT CHAR16                 **Text,
                                  OUT EFI_GUID                *Owner)
{
  if (Certificate == NULL || Size == 0 || Text == NULL || Owner == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  if (Crypto == NULL) {
    return EFI_NOT_READY;
  }
  UINT8     *Der = NULL;
  UINTN      DerSize = 0;
  // PEM input is converted first. When that fails the input is taken as it is, and NameTexts
  // decides whether it parses.
  BOOLEAN    Converted = Crypto->PemToDer (Certificate, Size, &Der, &DerSize);
  CHAR16    *Subject;
  CHAR16    *Issuer;
  UINTN      SubjectSize;
  UINTN      IssuerSize;
  EFI_STATUS Status = NameTexts (Crypto, Converted ? Der : Certificate, Converted ? DerSize : Size, &Subject,
                                 &SubjectSize, &Issuer, &IssuerSize);
  if (Converted) {
    FreePool (Der);
  }
  if (EFI_ERROR (Status)) {
    return Status;
  }
  UINT8   Digest[32];
  VOID   *HashContext = AllocateZeroPool (Crypto->Sha256GetContextSize ());
  BOOLEAN Hashed =
    HashContext != NULL && Crypto->Sha256Init (HashContext) && Crypto->Sha256Update (HashContext, Subject, SubjectSize)
    && Crypto->Sha256Update (HashContext, Issuer, IssuerSize) && Crypto->Sha256Final (HashContext, Digest);
  if (HashContext != NULL) {
    FreePool (HashContext);
  }
  if (!Hashed) {
    Status = EFI_NOT_READY;
  } else {
    // Only the first 16 of the 32 digest bytes fit in the GUID. The subject is hashed before the
    // issuer, and changing that order would give new imports other GUIDs than the stored ones and
    // defeat the duplicate search.
    CopyMem (Owner, Digest, sizeof (EFI_GUID));
    *Text = (CHAR16 *)AllocateZeroPool (TLS_CERT_CONFIRM_TEXT_SIZE);
    if (*Text == NULL) {
      Status = EFI_OUT_OF_RESOURCES;
    } else {
      UnicodeSPrint (*Text, TLS_CERT_CONFIRM_TEXT_SIZE, mConfirmFormat, Subject, Issuer);
    }
  }
  FreePool (Subject);
  FreePool (Issuer);
  return Status;
}

// The order matters: the names must decode before the user can be asked about them, and nothing is
// stored until the user has agreed and the check has run.
EFI_STATUS
ImportCertificateFile (IN TLS_CERT_MANAGER_CONTEXT *Context, IN UINTN Size, IN UINT8 *Certificate)
{
  if (Context->Crypto == NULL) {
    return EFI_NOT_READY;
  }
  CHAR16    *Text = NULL;
  EFI_GUID   Owner;
  EFI_STATUS Status = DecodeX509ToSubjectAndIssuerName (Context->Crypto, Certificate, Size, &Text, &Owner);
  DEBUG ((DEBUG_INFO, "DecodeX509ToSubjectAndIssuerName %08x %d\n", Status, Size));
  if (EFI_ERROR (Status)) {
    TlsCertConfirm (Context, DlgOk, (CHAR16 *)u"Certificate file is incorrect.");
    return EFI_INVALID_PARAMETER;
  }
  BOOLEAN Confirmed = TlsCertConfirm (Context, DlgYesNo, Text);
  FreePool (Text);
  if (!Confirmed) {
    return EFI_ABORTED;
  }
  UINT8 Flags = ZEL_CERT_FLAG_REPORT;
  Status = ZelCheckCertificateWhetherValidForAddCer (&gEfiCertX509Guid, Certificate, Size, &Flags);
  // A certificate the check cannot decode is not enrolled.
  if (Status == EFI_SECURITY_VIOLATION) {
    TlsCertConfirm (Context, DlgOk, (CHAR16 *)u"Certificate file is incorrect.");
    return EFI_INVALID_PARAMETER;
  }
  // From here the flags decide. Expired and old-version certificates end the import, while a weak
  // key or algorithm only brings up a notice and enrollment goes on.
  if ((Flags & ZEL_CERT_FLAG_EXPIRED) != 0) {
    TlsCertShowString (Context, STR_CERT_EXPIRED);
    return EFI_ABORTED;
  }
  if ((Flags & ZEL_CERT_FLAG_OLD_VERSION) != 0) {
    TlsCertShowString (Context, STR_CERT_OLD_VERSION);
    return EFI_ABORTED;
  }
  if ((Flags & (ZEL_CERT_FLAG_WEAK_KEY | ZEL_CERT_FLAG_WEAK_ALGORITHM)) != 0) {
    TlsCertShowString (Context, STR_CERT_WEAK);
  }
  DEBUG ((DEBUG_INFO, "Import to variable %g Size: %d\n", &Owner, Size));
  return EnrollX509toVariable (Context, Certificate, Size, (CHAR16 *)TLS_CA_CERTIFICATE_NAME, &Owner);
}

EFI_STATUS
UpdateEmCertFileExplorer (IN TLS_CERT_MANAGER_CONTEXT *Context, IN EFI_QUESTION_ID QuestionId)
{
  // IDs from TLS_CERT_QUESTION_CERT_BASE upward are the ones UpdateEnrollMenuPage gives to
  // certificate entries, so base + 2 deletes the entry with Index 2. For lower IDs the index is
  // passed but not used.
  BOOLEAN Delete = QuestionId >= TLS_CERT_QUESTION_CERT_BASE;
  if (Delete) {
    DEBUG ((DEBUG_INFO, "DELETE certificate from variable %04x\n", QuestionId));
  } else {
    DEBUG ((DEBUG_INFO, "UpdateEmCertFileExplorer %d %04x\n", Context->PageMode, QuestionId));
  }
  ProcessCertificatesFromCertStore (Context, Delete, (UINTN)(QuestionId - (Delete ? TLS_CERT_QUESTION_CERT_BASE : 0)));
  CreateMenuStringToken (Context, &Context->CertificateMenu);
  return UpdateEnrollMenuPage (Context, &Context->CertificateMenu);
}
