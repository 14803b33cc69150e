// Once per boot while it loads: which trusted platform module the board carries, item by item, to
// the BMC. Stays loaded only when a device was found.
#include "ZelReportTPMInfoToBmc.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/Tpm12CommandLib.h>
#include <Library/Tpm2CommandLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZelCommonLib.h>

// Finds out which security device answers at the fixed register window and sends its details to
// the BMC. The entry point lets DetectTpmDevice choose the type, fills the constant part of one
// request and passes it to the reporter for that type. The reporter reuses that request for item
// after item, changing the item number, length and data before each send. A failed send is logged
// and the remaining items still go out.
#define TCM_VERSION_BUFFER_SIZE  64
// The last version byte is at offset 17, so a full answer has at least 18 bytes.
#define TCM_VERSION_RESPONSE_MIN 18
// Stands in no row of the manufacturer table, so ManufacturerName turns it into "N/A".
#define TCM_NOT_MATCHED_ID       0xFFFFFFFF

// Indexed directly by TPM_DEVICE_TYPE, so the rows must stay in the order of the enum values.
STATIC CONST TPM_DEVICE_ROW mTpmDeviceTable[] = {
  { TpmTypeNone, "N/A", "0.0" },
  { TpmType12, "TPM", "1.2" },
  { TpmType20, "TPM", "2.0" },
  { TpmTypeTcm, "TCM", "N/A" },
};

// The lowest byte of an id is the first letter: 0x005A544E holds 4E 54 5A, "NTZ". ReportTcm12Info
// takes row 0 by index, so that row must stay first.
STATIC CONST TPM_MANUFACTURER_ROW mTpmManufacturerTable[] = {
  { 0x005A544E, "NTZ" },
  { 0x00584649, "IFX" },
  { 0x204D5453, "STM" },
  { 0, "N/A" },
};

// The name of a manufacturer id as the TPM sent it; "N/A" for one in no row.
STATIC CONST CHAR8 *
ManufacturerName (IN UINT32 Id)
{
  for (UINTN Index = 0; Index < ARRAY_SIZE (mTpmManufacturerTable); Index++) {
    if (mTpmManufacturerTable[Index].Id == Id) {
      return mTpmManufacturerTable[Index].Name;
    }
  }
  return "N/A";
}

// Prepares a text item in the shared request without sending it. The stored length leaves out the
// terminator: "TPM" gives DataLength 3.
STATIC EFI_STATUS
SetItemText (IN OUT OEM_PARAMETER_REQUEST *Request, IN UINT8 Item, IN CONST CHAR8 *Text)
{
  Request->ItemIndex = Item;
  // The request still holds the item before; without clearing, a short text would be followed by
  // the tail of a longer one.
  ZeroMem (Request->Data, sizeof (Request->Data));
  UINTN Length = AsciiStrLen (Text);
  // Longer texts are cut to 48 bytes. A text that fills the field has no terminator, so its end is
  // known from DataLength alone.
  if (Length > TPM_INFO_DATA_SIZE) {
    Length = TPM_INFO_DATA_SIZE;
  }
  Request->DataLength = (UINT8)Length;
  return MemCpyS (Request->Data, sizeof (Request->Data), Text, Length);
}

STATIC VOID
SendItem (IN OEM_PARAMETER_REQUEST *Request, IN CONST CHAR8 *Reporter)
{
  // The full 67 bytes go out whatever DataLength says, which is why the unused data bytes are
  // cleared beforehand.
  EFI_STATUS Status = SendTpmInfoToBmc (Request, TPM_INFO_REQUEST_SIZE);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a] SendTpmInfoToBmc Status:%r\n", Reporter, Status));
  }
}

STATIC VOID
SendText (IN OUT OEM_PARAMETER_REQUEST *Request, IN UINT8 Item, IN CONST CHAR8 *Text, IN CONST CHAR8 *Reporter)
{
  EFI_STATUS Status = SetItemText (Request, Item, Text);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a][%d] MemCpyS is failed. Status:%r\n", Reporter, __LINE__, Status));
  }
  SendItem (Request, Reporter);
}

// The TPM 1.2 reporter words a failed copy its own way.
STATIC VOID
SendTpm12Text (IN OUT OEM_PARAMETER_REQUEST *Request, IN UINT8 Item, IN CONST CHAR8 *Text)
{
  EFI_STATUS Status = SetItemText (Request, Item, Text);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "(%a) MemOp Failed, Code Line : %ld, ReturnStatus = 0x%lx\n", "ReportTpm12Info",
            (INT64)__LINE__, (UINT64)Status));
  }
  SendItem (Request, "ReportTpm12Info");
}

