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
static_assert (OFFSET_OF (OEM_PARAMETER_REQUEST, ParameterId) == 4, "parameter request layout");
static_assert (OFFSET_OF (OEM_PARAMETER_REQUEST, Fixed6) == 6, "parameter request layout");
static_assert (OFFSET_OF (OEM_PARAMETER_REQUEST, Fixed7) == 7, "parameter request layout");
static_assert (OFFSET_OF (OEM_PARAMETER_REQUEST, Fixed8) == 8, "parameter request layout");
static_assert (OFFSET_OF (OEM_PARAMETER_REQUEST, Fixed10) == 10, "parameter request layout");
static_assert (OFFSET_OF (OEM_PARAMETER_REQUEST, Fixed12) == 12, "parameter request layout");
static_assert (OFFSET_OF (OEM_PARAMETER_REQUEST, Fixed13) == 13, "parameter request layout");
static_assert (OFFSET_OF (OEM_PARAMETER_REQUEST, Fixed14) == 14, "parameter request layout");
static_assert (OFFSET_OF (OEM_PARAMETER_REQUEST, ItemIndex) == 15, "parameter request layout");
static_assert (OFFSET_OF (OEM_PARAMETER_REQUEST, Fixed16) == 16, "parameter request layout");
static_assert (OFFSET_OF (OEM_PARAMETER_REQUEST, Fixed17) == 17, "parameter request layout");
static_assert (OFFSET_OF (OEM_PARAMETER_REQUEST, DataLength) == 18, "parameter request layout");
static_assert (OFFSET_OF (OEM_PARAMETER_REQUEST, Data) == 19, "parameter request layout");
static_assert (sizeof (OEM_PARAMETER_REQUEST) == 67, "parameter request is 67 bytes");

#define OEM_PARAMETER_BOOT_TYPE    0x0052
#define OEM_PARAMETER_TPM_INFO     0x0037
#define OEM_BOOT_TYPE_REQUEST_SIZE 20

// All builds.

/**
  Sends one IPMI request to the BMC through the code base's IPMI service of the build (the DXE or
  SMM IPMI protocol, located once and kept, or the PEI IPMI PPI, located on every call).

  @param[in]      NetFn         The network function.
  @param[in]      Cmd           The command.
  @param[in]      Request       The request bytes.
  @param[in]      RequestSize   Bytes in Request.
  @param[out]     Response      The answer, completion code first.
  @param[in, out] ResponseSize  Room in Response on input, bytes of the answer on output.

  @retval EFI_SUCCESS  The BMC answered.
  @retval others       The service could not be located, or its status for the request.
**/
EFI_STATUS EFIAPI IpmiLibExecuteIpmiCmd (IN UINT8      NetFn,
                                         IN UINT8      Cmd,
                                         IN VOID      *Request,
                                         IN UINT8      RequestSize,
                                         OUT VOID     *Response,
                                         IN OUT UINT8 *ResponseSize);

/**
  Writes the OEM header (E1 B4 00, SubCommand) at the start of a request.

  @param[out] Request     The request; its first four bytes are written.
  @param[in]  SubCommand  The OEM sub-command (OEM_SUBCMD_...).
**/
VOID EFIAPI IpmiLibSetOemHeader (OUT VOID *Request, IN UINT8 SubCommand);

/**
  Reads the BMC's SEL time.

  @param[out] Response  5 bytes: completion code, then the time (u32, seconds since 1970).

  @retval EFI_SUCCESS            Response holds the time.
  @retval EFI_INVALID_PARAMETER  Response is NULL.
  @retval EFI_DEVICE_ERROR       The answer is shorter than 5 bytes or its completion code is not 0.
  @retval others                 As IpmiLibExecuteIpmiCmd returns.
**/
EFI_STATUS EFIAPI IpmiLibGetSelTime (OUT UINT8 *Response);

/**
  Reports a shutdown to the BMC: sub-command 0x56 with bytes 00 02 at 4 and 01 at 9 of a 10-byte
  request.

  @return  The status of IpmiLibExecuteIpmiCmd; the completion code is not checked.
**/
EFI_STATUS EFIAPI IpmiLibReportShutdownToBMC (VOID);

// DXE and PEI.

/**
  Sends one line to the BMC's event log: the level byte, then at most OEM_EVENT_LINE_MAX_TEXT text
  bytes (a longer text is cut). The request is tried up to three times.

  @param[in] Text    The text, not necessarily terminated.
  @param[in] Length  Bytes of Text.
  @param[in] Level   The event level byte.

  @retval EFI_SUCCESS            The BMC took the line.
  @retval EFI_INVALID_PARAMETER  Text is NULL.
  @retval others                 The status of the last try.
**/
EFI_STATUS EFIAPI IpmiLibReportSetupChange (IN CONST CHAR8 *Text, IN UINT8 Length, IN UINT8 Level);

