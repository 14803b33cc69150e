// TLS CA certificate validity check: dates, expiry warnings to the BMC and the grading of key,
// signature algorithm and version.
#ifndef TLS_CERT_DXE_CERTIFICATE_CHECK_H
#define TLS_CERT_DXE_CERTIFICATE_CHECK_H

#include <Uefi.h>

// Flags byte passed in and out by the callers.
#define ZEL_CERT_FLAG_REPORT         BIT0
#define ZEL_CERT_FLAG_EXPIRED        BIT1
#define ZEL_CERT_FLAG_WEAK_KEY       BIT2
#define ZEL_CERT_FLAG_WEAK_ALGORITHM BIT3
#define ZEL_CERT_FLAG_OLD_VERSION    BIT4

// Byte of the Setup variable that holds the early-warning window in days.
#define CERT_EXPIRE_WARNING_DAYS_OFFSET 0xAA

#define ZEL_CERT_NAME_BUFFER_SIZE 200
#define ZEL_CERT_ASCII_NAME_CHARS 50

// BMC event types of the check.
#define ZEL_CERT_EVENT_EXPIRED     31
#define ZEL_CERT_EVENT_WILL_EXPIRE 32

typedef struct {
  UINT16 StartYear;
  UINT8  StartMonth;
  UINT8  StartDay;
  UINT16 EndYear;
  UINT8  EndMonth;
  UINT8  EndDay;
} ZEL_CERT_VALIDITY;

// Today's date: year, month and day are used; hour, minute and second are read along.
typedef EFI_TIME ZEL_CERT_DATE;

EFI_STATUS EFIAPI ZelCheckCertificateWhetherValid (IN UINT8 *Content, IN UINTN Size, IN OUT UINT8 *Flags);
EFI_STATUS EFIAPI ZelCheckCertificateWhetherValidForAddCer (IN EFI_GUID  *SignatureType,
                                                            IN UINT8     *Certificate,
                                                            IN UINTN      Size,
                                                            IN OUT UINT8 *Flags);
EFI_STATUS EFIAPI GetPkcs7DisplayStr (IN UINT8 *Certificate, IN UINTN Size, OUT CHAR16 *Name, IN UINTN NameSize);

// The hex form of non-X.509 data in a 200-byte name buffer.
VOID EFIAPI ZelCertHexName (IN CONST UINT8 *Data, IN UINTN Size, OUT CHAR16 *Name, IN UINTN NameSize);
// The first 50 characters of Name as ASCII (others as '?'), NUL-terminated; Ascii holds 51 bytes.
VOID EFIAPI ZelCertAsciiName (IN CONST CHAR16 *Name, OUT CHAR8 *Ascii);

// Today's date.
EFI_STATUS EFIAPI GetBmcTime (OUT ZEL_CERT_DATE *Date);
EFI_STATUS EFIAPI GetRtcTime (OUT ZEL_CERT_DATE *Date);
// Seconds since 1970-01-01 00:00 as a date; FALSE when the date fails the calendar checks.
BOOLEAN EFIAPI ZelSecondsToDate (IN UINT32 Seconds, OUT ZEL_CERT_DATE *Date);

// Validity dates found in DER certificate bytes; dates that cannot be read leave their fields.
VOID EFIAPI ZelScanValidityDates (IN CONST UINT8 *Certificate, IN UINTN Size, IN OUT ZEL_CERT_VALIDITY *Validity);

VOID EFIAPI ZelDifferentTimeGap (IN ZEL_CERT_VALIDITY *Validity,
                                 IN ZEL_CERT_DATE     *Today,
                                 OUT UINT16           *Gap,
                                 OUT UINT8            *Expired,
                                 OUT UINT8            *EarlyWarning);

// Grades a DER certificate: adds the weak-key, weak-algorithm and old-version flags. EFI_SECURITY_VIOLATION
// when the certificate does not decode.
EFI_STATUS EFIAPI ZelGradeCertificate (IN CONST CHAR8 *Prefix,
                                       IN CONST UINT8 *Certificate,
                                       IN UINTN        Size,
                                       IN OUT UINT8   *Flags);

#endif