// Sends the value as a raw byte, not as a digit: a passed self-test goes out as 0x01 with length
// 1.
STATIC VOID
SendByte (IN OUT OEM_PARAMETER_REQUEST *Request, IN UINT8 Item, IN UINT8 Value, IN CONST CHAR8 *Reporter)
{
  Request->ItemIndex = Item;
  ZeroMem (Request->Data, sizeof (Request->Data));
  Request->DataLength = 1;
  Request->Data[0] = Value;
  SendItem (Request, Reporter);
}

// "%d.%d" of the two numbers into Text; a print of length 0 is logged.
STATIC VOID
FormatVersion (OUT CHAR8 *Text, IN UINT32 Major, IN UINT32 Minor, IN CONST CHAR8 *Reporter)
{
  // The callers pass parts of at most 16 bits, so the longest result, "65535.65535", has 11
  // characters and fits the 48 bytes easily.
  UINTN Length = AsciiSPrintS (Text, TPM_INFO_DATA_SIZE, "%d.%d", Major, Minor);
  if (Length == 0) {
    DEBUG ((DEBUG_ERROR, "[%a][%d] AsciiSPrintS is failed. Length:%ld\n", Reporter, __LINE__, (UINT64)Length));
  }
}

// Sends two fixed texts from the device table and no command to the device, so manufacturer,
// firmware version and self-test are not reported for this type.
VOID EFIAPI
ReportTpm12Info (IN OUT OEM_PARAMETER_REQUEST *Request)
{
  SendTpm12Text (Request, TPM_ITEM_TYPE, mTpmDeviceTable[TpmType12].TypeText);
  SendTpm12Text (Request, TPM_ITEM_SPEC_VERSION, mTpmDeviceTable[TpmType12].VersionText);
}

// Sends five items in turn: type, manufacturer, specification version, firmware version and
// self-test. A failed query does not end the list; its item goes out with a fallback value.
VOID EFIAPI
ReportTpm2Info (IN OUT OEM_PARAMETER_REQUEST *Request)
{
  // Access to the device has to be granted before the queries below; without it nothing is sent.
  EFI_STATUS Status = Tpm2RequestUseTpm ();
  DEBUG ((DEBUG_INFO, "[ReportTPMToBMC] Tpm2RequestUseTpm Status: %r!\r\n", Status));
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "TPM not detect!\n"));
    return;
  }
  // Needed only for the formatted firmware version, but taken before the first send, so running
  // out of memory sends no items instead of a partial list.
  CHAR8 *Text = (CHAR8 *)AllocateZeroPool (TPM_INFO_DATA_SIZE);
  if (Text == NULL) {
    return;
  }
  SendText (Request, TPM_ITEM_TYPE, mTpmDeviceTable[TpmType20].TypeText, __FUNCTION__);

  // Starts at 0 because the query's status is not looked at: an id left at 0 matches the last
  // table row and is reported as "N/A".
  UINT32 ManufactureId = 0;
  Tpm2GetCapabilityManufactureID (&ManufactureId);
  DEBUG ((DEBUG_INFO, "[ReportTPMToBMC] TPM2.0 ManufactureID:(%x) \r\n", ManufactureId));
  SendText (Request, TPM_ITEM_MANUFACTURER, ManufacturerName (ManufactureId), __FUNCTION__);

  SendText (Request, TPM_ITEM_SPEC_VERSION, mTpmDeviceTable[TpmType20].VersionText, __FUNCTION__);

  // A failed query reports version 0.0.
  UINT32 FirmwareVersion1 = 0;
  UINT32 FirmwareVersion2 = 0;
  if (EFI_ERROR (Tpm2GetCapabilityFirmwareVersion (&FirmwareVersion1, &FirmwareVersion2))) {
    FirmwareVersion1 = 0;
  }
  // The upper half is the major and the lower half the minor number, both printed in decimal:
  // 0x00070055 becomes "7.85".
  FormatVersion (Text, FirmwareVersion1 >> 16, FirmwareVersion1 & 0xFFFF, __FUNCTION__);
  SendText (Request, TPM_ITEM_FIRMWARE_VERSION, Text, __FUNCTION__);

  // The BMC gets 1 for a passed test and 0 for an error, the reverse of the usual zero for
  // success.
  UINT8 TestResult = EFI_ERROR (Tpm2SelfTest (NO)) ? 0 : 1;
  DEBUG ((DEBUG_INFO, "[ReportTPMToBMC] TPM2.0 TestResult:(%x) \r\n", TestResult));
  SendByte (Request, TPM_ITEM_SELF_TEST, TestResult, __FUNCTION__);
  FreePool (Text);
}

