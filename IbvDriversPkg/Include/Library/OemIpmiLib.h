// OEM IPMI library: the transport to the code base's IPMI service and one builder per request the
// modules send. Built for SMM, DXE and PEI; each builder notes the builds that carry it.
#ifndef ZEL_OEM_IPMI_LIB_H
#define ZEL_OEM_IPMI_LIB_H

#include <Uefi/UefiBaseType.h>

#define OEM_IPMI_NETFN         0x30
#define OEM_IPMI_CMD_REPORT    0x92
#define OEM_IPMI_CMD_PARAMETER 0x93
#define OEM_IPMI_IANA_BYTE0    0xE1
#define OEM_IPMI_IANA_BYTE1    0xB4
#define OEM_IPMI_IANA_BYTE2    0x00
#define OEM_IPMI_MAX_MSG_SIZE  255

#define OEM_SUBCMD_EVENT_LINE    0x0F
#define OEM_SUBCMD_FDM_RECORD    0x17
#define OEM_SUBCMD_CARD_BOARD_ID 0x22
#define OEM_SUBCMD_CURRENT_UNDER 0x2C
#define OEM_SUBCMD_SET_PARAMETER 0x35
#define OEM_SUBCMD_BOARD_TYPE    0x27
#define OEM_SUBCMD_SHUTDOWN      0x56

#define IPMI_NETFN_STORAGE     0x0A
#define IPMI_CMD_GET_SEL_TIME  0x48
#define IPMI_NETFN_BOOT_OPTION 0x3E
#define IPMI_CMD_BOOT_OPTION   0xC0

// Text bytes an event line carries after the level byte.
#define OEM_EVENT_LINE_MAX_TEXT 250

#pragma pack(push, 1)
typedef struct {
  UINT8 Iana[3];
  UINT8 SubCommand;
} OEM_IPMI_REQUEST_HEADER;

// Sets one item of a BMC parameter (sub-command 0x35).
typedef struct {
  OEM_IPMI_REQUEST_HEADER Header;
  UINT16                  ParameterId;
  UINT8                   Fixed6;
  UINT8                   Fixed7;
  UINT16                  Fixed8;
  UINT16                  Fixed10;
  UINT8                   Fixed12;
  UINT8                   Fixed13;
  UINT8                   Fixed14;
  UINT8                   ItemIndex;
  UINT8                   Fixed16;
  UINT8                   Fixed17;
  UINT8                   DataLength;
  UINT8                   Data[48];
} OEM_PARAMETER_REQUEST;
#pragma pack(pop)
static_assert (sizeof (OEM_IPMI_REQUEST_HEADER) == 4, "OEM header is 4 bytes");
static_assert (offsetof (OEM_PARAMETER_REQUEST, ParameterId) == 4, "parameter request layout");
static_assert (offsetof (OEM_PARAMETER_REQUEST, Fixed6) == 6, "parameter request layout");
static_assert (offsetof (OEM_PARAMETER_REQUEST, Fixed7) == 7, "parameter request layout");
static_assert (offsetof (OEM_PARAMETER_REQUEST, Fixed8) == 8, "parameter request layout");
static_assert (offsetof (OEM_PARAMETER_REQUEST, Fixed10) == 10, "parameter request layout");
static_assert (offsetof (OEM_PARAMETER_REQUEST, Fixed12) == 12, "parameter request layout");
static_assert (offsetof (OEM_PARAMETER_REQUEST, Fixed13) == 13, "parameter request layout");
static_assert (offsetof (OEM_PARAMETER_REQUEST, Fixed14) == 14, "parameter request layout");
static_assert (offsetof (OEM_PARAMETER_REQUEST, ItemIndex) == 15, "parameter request layout");
static_assert (offsetof (OEM_PARAMETER_REQUEST, Fixed16) == 16, "parameter request layout");
static_assert (offsetof (OEM_PARAMETER_REQUEST, Fixed17) == 17, "parameter request layout");
static_assert (offsetof (OEM_PARAMETER_REQUEST, DataLength) == 18, "parameter request layout");
static_assert (offsetof (OEM_PARAMETER_REQUEST, Data) == 19, "parameter request layout");
static_assert (sizeof (OEM_PARAMETER_REQUEST) == 67, "parameter request is 67 bytes");

#define OEM_PARAMETER_BOOT_TYPE    0x0052
#define OEM_PARAMETER_TPM_INFO     0x0037
#define OEM_BOOT_TYPE_REQUEST_SIZE 20

// All builds.
EFI_STATUS EFIAPI IpmiLibExecuteIpmiCmd (IN UINT8      NetFn,
                                         IN UINT8      Cmd,
                                         IN VOID      *Request,
                                         IN UINT8      RequestSize,
                                         OUT VOID     *Response,
                                         IN OUT UINT8 *ResponseSize);
// Writes the OEM header (E1 B4 00, SubCommand) at Request.
VOID EFIAPI IpmiLibSetOemHeader (OUT VOID *Request, IN UINT8 SubCommand);
// Response: 5 bytes, completion code then the time (u32, seconds since 1970).
EFI_STATUS EFIAPI IpmiLibGetSelTime (OUT UINT8 *Response);
EFI_STATUS EFIAPI IpmiLibReportShutdownToBMC (VOID);

// DXE and PEI.
EFI_STATUS EFIAPI IpmiLibReportSetupChange (IN CONST CHAR8 *Text, IN UINT8 Length, IN UINT8 Level);
EFI_STATUS EFIAPI IpmiLibReportFDMInfoToBMC (IN OUT UINT8 *Record, IN UINT8 Length);

// SMM and DXE.
EFI_STATUS EFIAPI IpmiLibSendBbuOperationLog (IN CONST CHAR8 *Format, ...);

// DXE.
EFI_STATUS EFIAPI IpmiLibSetCurrentUnderReportPara (IN UINT8 Value, IN UINT32 SocketBitmap);
EFI_STATUS EFIAPI SendTpmInfoToBmc (IN VOID *Request, IN UINT8 Length);

// PEI.
EFI_STATUS EFIAPI IpmiLibSetShowBootModeToBMC (IN UINT8 Value);
EFI_STATUS EFIAPI IpmiLibGetBoardType (IN UINT8 Index, OUT UINT8 *Type);
// Response: 2 bytes, completion code then the flags (bit 0: recovery requested).
EFI_STATUS EFIAPI IpmiLibGetBmcBootOption (OUT UINT8 *Response);
EFI_STATUS EFIAPI IpmiBmcFeatureLibSetRecoveryStatus (IN UINT8 A, IN UINT8 B);

#endif
