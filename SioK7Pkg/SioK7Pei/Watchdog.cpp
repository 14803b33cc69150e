// The SIO watchdog: programmed once variables can be read, from SioK7Setup00 or the "$SIO" table.
#include "SioK7Pei.h"

#include <Library/BaseMemoryLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
#include <Library/PeiServicesLib.h>
#include <Ppi/ReadOnlyVariable2.h>

// Programs the super-I/O watchdog when WdtPeiNotify is called. It finds the configuration port,
// reads the setup variable and offers the chip's watchdog rows in mSioDeviceTable to WdtProgramRow
// until one is handled. An enabled row takes its setting from the variable if that is valid,
// otherwise from the "$SIO" records, which NextRecord bounds-checks at each step. Configuration
// mode is left at the end.
#define WDT_TIMEOUT_LOW            4
#define WDT_TIMEOUT_HIGH           5
#define CMOS_STD_INDEX             0x70
#define CMOS_STD_DATA              0x71
#define CMOS_WATCHDOG_ENABLE       0x48
#define SIO_TABLE_PCD_TOKEN        0x6C930007
#define SIO_PCD_RECORD_HEADER_SIZE 2
#define SIO_PCD_DEVICE_KIND        2
#define SIO_PCD_DEVICE_INSTANCE    3
#define SIO_PCD_WDT_TIMEOUT        4
#define SIO_PCD_END_MARK_SIZE      4

// Expects configuration mode to be open. Register 0x30 belongs to the device chosen through
// SIO_REG_LDN, so the select comes first. Only bit 0 changes, for example 0x02 becomes 0x03 on
// enable, and the same state is mirrored in bit 0 of CMOS byte 0x48.
VOID EFIAPI
WdtSetEnable (IN UINT16 ConfigPort, IN UINT8 Ldn, IN BOOLEAN Enable)
{
  SIO_CONFIG_ACCESS Access = { ConfigPort, FALSE };
  SioWriteReg (SIO_REG_LDN, Ldn, &Access);
  UINT8 Activate = SioReadReg (ConfigPort, SIO_REG_ACTIVATE);
  Activate = Enable ? (UINT8)(Activate | BIT0) : (UINT8)(Activate & ~BIT0);
  SioWriteReg (SIO_REG_ACTIVATE, Activate, &Access);
  IoWrite8 (CMOS_STD_INDEX, CMOS_WATCHDOG_ENABLE);
  UINT8 Cmos = IoRead8 (CMOS_STD_DATA);
  Cmos = Enable ? (UINT8)(Cmos | BIT0) : (UINT8)(Cmos & ~BIT0);
  IoWrite8 (CMOS_STD_DATA, Cmos);
}

VOID EFIAPI
WdtSetTimeout (IN UINT16 WdtBase, IN UINT16 Timeout)
{
  // A timeout of 300 (0x012C) puts 0x01 at base + 5, then 0x2C at base + 4.
  IoWrite8 ((UINTN)WdtBase + WDT_TIMEOUT_HIGH, (UINT8)(Timeout >> 8));
  IoWrite8 ((UINTN)WdtBase + WDT_TIMEOUT_LOW, (UINT8)(Timeout & 0xFF));
}

STATIC BOOLEAN
IsEndMark (IN CONST UINT8 *Cursor, IN CONST UINT8 *End)
{
  if ((UINTN)(End - Cursor) < SIO_PCD_END_MARK_SIZE) {
    return FALSE;
  }
  UINT32 Mark = (UINT32)Cursor[0] | ((UINT32)Cursor[1] << 8) | ((UINT32)Cursor[2] << 16) | ((UINT32)Cursor[3] << 24);
  return Mark == SIO_PCD_END_MARK;
}

// The record at Cursor, or NULL when it ends the table: the end mark, a length below the header or
// a record that does not fit in the buffer.
STATIC CONST UINT8 *
NextRecord (IN CONST UINT8 *Cursor, IN CONST UINT8 *End)
{
  // The tests run left to right, so the length byte is read only when two bytes remain. Refusing
  // length 0 also keeps the callers' walk from standing still forever; a record that ends exactly
  // at End is accepted.
  if (Cursor == NULL || Cursor >= End || IsEndMark (Cursor, End) || (UINTN)(End - Cursor) < SIO_PCD_RECORD_HEADER_SIZE
      || Cursor[1] < SIO_PCD_RECORD_HEADER_SIZE || Cursor[1] > (UINTN)(End - Cursor)) {
    return NULL;
  }
  return Cursor;
}

CONST UINT8 *EFIAPI
FindSioPcdTableEntry (IN CONST UINT8 *Cursor, IN CONST UINT8 *End, IN UINT8 Kind, IN UINT8 Instance)
{
  for (Cursor = NextRecord (Cursor, End); Cursor != NULL; Cursor = NextRecord (Cursor + Cursor[1], End)) {
    if (Cursor[0] == SIO_PCD_RECORD_DEVICE && Cursor[1] > SIO_PCD_DEVICE_INSTANCE && Cursor[SIO_PCD_DEVICE_KIND] == Kind
        && Cursor[SIO_PCD_DEVICE_INSTANCE] == Instance) {
      return Cursor;
    }
  }
  return NULL;
}

