// FDM records 1 to 3 to the BMC at every boot.
#include "ZelFdmInitPei.h"

#include <Guid/UpiHostData.h>
#include <Library/BaseMemoryLib.h>
#include <Library/CpuAndRevisionLib.h>
#include <Library/DebugLib.h>
#include <Library/FdmRecordLib.h>
#include <Library/KernelConfigLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PeiServicesLib.h>
#include <Ppi/ReadOnlyVariable2.h>

// Gathers three small payloads during PEI and sends each to the BMC as its own message. The entry
// point runs the reports one after another; they share no state, and each fills an FDM_MESSAGE on
// its own stack and hands it to SendRecord. The CPU stack and setup reports send nothing when
// their source cannot be read. Send failures are logged and dropped, so the entry point returns
// success whatever becomes of the messages.
#define CPU_STACK_SOCKET_BYTES 7
// Setup bytes of the RAS switches.
#define SETUP_SYSTEM_ERROR_EN 427
#define SETUP_POISON_EN       429
#define SETUP_VIRAL_EN        430
#define SETUP_EMCA_CSMI_EN    438
#define SETUP_RAS_BYTE_442    442
#define SETUP_IOMCA_EN        486
// The highest offset read from Setup, from which the minimum size is derived: 959 + 1 = 960 bytes.
// A switch added beyond it must raise that minimum too, or the size check no longer covers it.
#define SETUP_FDM             959
// A Setup shorter than the last switch read is no configuration at all.
#define SETUP_MIN_SIZE (SETUP_FDM + 1)
#define FDM_CPU_TYPE_0 5
#define FDM_CPU_TYPE_4 6

// Reads a variable in two calls: the first passes size 0 and no buffer, so that
// EFI_BUFFER_TOO_SMALL brings back the size to allocate. Size is written only when the data was
// read, while Buffer is NULL on every failure after the argument check. On success the caller owns
// the pool buffer and must free it.
EFI_STATUS EFIAPI
GetSetupVariablePei (IN CONST CHAR16 *Name, IN CONST EFI_GUID *Guid, OUT UINTN *Size, OUT VOID **Buffer)
{
  if (Size == NULL || Buffer == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  *Buffer = NULL;
  EFI_PEI_READ_ONLY_VARIABLE2_PPI *Variables = NULL;
  if (EFI_ERROR (PeiServicesLocatePpi (&gEfiPeiReadOnlyVariable2PpiGuid, 0, NULL, (VOID **)&Variables))) {
    return EFI_UNSUPPORTED;
  }
  UINTN      DataSize = 0;
  EFI_STATUS Status = Variables->GetVariable (Variables, Name, Guid, NULL, &DataSize, NULL);
  // Any other result, such as EFI_NOT_FOUND, goes back unchanged with Buffer still NULL, so the
  // caller has to look at the pointer and not only at the status.
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return Status;
  }
  VOID *Data = AllocateZeroPool (DataSize);
  if (Data == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = Variables->GetVariable (Variables, Name, Guid, NULL, &DataSize, Data);
  if (EFI_ERROR (Status)) {
    FreePool (Data);
    return Status;
  }
  *Size = DataSize;
  *Buffer = Data;
  return EFI_SUCCESS;
}

STATIC VOID
SendRecord (IN FDM_MESSAGE *Message, IN CONST CHAR8 *Caller)
{
  EFI_STATUS Status = FdmSendMessage (Message);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a] - IpmiLibReportFDMInfoToBMC Status = %r\n", Caller, Status));
  }
}

// Byte 0 holds the CPU count, followed by one 7-byte slot per socket, placed by socket number and
// not by order of presence. Without UPI host data the count and segments are sent as 0; without
// bus information no record goes out.
VOID EFIAPI
ZelFDMCpuStackInfoReport (VOID)
{
  UINT8 Data[FDM_CPU_STACK_LENGTH];
  ZeroMem (Data, sizeof (Data));
  CONST UPI_HOST_DATA *Upi = GetUpiHostData ();
  Data[0] = Upi != NULL ? Upi->numCpus : 0;
  CPU_BUS_INFO BusInfo;
  if (EFI_ERROR (GetCpuBusInfo (&BusInfo))) {
    return;
  }
  DEBUG ((DEBUG_INFO, "CpuBusInfo.numCpus             =  0x%x\n", Data[0]));
  DEBUG ((DEBUG_INFO, "CpuBusInfo.socketPresentBitMap =  0x%x\n", BusInfo.socketPresentBitMap));
  for (UINTN Socket = 0; Socket < MAX_SOCKET; Socket++) {
    // The slot of an absent socket stays all zero from ZeroMem, unlike an absent stack of a
    // present socket, which reads 0xFF.
    if ((BusInfo.socketPresentBitMap & (1u << Socket)) == 0) {
      continue;
    }
    CONST CPU_STACK_INFO *Stack = &BusInfo.CpuStackInfo[Socket];
    // Socket 2 starts at byte 1 + 7 * 2 = 15: its segment is at 15 and the bus of its stack 0 at
    // 16. A slot has room for six stacks, so a larger MAX_IIO_STACK needs a larger slot and
    // record.
    UINT8                *Out = &Data[1 + CPU_STACK_SOCKET_BYTES * Socket];
    Out[0] = Upi != NULL ? Upi->SegmentSocket[Socket] : 0;
    DEBUG ((DEBUG_INFO, "CpuStackInfo[%d].stackPresentBitmap =  0x%x\n", (INT32)Socket, Stack->stackPresentBitmap));
    DEBUG ((DEBUG_INFO, "CpuStackInfo[%d].SegmentSocket     = 0x%x\n", (INT32)Socket, Out[0]));
    for (UINTN Index = 0; Index < MAX_IIO_STACK; Index++) {
      // 0xFF marks a missing stack because 0 is a valid bus number.
      Out[1 + Index] = (Stack->stackPresentBitmap & (1u << Index)) != 0 ? Stack->StackBus[Index] : 0xFF;
      DEBUG ((DEBUG_INFO, "CpuStackInfo[%d].StackBus[%d]      = 0x%x\n", (INT32)Socket, (INT32)Index, Out[1 + Index]));
    }
  }
  FDM_MESSAGE Message;
  FdmInitMessage (&Message, FDM_TYPE_CPU_STACK, FDM_CPU_STACK_LENGTH);
  EFI_STATUS Status = FdmCopyData (&Message, 0, Data, sizeof (Data));
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "MemCpyS CpuStackInfo, Status: 0x%x\n", Status));
  }
  SendRecord (&Message, __FUNCTION__);
}