/**
  Sends a fault-diagnosis record to the BMC: the OEM header (sub-command 0x17) is written over the
  record's first four bytes, then Length bytes go out. Waits 10 ms after the request.

  @param[in, out] Record  The record, with room for the OEM header at its start.
  @param[in]      Length  Bytes to send, the header included.

  @retval EFI_SUCCESS            The BMC answered.
  @retval EFI_UNSUPPORTED        Record is NULL.
  @retval EFI_INVALID_PARAMETER  Length is shorter than the OEM header.
  @retval others                 As IpmiLibExecuteIpmiCmd returns.
**/
EFI_STATUS EFIAPI IpmiLibReportFDMInfoToBMC (IN OUT UINT8 *Record, IN UINT8 Length);

// SMM and DXE.

/**
  Sends a RAM backup line to the BMC's event log: "BIOS,[BBU]", the formatted text (cut to 238
  characters), a closing comma and a NUL, at level 1.

  @param[in] Format  The PrintLib format string.
  @param[in] ...     The format's arguments.

  @retval EFI_SUCCESS            The BMC answered.
  @retval EFI_INVALID_PARAMETER  Format is NULL or the text is empty.
  @retval EFI_DEVICE_ERROR       The line could not be built.
  @retval others                 As IpmiLibExecuteIpmiCmd returns.
**/
EFI_STATUS EFIAPI IpmiLibSendBbuOperationLog (IN CONST CHAR8 *Format, ...);

// DXE.

/**
  Sets the current-under report parameter (sub-command 0x2C): the socket bitmap, then Value once
  for each of sockets 0 to 3 whose bit is set.

  @param[in] Value         The setting of each selected socket.
  @param[in] SocketBitmap  The sockets, bit n for socket n.

  @return  The status of IpmiLibExecuteIpmiCmd; the completion code is not checked.
**/
EFI_STATUS EFIAPI IpmiLibSetCurrentUnderReportPara (IN UINT8 Value, IN UINT32 SocketBitmap);

/**
  Sends the caller's TPM information request (a parameter request for OEM_PARAMETER_TPM_INFO) as
  built.

  @param[in] Request  The request, OEM header included.
  @param[in] Length   Bytes of Request.

  @return  The status of IpmiLibExecuteIpmiCmd; the completion code is not checked.
**/
EFI_STATUS EFIAPI SendTpmInfoToBmc (IN VOID *Request, IN UINT8 Length);

// PEI.

/**
  Shows the boot mode on the BMC: item 5 of parameter 0x0052 set to Value, in the 20-byte
  variant of the parameter request.

  @param[in] Value  The boot mode byte.

  @return  The status of IpmiLibExecuteIpmiCmd; the completion code is not checked.
**/
EFI_STATUS EFIAPI IpmiLibSetShowBootModeToBMC (IN UINT8 Value);

/**
  Asks the BMC for the type of a board (E1 B4 00 27 58 Index 06 00 02).

  @param[in]  Index  The board to ask about.
  @param[out] Type   The type, response byte 5.

  @retval EFI_SUCCESS            Type holds the board type.
  @retval EFI_INVALID_PARAMETER  Type is NULL.
  @retval EFI_DEVICE_ERROR       The answer is too short or its completion code is not 0.
  @retval others                 As IpmiLibExecuteIpmiCmd returns.
**/
EFI_STATUS EFIAPI IpmiLibGetBoardType (IN UINT8 Index, OUT UINT8 *Type);

/**
  Reads the BMC boot option of the code base's IPMI feature, when its PCD enables the query.

  @param[out] Response  2 bytes: completion code, then the flags (bit 0: recovery requested).

  @retval EFI_SUCCESS            Response holds the flags.
  @retval EFI_INVALID_PARAMETER  Response is NULL.
  @retval EFI_UNSUPPORTED        The query is disabled.
  @retval EFI_DEVICE_ERROR       The answer is too short or its completion code is not 0.
  @retval others                 As IpmiLibExecuteIpmiCmd returns.
**/
EFI_STATUS EFIAPI IpmiLibGetBmcBootOption (OUT UINT8 *Response);

/**
  Sets the recovery status through the code base's BMC-feature PPI.

  @param[in] RecoveryStatus  The recovery status to set.
  @param[in] RecoveryType    The recovery type it applies to.

  @retval EFI_SUCCESS  The PPI set the status.
  @retval others       The PPI could not be located, or its status.
**/
EFI_STATUS EFIAPI IpmiBmcFeatureLibSetRecoveryStatus (IN UINT8 RecoveryStatus, IN UINT8 RecoveryType);

#endif
