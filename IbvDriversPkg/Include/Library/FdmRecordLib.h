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

// Zeroes the message and sets its type and length.
VOID EFIAPI FdmInitMessage (OUT FDM_MESSAGE *Message, IN UINT8 Type, IN UINT8 Length);
// Copies Size bytes to data offset Offset, bounded by the data room (MemCpyS's status).
EFI_STATUS EFIAPI FdmCopyData (IN OUT FDM_MESSAGE *Message, IN UINTN Offset, IN CONST VOID *Data, IN UINTN Size);
// Sends the header and Length data bytes (6 + Length request bytes).
EFI_STATUS EFIAPI FdmSendMessage (IN OUT FDM_MESSAGE *Message);

#endif