// The timeout record of the device whose header is at Header; FALSE when its records end first.
STATIC BOOLEAN
FindPcdWdtTimeout (IN CONST UINT8 *Header, IN CONST UINT8 *End, OUT UINT16 *Timeout)
{
  for (CONST UINT8 *Record = NextRecord (Header + Header[1], End); Record != NULL;
       Record = NextRecord (Record + Record[1], End)) {
    // The next device header closes this device's records, so a later device's timeout is not
    // taken by mistake.
    if (Record[0] == SIO_PCD_RECORD_DEVICE) {
      return FALSE;
    }
    // Bytes 4 and 5 need a length of at least 6; 0x2C and 0x01 there give 0x012C, or 300.
    if (Record[0] == SIO_PCD_RECORD_WDT_TIMEOUT && Record[1] > SIO_PCD_WDT_TIMEOUT + 1) {
      *Timeout = (UINT16)(Record[SIO_PCD_WDT_TIMEOUT] | (Record[SIO_PCD_WDT_TIMEOUT + 1] << 8));
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN EFIAPI
WdtProgramRow (IN UINT16                  ConfigPort,
               IN CONST SIO_DEVICE_ENTRY *Row,
               IN BOOLEAN                 SetupValid,
               IN CONST SIO_K7_SETUP     *Setup)
{
  SIO_CONFIG_ACCESS Access = { ConfigPort, FALSE };
  SioWriteReg (SIO_REG_LDN, SIO_WDT_LDN, &Access);
  SioWriteReg (SIO_REG_BASE_HIGH, (UINT8)(Row->Base >> 8), &Access);
  // The mask puts the base on an 8-byte boundary: 0x0A35 would be written as 0x0A30. WdtSetTimeout
  // uses Row->Base unmasked, so the row's base must be a multiple of 8.
  SioWriteReg (SIO_REG_BASE_LOW, (UINT8)(Row->Base & 0xF8), &Access);
  // A row disabled in the device table wins over both the variable and the records.
  if (Row->Enable == 0) {
    WdtSetEnable (ConfigPort, SIO_WDT_LDN, FALSE);
    return TRUE;
  }
  if (SetupValid) {
    // The record has room for four entries whatever its count says.
    UINTN Count = MIN ((UINTN)Setup->EntryCount, (UINTN)SIO_SETUP_MAX_ENTRIES);
    for (UINTN Index = 0; Index < Count; Index++) {
      CONST SIO_DEVICE_ENTRY *Entry = &Setup->Entry[Index];
      if (Entry->Kind != SIO_KIND_WATCHDOG || Entry->DeviceInstance != Row->DeviceInstance) {
        continue;
      }
      if (Entry->Enable == 1) {
        WdtSetEnable (ConfigPort, SIO_WDT_LDN, TRUE);
        WdtSetTimeout (Row->Base, Setup->WdtTimeout);
      } else {
        WdtSetEnable (ConfigPort, SIO_WDT_LDN, FALSE);
      }
      return TRUE;
    }
    // A valid variable without a matching entry ends the search for this row: the "$SIO" table is
    // not consulted and the activate bit stays as it was.
    return FALSE;
  }
  CONST UINT8 *Table = (CONST UINT8 *)LibPcdGetExPtr (&gSioTokenSpaceGuid, SIO_TABLE_PCD_TOKEN);
  if (Table == NULL) {
    return FALSE;
  }
  CONST UINT8 *End = Table + LibPcdGetExSize (&gSioTokenSpaceGuid, SIO_TABLE_PCD_TOKEN);
  CONST UINT8 *Header = FindSioPcdTableEntry (Table, End, Row->Kind, Row->DeviceInstance);
  UINT16       Timeout = 0;
  if (Header == NULL || !FindPcdWdtTimeout (Header, End, &Timeout)) {
    return FALSE;
  }
  WdtSetEnable (ConfigPort, SIO_WDT_LDN, TRUE);
  WdtSetTimeout (Row->Base, Timeout);
  return TRUE;
}

EFI_STATUS EFIAPI
WdtPeiNotify (IN EFI_PEI_SERVICES **PeiServices, IN EFI_PEI_NOTIFY_DESCRIPTOR *NotifyDescriptor, IN VOID *Ppi)
{
  (VOID) PeiServices;
  (VOID) NotifyDescriptor;
  (VOID) Ppi;
  // Rows are matched against the instance SioFindConfigPort leaves here; 0xFF itself matches no
  // row of the table, where the field is 0.
  UINT8  ChipInstance = 0xFF;
  UINT16 ConfigPort = SioFindConfigPort (&ChipInstance);
  if (ConfigPort == 0) {
    return EFI_SUCCESS;
  }
  SIO_K7_SETUP Setup;
  ZeroMem (&Setup, sizeof (Setup));
  EFI_STATUS                       Status = EFI_NOT_FOUND;
  EFI_PEI_READ_ONLY_VARIABLE2_PPI *Variables = NULL;
  if (!EFI_ERROR (PeiServicesLocatePpi (&gEfiPeiReadOnlyVariable2PpiGuid, 0, NULL, (VOID **)&Variables))) {
    UINTN Size = sizeof (Setup);
    Status = Variables->GetVariable (Variables, u"SioK7Setup00", &gSioK7SetupVariableGuid, NULL, &Size, &Setup);
  }
  // Because Setup was zeroed, a shorter variable, say 60 bytes, leaves Valid at 0 and is ignored.
  // One longer than 71 bytes fails with EFI_BUFFER_TOO_SMALL and is ignored too.
  BOOLEAN SetupValid = !EFI_ERROR (Status) && Setup.Valid != 0;
  for (CONST SIO_DEVICE_ENTRY *Row = mSioDeviceTable; Row->ChipId != 0 || Row->ChipRevision != 0; Row++) {
    if (Row->Kind != SIO_KIND_WATCHDOG || Row->ChipInstance != ChipInstance) {
      continue;
    }
    if (WdtProgramRow (ConfigPort, Row, SetupValid, &Setup)) {
      break;
    }
  }
  SioExitConfigMode (ConfigPort);
  return EFI_SUCCESS;
}
