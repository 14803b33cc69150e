// The validity check over the stored certificate lists and over one certificate before enrolment.
#include "CertificateCheck.h"

#include <Guid/ImageAuthentication.h>
#include <Library/BaseMemoryLib.h>
#include <Library/BmcEventLogLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/CryptoServices.h>

// Walks stored signature lists, or takes one certificate about to be enrolled, and judges each
// entry by its dates, key, signature algorithm and version. Both entry points share one path:
// EntryName fills a name buffer, then CheckOne scans the dates, picks today's date, computes the
// gap, reports to the BMC if asked, and ends in ZelGradeCertificate. Findings gather in the
// caller's flags byte, where bits are set and not cleared, so after a list walk it holds the union
// over the entries. The list walk ignores a single entry's failure, while the enrolment check
// returns it.
STATIC CONST CHAR8 mListPrefix[] = "ZelCheckCertificateWhetherValid";
STATIC CONST CHAR8 mAddPrefix[] = "ZelCheckCertificateWhetherValidForAddCer";

// The name of one entry: the commonName of an X.509 certificate, the hex form of other data,
// empty when neither can be had.
STATIC VOID
EntryName (BOOLEAN IsX509, UINT8 *Data, UINTN Size, CHAR16 *Name)
{
  if (IsX509) {
    if (EFI_ERROR (GetPkcs7DisplayStr (Data, Size, Name, ZEL_CERT_NAME_BUFFER_SIZE))) {
      // The list walk reuses one buffer for its entries, so without this a failed lookup would
      // leave the previous certificate's name in the log and in the BMC event.
      Name[0] = 0;
    }
  } else {
    ZelCertHexName (Data, Size, Name, ZEL_CERT_NAME_BUFFER_SIZE);
  }
}

// Steps of one certificate after its name: dates, today, gap, events and the grading. Returns
// EFI_SECURITY_VIOLATION when the certificate does not decode.
STATIC EFI_STATUS
CheckOne (CONST CHAR8 *Prefix, UINT8 *Data, UINTN Size, CHAR16 *Name, UINT8 *Flags)
{
  // Each certificate is judged on its own dates and today's date alone.
  ZEL_CERT_VALIDITY Validity;
  ZEL_CERT_DATE     Today;
  // Zero means "not read". If the scan finds no dates, EndYear stays 0, and the gap step then
  // counts the entry as expired with the gap capped at 65535.
  ZeroMem (&Validity, sizeof (Validity));
  ZeroMem (&Today, sizeof (Today));
  ZelScanValidityDates (Data, Size, &Validity);
  if ((*Flags & ZEL_CERT_FLAG_REPORT) != 0) {
    // Without a valid BMC clock the RTC's date stands in; the reports are still sent.
    if (EFI_ERROR (GetBmcTime (&Today))) {
      GetRtcTime (&Today);
    }
  } else {
    GetRtcTime (&Today);
  }
  // These starting values are also the result when the gap step cannot read the Setup variable,
  // because it then returns without writing its outputs.
  UINT16 Gap = 0;
  UINT8  Expired = FALSE;
  UINT8  EarlyWarning = FALSE;
  ZelDifferentTimeGap (&Validity, &Today, &Gap, &Expired, &EarlyWarning);

  CHAR8 AsciiName[ZEL_CERT_ASCII_NAME_CHARS + 1];
  ZelCertAsciiName (Name, AsciiName);
  DEBUG ((DEBUG_INFO, "%a_CertificateExpired = %d\n", Prefix, Expired));
  DEBUG ((DEBUG_INFO, "%a_EarlyWarning = %d\n", Prefix, EarlyWarning));
  DEBUG ((DEBUG_INFO, "%a_TimeGap = %d\n", Prefix, Gap));
  if ((*Flags & ZEL_CERT_FLAG_REPORT) != 0) {
    if (Expired) {
      *Flags |= ZEL_CERT_FLAG_EXPIRED;
      ZelReportCertifacateExpiredToBmc (ZEL_CERT_EVENT_EXPIRED, Gap, AsciiName);
    }
    if (EarlyWarning) {
      ZelReportCertifacateExpiredToBmc (ZEL_CERT_EVENT_WILL_EXPIRE, Gap, AsciiName);
    }
  }
  return ZelGradeCertificate (Prefix, Data, Size, Flags);
}