VOID EFIAPI
ZelFDMSetupInfoReport (VOID)
{
  UINTN      Size = 0;
  UINT8     *Setup = NULL;
  EFI_STATUS Status = GetSetupVariablePei (u"Setup", &gSetupVariableGuid, &Size, (VOID **)&Setup);
  // The switches lie up to byte 959: a shorter Setup is not this board's configuration.
  if (!EFI_ERROR (Status) && Size < SETUP_MIN_SIZE) {
    FreePool (Setup);
    Setup = NULL;
  }
  if (Setup == NULL) {
    DEBUG ((DEBUG_ERROR, "[%a]: get SystemConfiguration fail\n", __FUNCTION__));
    return;
  }
  DEBUG ((DEBUG_INFO, "SystemConfiguration->SystemErrorEn = %x \n", Setup[SETUP_SYSTEM_ERROR_EN]));
  DEBUG ((DEBUG_INFO, "SystemConfiguration->FDM           = %x \n", Setup[SETUP_FDM]));
  DEBUG ((DEBUG_INFO, "SystemConfiguration->EMcaCSmiEn    = %x \n", Setup[SETUP_EMCA_CSMI_EN]));
  DEBUG ((DEBUG_INFO, "SystemConfiguration->IoMcaEn       = %x \n", Setup[SETUP_IOMCA_EN]));
  DEBUG ((DEBUG_INFO, "SystemConfiguration->ViralEn       = %x \n", Setup[SETUP_VIRAL_EN]));
  DEBUG ((DEBUG_INFO, "SystemConfiguration->PoisonEn      = %x \n", Setup[SETUP_POISON_EN]));
  UINT8 Data[FDM_RAS_SETUP_LENGTH];
  ZeroMem (Data, sizeof (Data));
  // SystemErrorEn gates the whole group: when it is 0, bytes 0 to 5 are sent as zero whatever the
  // single switches hold.
  if (Setup[SETUP_SYSTEM_ERROR_EN] != 0) {
    Data[0] = Setup[SETUP_FDM];
    Data[1] = Setup[SETUP_EMCA_CSMI_EN];
    Data[2] = Setup[SETUP_IOMCA_EN];
    Data[3] = Setup[SETUP_VIRAL_EN];
    Data[4] = Setup[SETUP_POISON_EN];
    Data[5] = Setup[SETUP_RAS_BYTE_442];
  }
  // Set in both cases; byte 6 stays 0.
  Data[7] = 0xFF;
  FDM_MESSAGE Message;
  FdmInitMessage (&Message, FDM_TYPE_RAS_SETUP, FDM_RAS_SETUP_LENGTH);
  Status = FdmCopyData (&Message, 0, Data, sizeof (Data));
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Report Setup Info, Status: 0x%x\n", Status));
  }
  SendRecord (&Message, __FUNCTION__);
  FreePool (Setup);
}

VOID EFIAPI
ZelFDMPlateformInfoReport (VOID)
{
  UINT8 CpuType = 0;
  // CPU_TYPE_2 and unlisted processors both leave CpuType at 0, so only the debug log tells them
  // apart.
  if (IsCpuAndRevision (CPU_TYPE_0, REV_ALL)) {
    CpuType = FDM_CPU_TYPE_0;
  } else if (IsCpuAndRevision (CPU_TYPE_4, REV_ALL)) {
    CpuType = FDM_CPU_TYPE_4;
    DEBUG ((DEBUG_INFO, "[FDM20] cpuType = ICXSP\n"));
  } else if (IsCpuAndRevision (CPU_TYPE_2, REV_ALL)) {
    DEBUG ((DEBUG_INFO, "[FDM20] cpuType = CPX\n"));
  } else {
    DEBUG ((DEBUG_INFO, "[FDM20] cpuType = Other\n"));
  }
  FDM_MESSAGE Message;
  FdmInitMessage (&Message, FDM_TYPE_PLATFORM, FDM_PLATFORM_LENGTH);
  Message.Data[0] = CpuType;
  SendRecord (&Message, __FUNCTION__);
}

EFI_STATUS EFIAPI
ZelFdmInitPeimEntry (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices)
{
  (VOID) FileHandle;
  (VOID) PeiServices;
  DEBUG ((DEBUG_INFO, "[%a] - Start\n", __FUNCTION__));
  ZelFDMCpuStackInfoReport ();
  ZelFDMSetupInfoReport ();
  ZelFDMPlateformInfoReport ();
  DEBUG ((DEBUG_INFO, "[%a] - End\n", __FUNCTION__));
  return EFI_SUCCESS;
}
