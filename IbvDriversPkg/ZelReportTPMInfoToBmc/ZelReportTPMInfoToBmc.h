// TPM information to the BMC: device type, TPM version, manufacturer, firmware version
// and self-test result, one OEM parameter request per item.
#ifndef ZEL_REPORT_TPM_INFO_TO_BMC_H
#define ZEL_REPORT_TPM_INFO_TO_BMC_H

#include <Uefi.h>
#include <Library/OemIpmiLib.h>
#include <Protocol/TcgService.h>

// Gives the detection and reporting code its register addresses, BMC item numbers, device types
// and the row types of its two lookup tables.
#define TPM_BASE_ADDRESS  0xFED40000
#define TPM_ACCESS_OFFSET 0x000
#define TPM_VID_OFFSET    0xF00
#define TPM_DID_OFFSET    0xF02
// Both ids must match for a TCM to be detected, while ReportTcm12Info names the manufacturer from
// the vendor id alone.
#define TCM_VENDOR_ID     0x1B4E
#define TCM_DEVICE_ID     0x0601

#define TPM_INFO_PARAMETER_ID 0x0037
#define TPM_INFO_REQUEST_SIZE 67
#define TPM_INFO_DATA_SIZE    48

#define TPM_ITEM_SELF_TEST        2
#define TPM_ITEM_TYPE             3
#define TPM_ITEM_MANUFACTURER     4
#define TPM_ITEM_SPEC_VERSION     5
#define TPM_ITEM_FIRMWARE_VERSION 6

// The values are also the row numbers of mTpmDeviceTable, so a new type needs a row at the same
// position.
typedef enum {
  TpmTypeNone = 0,
  TpmType12 = 1,
  TpmType20 = 2,
  TpmTypeTcm = 3
} TPM_DEVICE_TYPE;

// The constant is passed as the send length, so a changed request structure stops the build
// instead of sending too few or too many bytes.
static_assert (sizeof (OEM_PARAMETER_REQUEST) == TPM_INFO_REQUEST_SIZE, "the request is 67 bytes");

typedef struct {
  UINT32       Id;
  CONST CHAR8 *Name;
} TPM_MANUFACTURER_ROW;

typedef struct {
  UINT8        Type;
  CONST CHAR8 *TypeText;
  CONST CHAR8 *VersionText;
} TPM_DEVICE_ROW;

EFI_STATUS EFIAPI ReportTPMInfoToBmcEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI GetTcm12Version (IN EFI_TCG_PROTOCOL *TcgProtocol, OUT UINT8 *Version, OUT UINT16 *VendorId);
VOID EFIAPI       ReportTcm12Info (IN OUT OEM_PARAMETER_REQUEST *Request);
VOID EFIAPI       ReportTpm12Info (IN OUT OEM_PARAMETER_REQUEST *Request);
VOID EFIAPI       ReportTpm2Info (IN OUT OEM_PARAMETER_REQUEST *Request);

#endif
