// Certificate validity dates, today's date (BMC SEL clock or RTC) and the day gap between them.
#include "CertificateCheck.h"

#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <ZelPlatformPcd.h>

// Turns certificate bytes and clock readings into calendar dates and measures the days between
// them. ZelScanValidityDates fills the validity fields, and GetBmcTime or GetRtcTime supplies
// today. ZelDifferentTimeGap then compares the two by year and by day of the year, with the
// warning window taken from the Setup variable. The scan and a clock reading must come before the
// gap step, which checks neither its pointers nor whether the dates were found. Its verdict goes
// out through the output arguments and also sets PcdTlsCertExpired, which is not cleared here.
extern EFI_GUID gEfiSetupVariableGuid;

STATIC CONST UINT8 mMonthDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

STATIC BOOLEAN
IsLeapYear (UINT32 Year)
{
  return ((Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0) ? TRUE : FALSE;
}

STATIC UINT32
DaysInMonth (UINT32 Year, UINT32 Month)
{
  if (Month < 1 || Month > 12) {
    return 0;
  }
  // The table holds 28 for February, and a leap year adds the extra day. A month outside 1 to 12
  // gives 0 above, which keeps the table index in range.
  return mMonthDays[Month - 1] + ((Month == 2 && IsLeapYear (Year)) ? 1 : 0);
}

STATIC UINT32
DaysInYear (UINT32 Year)
{
  return IsLeapYear (Year) ? 366 : 365;
}

// Day of the year: the day plus the months before it.
STATIC UINT32
DayOfYear (UINT32 Year, UINT32 Month, UINT32 Day)
{
  UINT32 Days = Day;
  for (UINT32 M = 1; M < Month && M <= 12; ++M) {
    Days += DaysInMonth (Year, M);
  }
  return Days;
}

STATIC UINT32
RestOfYear (UINT32 Year, UINT32 Month, UINT32 Day)
{
  UINT32 Doy = DayOfYear (Year, Month, Day);
  // The day itself is not counted: 20 December 2023 is day 354, leaving 11, and 31 December leaves
  // 0. The comparison keeps a day past the year's end from wrapping the unsigned subtraction.
  return Doy >= DaysInYear (Year) ? 0 : DaysInYear (Year) - Doy;
}

// Days of the years From to To - 1.
STATIC UINT32
YearsDays (UINT32 From, UINT32 To)
{
  UINT32 Days = 0;
  for (UINT32 Y = From; Y < To; ++Y) {
    Days += DaysInYear (Y);
  }
  return Days;
}

// Two ASCII digits; FALSE when either is not a digit.
STATIC BOOLEAN
Digits (CONST UINT8 *P, UINTN Count, UINT32 *Value)
{
  UINT32 V = 0;
  for (UINTN I = 0; I < Count; ++I) {
    if (P[I] < '0' || P[I] > '9') {
      return FALSE;
    }
    V = V * 10 + (P[I] - '0');
  }
  *Value = V;
  return TRUE;
}

// YYMMDD (UTCTime, YY from 50 meaning 19YY) or YYYYMMDD at P; FALSE when not a date.
STATIC BOOLEAN
ReadDate (CONST UINT8 *P, BOOLEAN Generalized, UINT16 *Year, UINT8 *Month, UINT8 *Day)
{
  UINT32 Y;
  UINT32 M;
  UINT32 D;
  UINTN  YearDigits = Generalized ? 4 : 2;
  if (!Digits (P, YearDigits, &Y) || !Digits (P + YearDigits, 2, &M) || !Digits (P + YearDigits + 2, 2, &D)) {
    return FALSE;
  }
  // The day is checked against 31 whatever the month. The outputs are written only after the
  // checks pass, so a rejected date leaves the caller's fields untouched.
  if (M < 1 || M > 12 || D < 1 || D > 31) {
    return FALSE;
  }
  if (!Generalized) {
    Y += Y >= 50 ? 1900 : 2000;
  }
  *Year = (UINT16)Y;
  *Month = (UINT8)M;
  *Day = (UINT8)D;
  return TRUE;
}

STATIC UINT8
BcdRegister (UINT8 Index, BOOLEAN *Valid)
{
  // Port 0x70 selects the clock register and port 0x71 reads it, so the write must come first. The
  // value is decoded as BCD, 0x24 becoming 24. A nibble above 9 clears Valid, but a number is
  // still returned, so callers that care must test Valid.
  IoWrite8 (0x70, Index);
  UINT8 Value = IoRead8 (0x71);
  *Valid = (Value < 0xA0 && (Value & 0x0F) < 10) ? TRUE : FALSE;
  return (UINT8)((Value >> 4) * 10 + (Value & 0x0F));
}

VOID EFIAPI
ZelScanValidityDates (IN CONST UINT8 *Certificate, IN UINTN Size, IN OUT ZEL_CERT_VALIDITY *Validity)
{
  if (Certificate == NULL || Validity == NULL) {
    return;
  }
  // Looks for a SEQUENCE (0x30) whose first element is a UTCTime (0x17) of 13 characters. Two
  // UTCTime elements of 15 bytes make the length 0x1E, and a UTCTime followed by a 17-byte
  // GeneralizedTime makes it 0x20. The first match ends the scan.
  for (UINTN P = 0; P + 11 < Size; ++P) {
    if (Certificate[P] != 0x30 || (Certificate[P + 1] != 0x1E && Certificate[P + 1] != 0x20)
        || Certificate[P + 2] != 0x17 || Certificate[P + 3] != 0x0D) {
      continue;
    }
    ReadDate (Certificate + P + 4, FALSE, &Validity->StartYear, &Validity->StartMonth, &Validity->StartDay);
    // The notAfter date is read only where its digits lie inside the certificate.
    if (P + 17 < Size) {
      // The first date's 13 characters fill P + 4 to P + 16, so the second element has its tag at
      // P + 17, its length at P + 18 and its digits from P + 19.
      UINT8 Tag = Certificate[P + 17];
      if (Tag == 0x17 && P + 19 + 6 <= Size) {
        ReadDate (Certificate + P + 19, FALSE, &Validity->EndYear, &Validity->EndMonth, &Validity->EndDay);
      } else if (Tag == 0x18 && P + 19 + 8 <= Size) {
        ReadDate (Certificate + P + 19, TRUE, &Validity->EndYear, &Validity->EndMonth, &Validity->EndDay);
      }
    }
    return;
  }
}

BOOLEAN EFIAPI
ZelSecondsToDate (IN UINT32 Seconds, OUT ZEL_CERT_DATE *Date)
{
  UINT32 Days = Seconds / 86400;
  UINT32 Rest = Seconds % 86400;
  UINT32 Year = 1970;
  // Whole years are taken off first, then whole months. For 951782400 seconds, 11016 days shrink
  // to 59 at the year 2000 and to 28 at February, giving 29 February 2000.
  while (Days >= DaysInYear (Year)) {
    Days -= DaysInYear (Year);
    ++Year;
  }
  UINT32 Month = 1;
  while (Days >= DaysInMonth (Year, Month)) {
    Days -= DaysInMonth (Year, Month);
    ++Month;
  }
  UINT32 Day = Days + 1;
  UINT32 Hour = Rest / 3600;
  UINT32 Minute = (Rest % 3600) / 60;
  UINT32 Second = Rest % 60;
  if (Year < 1900 || Year > 9999 || Month < 1 || Month > 12 || Day > DaysInMonth (Year, Month) || Hour > 23
      || Minute > 59 || Second > 59) {
    return FALSE;
  }
  Date->Year = (UINT16)Year;
  Date->Month = (UINT8)Month;
  Date->Day = (UINT8)Day;
  Date->Hour = (UINT8)Hour;
  Date->Minute = (UINT8)Minute;
  Date->Second = (UINT8)Second;
  return TRUE;
}

EFI_STATUS EFIAPI
GetBmcTime (OUT ZEL_CERT_DATE *Date)
{
  if (Date == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  UINT8      Response[OEM_IPMI_MAX_MSG_SIZE];
  EFI_STATUS Status = IpmiLibGetSelTime (Response);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  // The four time bytes follow the first response byte, lowest byte first.
  UINT32 Seconds =
    (UINT32)Response[1] | ((UINT32)Response[2] << 8) | ((UINT32)Response[3] << 16) | ((UINT32)Response[4] << 24);
  // All bits set is taken as "no time known". The caller sees an error and can fall back to the
  // RTC.
  if (Seconds == 0xFFFFFFFF || !ZelSecondsToDate (Seconds, Date)) {
    return EFI_NOT_FOUND;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
GetRtcTime (OUT ZEL_CERT_DATE *Date)
{
  if (Date == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS Status = EFI_SUCCESS;
  BOOLEAN    Valid;
  UINT8      Value = BcdRegister (9, &Valid);
  // The register holds two digits, placed in the 2000s. Unreadable digits become 2016 here,
  // January below and day 1 after that, so the date is filled in any case.
  Date->Year = Valid ? (UINT16)(2000 + Value) : 2016;
  Value = BcdRegister (8, &Valid);
  if (!Valid) {
    Date->Month = 1;
  } else if (Value < 1 || Value > 12) {
    Date->Month = 1;
    // The date is usable even with this error, since January has already been stored.
    Status = EFI_DEVICE_ERROR;
  } else {
    Date->Month = Value;
  }
  Value = BcdRegister (7, &Valid);
  // Year and month must be set by now because they decide the longest day allowed: 30 in February
  // becomes 1.
  Date->Day = (!Valid || Value == 0 || Value > DaysInMonth (Date->Year, Date->Month)) ? 1 : Value;
  Date->Hour = BcdRegister (4, &Valid);
  Date->Minute = BcdRegister (2, &Valid);
  Date->Second = BcdRegister (0, &Valid);
  return Status;
}

VOID EFIAPI
ZelDifferentTimeGap (IN ZEL_CERT_VALIDITY *Validity,
                     IN ZEL_CERT_DATE     *Today,
                     OUT UINT16           *Gap,
                     OUT UINT8            *Expired,
                     OUT UINT8            *EarlyWarning)
{
  UINTN      SetupSize = 0;
  UINT8     *Setup = NULL;
  // This call only asks for the size. The variable must reach past the warning byte's offset
  // before it is fetched and indexed.
  EFI_STATUS Status = gRT->GetVariable ((CHAR16 *)u"Setup", &gEfiSetupVariableGuid, NULL, &SetupSize, NULL);
  if (Status == EFI_BUFFER_TOO_SMALL && SetupSize > CERT_EXPIRE_WARNING_DAYS_OFFSET) {
    Setup = (UINT8 *)AllocateZeroPool (SetupSize);
    if (Setup != NULL
        && EFI_ERROR (gRT->GetVariable ((CHAR16 *)u"Setup", &gEfiSetupVariableGuid, NULL, &SetupSize, Setup))) {
      FreePool (Setup);
      Setup = NULL;
    }
  }
  if (Setup == NULL) {
    DEBUG ((DEBUG_ERROR, "SystemConfiguration is NULL\n"));
    return;
  }
  UINT8 WarningDays = Setup[CERT_EXPIRE_WARNING_DAYS_OFFSET];
  FreePool (Setup);

  DEBUG ((DEBUG_INFO, "Certificate Expiration Time (Start) = [%4d] [%2d] [%2d] \n", Validity->StartYear,
          Validity->StartMonth, Validity->StartDay));
  DEBUG ((DEBUG_INFO, "Certificate Expiration Time (End)   = [%4d] [%2d] [%2d] \n", Validity->EndYear,
          Validity->EndMonth, Validity->EndDay));
  DEBUG ((DEBUG_INFO, "Current Time = [%4d] [%2d] [%2d] \n", Today->Year, Today->Month, Today->Day));

  UINT32  DoyToday = DayOfYear (Today->Year, Today->Month, Today->Day);
  UINT32  DoyStart = DayOfYear (Validity->StartYear, Validity->StartMonth, Validity->StartDay);
  UINT32  DoyEnd = DayOfYear (Validity->EndYear, Validity->EndMonth, Validity->EndDay);
  UINT32  Days = 0;
  BOOLEAN IsExpired = FALSE;
  BOOLEAN MayWarn = FALSE;
  if (Today->Year > Validity->EndYear) {
    IsExpired = TRUE;
    // An end of 30 December 2022 seen on 5 January 2024 gives 1 day left in 2022, 5 days in 2024
    // and 365 for 2023, so 371.
    Days = RestOfYear (Validity->EndYear, Validity->EndMonth, Validity->EndDay) + DoyToday
           + YearsDays ((UINT32)Validity->EndYear + 1, Today->Year);
  } else if (Today->Year < Validity->StartYear) {
    // A certificate whose first year still lies ahead is also marked expired, and the gap is then
    // the wait until its start.
    IsExpired = TRUE;
    Days = DoyStart + RestOfYear (Today->Year, Today->Month, Today->Day)
           + YearsDays ((UINT32)Today->Year + 1, Validity->StartYear);
  } else if (Today->Year == Validity->EndYear) {
    if (DoyToday > DoyEnd) {
      IsExpired = TRUE;
      Days = DoyToday - DoyEnd;
    } else {
      Days = DoyEnd - DoyToday;
      MayWarn = TRUE;
    }
  } else if (Today->Year == Validity->StartYear) {
    if (DoyToday < DoyStart) {
      IsExpired = TRUE;
      Days = DoyStart - DoyToday;
    } else {
      Days = DoyToday - DoyStart;
    }
  } else {
    // On 20 December 2024, an end of 5 January 2025 gives 5 + 11 + 0 = 16 days, so a window of 16
    // days or more raises the warning.
    Days = DoyEnd + RestOfYear (Today->Year, Today->Month, Today->Day)
           + YearsDays ((UINT32)Today->Year + 1, Validity->EndYear);
    MayWarn = TRUE;
  }
  // A gap of more than 65535 days is reported as the largest the line can carry.
  *Gap = Days > 0xFFFF ? (UINT16)0xFFFF : (UINT16)Days;
  DEBUG ((DEBUG_INFO, "ZelDifferentTimeGap = %d\n", *Gap));

  // Expiry wins over the warning, so at most one output is set. The window is one byte and reaches
  // at most 255 days; a window of 0 warns only on the end date itself.
  if (IsExpired) {
    *Expired = TRUE;
    PcdSetBoolS (PcdTlsCertExpired, TRUE);
    DEBUG ((DEBUG_INFO, "Certificate Has Expired = %d \n", *Gap));
  } else if (MayWarn && WarningDays >= *Gap) {
    *EarlyWarning = TRUE;
    PcdSetBoolS (PcdTlsCertExpired, TRUE);
    DEBUG ((DEBUG_INFO, "Certificate Will Expired = %d \n", *Gap));
  } else {
    DEBUG ((DEBUG_INFO, "Certificate Not Expired = %d \n", *Gap));
  }
}
