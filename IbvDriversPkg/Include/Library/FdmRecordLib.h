// Fault-diagnosis (FDM) record framing: the 258-byte message whose first four bytes the OEM IPMI
// library writes, then Type, Length and Length data bytes.
#ifndef FDM_RECORD_LIB_H
#define FDM_RECORD_LIB_H

#include <Uefi/UefiBaseType.h>

#define FDM_MESSAGE_SIZE 258
#define FDM_HEADER_SIZE  6
#define FDM_DATA_ROOM    (FDM_MESSAGE_SIZE - FDM_HEADER_SIZE)

#define FDM_TYPE_CPU_STACK     1
#define FDM_TYPE_RAS_SETUP     2
#define FDM_TYPE_PLATFORM      3
#define FDM_TYPE_PCIE_RESOURCE 5

#pragma pack(push, 1)
typedef struct {
  UINT8 OemHeader[4]; // enterprise number and sub-command, written by the sender
  UINT8 Type;
  UINT8 Length;
  UINT8 Data[FDM_DATA_ROOM];
} FDM_MESSAGE;
#pragma pack(pop)
static_assert (OFFSET_OF (FDM_MESSAGE, Type) == 4, "type at 4");
static_assert (OFFSET_OF (FDM_MESSAGE, Length) == 5, "length at 5");
static_assert (OFFSET_OF (FDM_MESSAGE, Data) == 6, "data at 6");
static_assert (sizeof (FDM_MESSAGE) == FDM_MESSAGE_SIZE, "FDM message is 258 bytes");

/**
  Zeroes the whole message and sets its type and length.

  @param[out] Message  The message to set up.
  @param[in]  Type     The record type (FDM_TYPE_...).
  @param[in]  Length   The data bytes the record carries.
**/
VOID EFIAPI FdmInitMessage (OUT FDM_MESSAGE *Message, IN UINT8 Type, IN UINT8 Length);

/**
  Copies Size bytes into the message's data from Offset on, bounded by the data room.

  @param[in, out] Message  The message to fill.
  @param[in]      Offset   Where in the data the bytes go.
  @param[in]      Data     The bytes to copy.
  @param[in]      Size     Bytes to copy.

  @retval EFI_SUCCESS            The bytes were copied.
  @retval EFI_INVALID_PARAMETER  Offset is past the data room.
  @retval others                 As MemCpyS returns for the room left after Offset.
**/
EFI_STATUS EFIAPI FdmCopyData (IN OUT FDM_MESSAGE *Message, IN UINTN Offset, IN CONST VOID *Data, IN UINTN Size);

/**
  Sends the message to the BMC: the header and Length data bytes (6 + Length request bytes), the
  OEM header written by the OEM IPMI library.

  @param[in, out] Message  The message; its OEM header is written before the send.

  @return  The status of IpmiLibReportFDMInfoToBMC.
**/
EFI_STATUS EFIAPI FdmSendMessage (IN OUT FDM_MESSAGE *Message);

#endif