EFI_STATUS EFIAPI
ZelCheckCertificateWhetherValid (IN UINT8 *Content, IN UINTN Size, IN OUT UINT8 *Flags)
{
  if (Content == NULL || Size == 0 || Flags == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  CHAR16 *Name = (CHAR16 *)AllocateZeroPool (ZEL_CERT_NAME_BUFFER_SIZE);
  if (Name == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  CRYPTO_SERVICES_PROTOCOL *Crypto = NULL;
  gBS->LocateProtocol (&gCryptoServicesProtocolGuid, NULL, (VOID **)&Crypto);

  UINTN Offset = 0;
  // Size - Offset cannot wrap: a list is accepted only if it fits in what remains. Its minimum
  // size of one header also guarantees that the walk moves forward.
  while (Size - Offset >= sizeof (EFI_SIGNATURE_LIST)) {
    EFI_SIGNATURE_LIST List;
    // The header is copied out because a list can start at an offset that is not aligned for its
    // fields.
    CopyMem (&List, Content + Offset, sizeof (List));
    if (List.SignatureListSize < sizeof (EFI_SIGNATURE_LIST) || List.SignatureListSize > Size - Offset) {
      break;
    }
    BOOLEAN IsX509 = CompareGuid (&List.SignatureType, &gEfiCertX509Guid);
    UINTN   Room = List.SignatureListSize - sizeof (EFI_SIGNATURE_LIST);
    UINTN   Count = 0;
    if (List.SignatureSize > sizeof (EFI_GUID) && List.SignatureHeaderSize <= Room) {
      // A list of 1044 bytes with no extra header and a SignatureSize of 1016 leaves Room at 1016,
      // so Count is 1 and the data after the owner GUID is 1000 bytes.
      Count = (Room - List.SignatureHeaderSize) / List.SignatureSize;
    }
    UINT8 *Entry = Content + Offset + sizeof (EFI_SIGNATURE_LIST) + List.SignatureHeaderSize;
    for (UINTN Index = 0; Index < Count; ++Index, Entry += List.SignatureSize) {
      UINT8 *Data = Entry + sizeof (EFI_GUID);
      UINTN  DataSize = List.SignatureSize - sizeof (EFI_GUID);
      EntryName (IsX509, Data, DataSize, Name);
      DEBUG ((DEBUG_INFO, "ZelCheckCertificateWhetherValid_Certificate Name = %s \n", Name));
      if (IsX509) {
        CHAR16 *Text = NULL;
        UINTN   TextSize = 0;
        if (Crypto == NULL || !Crypto->X509GetSubjectNameText (Data, DataSize, &Text, &TextSize)) {
          DEBUG ((DEBUG_INFO, "ZelCheckCertificateWhetherValidThe Certificate is Invalid\n"));
        } else {
          FreePool (Text);
        }
      }
      // The status is dropped on purpose of the walk: an entry that does not decode, such as a
      // hash, must not keep later entries from being checked.
      CheckOne (mListPrefix, Data, DataSize, Name, Flags);
    }
    Offset += List.SignatureListSize;
  }
  FreePool (Name);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
ZelCheckCertificateWhetherValidForAddCer (IN EFI_GUID  *SignatureType,
                                          IN UINT8     *Certificate,
                                          IN UINTN      Size,
                                          IN OUT UINT8 *Flags)
{
  if (Certificate == NULL || Size == 0 || Flags == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  CHAR16 *Name = (CHAR16 *)AllocateZeroPool (ZEL_CERT_NAME_BUFFER_SIZE);
  if (Name == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  BOOLEAN IsX509 = (SignatureType != NULL && CompareGuid (SignatureType, &gEfiCertX509Guid)) ? TRUE : FALSE;
  EntryName (IsX509, Certificate, Size, Name);
  DEBUG ((DEBUG_INFO, "ZelCheckCertificateWhetherValidForAddCer_Certificate Name = %s \n", Name));
  // Unlike in the list walk, a certificate that does not decode reaches the caller as
  // EFI_SECURITY_VIOLATION. The name buffer is freed first either way.
  EFI_STATUS Status = CheckOne (mAddPrefix, Certificate, Size, Name, Flags);
  FreePool (Name);
  return Status;
}