// Version must have room for four bytes. Both outputs are written only on success, so the caller's
// starting values stand after a failure.
EFI_STATUS EFIAPI
GetTcm12Version (IN EFI_TCG_PROTOCOL *TcgProtocol, OUT UINT8 *Version, OUT UINT16 *VendorId)
{
  if (TcgProtocol == NULL) {
    DEBUG ((DEBUG_ERROR, "GetTcm12Version Status: EFI_INVALID_PARAMETER\n"));
    return EFI_INVALID_PARAMETER;
  }
  // TPM_ORD_GetCapability of the version: the response comes back into the command's buffer.
  UINT8      Buffer[TCM_VERSION_BUFFER_SIZE] = { 0x00, 0xC1, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x65, 0x00,
                                                 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x06 };
  // The 22 is the command's length and must equal both the bytes filled in above and the size
  // field inside them, 0x16. The rest of the 64 bytes is room for the answer.
  EFI_STATUS Status = TcgProtocol->PassThroughToTpm (TcgProtocol, 22, Buffer, sizeof (Buffer), Buffer);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "GetTcm12Version PassThroughToTpm Status: %r\n", Status));
    return EFI_DEVICE_ERROR;
  }
  // TPM fields arrive with the high byte first, so they are put together by hand: 00 C4 gives
  // 0x00C4, and the size bytes 00 00 00 12 give 18.
  UINT16 Tag = (UINT16)(Buffer[0] << 8 | Buffer[1]);
  UINT32 Size = (UINT32)Buffer[2] << 24 | (UINT32)Buffer[3] << 16 | (UINT32)Buffer[4] << 8 | Buffer[5];
  UINT32 ReturnCode = (UINT32)Buffer[6] << 24 | (UINT32)Buffer[7] << 16 | (UINT32)Buffer[8] << 8 | Buffer[9];
  // The version bytes lie at 14 to 17: a shorter response carries none.
  if (Tag != 0x00C4 || ReturnCode != 0 || Size < TCM_VERSION_RESPONSE_MIN) {
    DEBUG ((DEBUG_ERROR, "GetTcm12Version TPM_RSP_COMMAND_HDR Status: EFI_DEVICE_ERROR\n"));
    return EFI_DEVICE_ERROR;
  }
  // The answer is a header of 10 bytes, a 4-byte length and then the data, which puts the version
  // at offset 14.
  CopyMem (Version, &Buffer[14], 4);
  *VendorId = MmioRead16 (TPM_BASE_ADDRESS + TPM_VID_OFFSET);
  return EFI_SUCCESS;
}

// The type and specification texts go out before the TCG protocol is looked up, so without that
// protocol the BMC still receives these two items and no others.
VOID EFIAPI
ReportTcm12Info (IN OUT OEM_PARAMETER_REQUEST *Request)
{
  CHAR8 *Text = (CHAR8 *)AllocateZeroPool (TPM_INFO_DATA_SIZE);
  if (Text == NULL) {
    return;
  }
  SendText (Request, TPM_ITEM_TYPE, mTpmDeviceTable[TpmTypeTcm].TypeText, __FUNCTION__);
  SendText (Request, TPM_ITEM_SPEC_VERSION, mTpmDeviceTable[TpmTypeTcm].VersionText, __FUNCTION__);
  EFI_TCG_PROTOCOL *Tcg = NULL;
  if (EFI_ERROR (gBS->LocateProtocol (&gEfiTcgProtocolGuid, NULL, (VOID **)&Tcg))) {
    FreePool (Text);
    return;
  }
  // Zeros are the fallback: if the version query fails, the firmware item reads "0.0".
  UINT8  Version[4] = { 0, 0, 0, 0 };
  UINT16 VendorId = 0;
  UINT32 ManufactureId = TCM_NOT_MATCHED_ID;
  // The manufacturer is named only when the version query worked and the vendor id matches;
  // otherwise the item says "N/A".
  if (!EFI_ERROR (GetTcm12Version (Tcg, Version, &VendorId)) && VendorId == TCM_VENDOR_ID) {
    ManufactureId = mTpmManufacturerTable[0].Id;
  }
  DEBUG ((DEBUG_INFO, "[ReportTPMToBMC] TCM ManufactureID:(%x) \r\n", ManufactureId));
  SendText (Request, TPM_ITEM_MANUFACTURER, ManufacturerName (ManufactureId), __FUNCTION__);
  // Only the first two of the four version bytes are reported: 1 and 2 give "1.2".
  FormatVersion (Text, Version[0], Version[1], __FUNCTION__);
  SendText (Request, TPM_ITEM_FIRMWARE_VERSION, Text, __FUNCTION__);
  UINT8 TestResult = EFI_ERROR (Tpm12ContinueSelfTest ()) ? 0 : 1;
  DEBUG ((DEBUG_INFO, "[ReportTPMToBMC] TCM TestResult:(%x) \r\n", TestResult));
  SendByte (Request, TPM_ITEM_SELF_TEST, TestResult, __FUNCTION__);
  FreePool (Text);
}

// The order of the tests decides the result. The TCM is recognised by its vendor and device id
// alone, before any access request, and the TPM 1.2 request is tried ahead of the 2.0 one.
STATIC UINT8
DetectTpmDevice (VOID)
{
  if (MmioRead16 (TPM_BASE_ADDRESS + TPM_VID_OFFSET) == TCM_VENDOR_ID
      && MmioRead16 (TPM_BASE_ADDRESS + TPM_DID_OFFSET) == TCM_DEVICE_ID) {
    return TpmTypeTcm;
  }
  // Reads of an address where no device answers return all ones, so 0xFF means there is nothing to
  // ask.
  if (MmioRead8 (TPM_BASE_ADDRESS + TPM_ACCESS_OFFSET) == 0xFF) {
    DEBUG ((DEBUG_INFO, "DetectTpmDevice: Dtpm not present\n"));
    return TpmTypeNone;
  }
  DEBUG ((DEBUG_INFO, "DetectTpmDevice: Dtpm present\n"));
  // A device that grants this request is reported as 1.2 and the 2.0 request is never tried.
  EFI_STATUS Status = Tpm12RequestUseTpm ();
  DEBUG ((DEBUG_INFO, "[ReportTPMToBMC] Tpm12RequestUseTpm Status: %r!\r\n", Status));
  if (!EFI_ERROR (Status)) {
    DEBUG ((DEBUG_INFO, "TPM1.2 Device Detected!\n"));
    return TpmType12;
  }
  if (!EFI_ERROR (Tpm2RequestUseTpm ())) {
    DEBUG ((DEBUG_INFO, "TPM2.0 Device Detected!\n"));
    return TpmType20;
  }
  // Something answered at the address but granted neither request, which counts as no device.
  return TpmTypeNone;
}

EFI_STATUS EFIAPI
ReportTPMInfoToBmcEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  UINT8 Type = DetectTpmDevice ();
  DEBUG ((DEBUG_INFO, "ReportTPMInfoToBmcEntry entry ..\n"));
  OEM_PARAMETER_REQUEST Request;
  // Gives any byte that no later step sets the value 0xFF. It has to come before the header call
  // and the assignments, or it would wipe them out.
  SetMem (&Request, sizeof (Request), 0xFF);
  IpmiLibSetOemHeader (&Request, OEM_SUBCMD_SET_PARAMETER);
  // This field and the fixed ones below stay the same for the whole run; the reporters change only
  // item number, length and data.
  Request.ParameterId = TPM_INFO_PARAMETER_ID;
  Request.Fixed6 = 0x01;
  Request.Fixed7 = 0x00;
  Request.Fixed8 = 0x0000;
  Request.Fixed10 = 0xFFFF;
  Request.Fixed12 = 0xFF;
  Request.Fixed13 = 0x01;
  Request.Fixed14 = 0x00;
  Request.Fixed16 = 0x00;
  Request.Fixed17 = 0xFF;
  switch (Type) {
    case TpmType12:
      ReportTpm12Info (&Request);
      break;
    case TpmType20:
      ReportTpm2Info (&Request);
      break;
    case TpmTypeTcm:
      ReportTcm12Info (&Request);
      break;
    default:
      DEBUG ((DEBUG_ERROR, "[ReportTPMToBMC] Detect Card Type = 0x%x! \r\n", Type));
      return EFI_NOT_FOUND;
  }
  DEBUG ((DEBUG_INFO, "ReportTPMInfoToBmcEntry exist ..\n"));
  // Success means that a device was found, not that the BMC accepted the items, as send errors are
  // only logged.
  return EFI_SUCCESS;
}
