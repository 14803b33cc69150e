// FDM record type 5 at every boot: the PCIe resources of the platform's root ports and onboard
// functions, so the BMC can map later errors to them.
#include "ZelFdmInitDxe.h"

#include <Guid/UpiHostData.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/FdmRecordLib.h>
#include <Library/PcdLib.h>
#include <Library/PciSegmentLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/IioUds.h>
#include <Protocol/PciIo.h>
#include <ZelPlatformPcd.h>

// Pause after the start message and after each record, before the next message goes out.
#define FDM_STALL_US               1000
#define PCH_ROOT_PORTS             20
#define IIO_FIRST_PORT_DEVICE      2
#define IIO_LAST_PORT_DEVICE       5
// 256 MiB is the configuration space of one segment: 256 buses of 32 devices with 8 functions, 4
// KiB each.
#define PCI_CFG_WINDOW_SIZE        0x10000000
#define PCI_BRIDGE_SECONDARY_BUS   0x19
#define PCI_BRIDGE_SUBORDINATE_BUS 0x1A
#define FDM_RECORD_DATA_OFFSET     1 // after the phase byte

// ReportPcieMmioToBmc walks this until a row with Reserved or Bus at 0xFF, or End other than 0, so
// the last row must stay last and new rows go before it. Functions that are absent on a board may
// be listed, because GetPcieResource sends nothing for them. The SlotId values are distinct, which
// tells the onboard records apart.
CONST ONBOARD_DEVICE_ROW mOnboardDeviceTable[] = {
  { .Reserved = 0, .Bus = 0, .Device = 0x1F, .Function = 0, .SlotId = 1, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x17, .Function = 0, .SlotId = 2, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x11, .Function = 5, .SlotId = 3, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x14, .Function = 0, .SlotId = 4, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x1F, .Function = 6, .SlotId = 5, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x14, .Function = 2, .SlotId = 6, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x1F, .Function = 4, .SlotId = 7, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x16, .Function = 0, .SlotId = 8, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x16, .Function = 1, .SlotId = 9, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x16, .Function = 4, .SlotId = 10, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x1F, .Function = 7, .SlotId = 11, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x1F, .Function = 5, .SlotId = 12, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x15, .Function = 0, .SlotId = 13, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x1F, .Function = 2, .SlotId = 14, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x1F, .Function = 1, .SlotId = 15, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x13, .Function = 0, .SlotId = 16, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x1F, .Function = 3, .SlotId = 17, .End = 0 },
  { .Reserved = 0, .Bus = 0, .Device = 0x14, .Function = 3, .SlotId = 18, .End = 0 },
  { .Reserved = 0xFF, .Bus = 0xFF, .Device = 0xFF, .Function = 0xFF, .SlotId = 0xFF, .End = 0xFF },
};

// Set by ReportPcieMmioToBmc before anything else runs. GetPcieResource and
// ReportPcieIioPortMmioToBmc use it without a check, so neither may be called before the protocol
// has been located.
STATIC EFI_IIO_UDS_PROTOCOL *mIioUds = NULL;

// Start and end markers carry the phase byte as their only data, hence the length of 1. Records
// put the same byte in front of a PCI_RES.
STATIC EFI_STATUS
SendPhase (IN UINT8 Phase)
{
  FDM_MESSAGE Message;
  FdmInitMessage (&Message, FDM_TYPE_PCIE_RESOURCE, 1);
  Message.Data[0] = Phase;
  return FdmSendMessage (&Message);
}

// Debug output only. The number of ranges printed comes from MMIOMaxCount, so that field must be
// set before the call.
STATIC VOID
LogRecord (IN CONST PCI_RES *Res, IN BOOLEAN Bridge)
{
  DEBUG ((DEBUG_INFO, Bridge ? " ===== FDM PCIe Root Bridge MMIO Resource Report ======\n"
                             : " ===== FDM PCIe End-Point Device MMIO Resource Report ======\n"));
  DEBUG ((DEBUG_INFO, "     PciRes.Segment                  = 0x%02x.\n", Res->Segment));
  DEBUG ((DEBUG_INFO, "     PciRes.SocketId                 = 0x%02x.\n", Res->SocketId));
  DEBUG ((DEBUG_INFO, "     PciRes.Bus                      = 0x%02x.\n", Res->Bus));
  DEBUG ((DEBUG_INFO, "     PciRes.Device                   = 0x%02x.\n", Res->Device));
  DEBUG ((DEBUG_INFO, "     PciRes.Function                 = 0x%02x.\n", Res->Function));
  DEBUG ((DEBUG_INFO, "     PciRes.GroupId                  = 0x%02x.\n", Res->GroupId));
  DEBUG ((DEBUG_INFO, "     PciRes.ComponentType            = 0x%02x.\n", Res->ComponentType));
  DEBUG ((DEBUG_INFO, "     PciRes.SlotId                   = 0x%02x.\n", Res->SlotId));
  DEBUG ((DEBUG_INFO, "     PciRes.VendorID                 = 0x%04x.\n", Res->VendorID));
  DEBUG ((DEBUG_INFO, "     PciRes.DeviceID                 = 0x%04x.\n", Res->DeviceID));
  DEBUG ((DEBUG_INFO, "     PciRes.SecBus                   = 0x%02x.\n", Res->SecBus));
  DEBUG ((DEBUG_INFO, "     PciRes.SubBus                   = 0x%02x.\n", Res->SubBus));
  DEBUG ((DEBUG_INFO, "     PciRes.ChipNum                  = 0x%02x.\n", Res->ChipNum));
  DEBUG ((DEBUG_INFO, "     PciRes.PciCfgLowBaseAddrStart   = 0x%08x.\n", Res->PciCfgLowBaseAddrStart));
  DEBUG ((DEBUG_INFO, "     PciRes.PciCfgLowBaseAddrEnd     = 0x%08x.\n", Res->PciCfgLowBaseAddrEnd));
  DEBUG ((DEBUG_INFO, "     PciRes.MMIOMaxCount             = 0x%02x.\n", Res->MMIOMaxCount));
  for (UINTN Index = 0; Index < Res->MMIOMaxCount; Index++) {
    DEBUG (
      (DEBUG_INFO, "     PciRes.MMIORange[%d].Base        = 0x%016lx.\n", (INT32)Index, Res->MMIORange[Index].Base));
    DEBUG (
      (DEBUG_INFO, "     PciRes.MMIORange[%d].Limit       = 0x%016lx.\n", (INT32)Index, Res->MMIORange[Index].Limit));
  }
  DEBUG ((DEBUG_INFO, Bridge ? " ----- FDM PCIe Root Bridge MMIO Resource Report -----\n"
                             : " ----- FDM PCIe End-Point Device MMIO Resource Report -----\n"));
}

// Builds and sends the record of one function. EFI_NOT_FOUND means the function is absent and
// nothing was sent. After that point the result is EFI_SUCCESS whatever the transport returns, and
// a send error appears only in the debug log, so one lost record does not stop the callers' loops.
EFI_STATUS EFIAPI
GetPcieResource (IN UINT8 SocketId,
                 IN UINT8 Bus,
                 IN UINT8 Device,
                 IN UINT8 Function,
                 IN UINT8 ComponentType,
                 IN UINT8 SlotId,
                 IN UINT8 ChipNum,
                 IN UINT8 Segment)
{
  DEBUG ((DEBUG_INFO, "[%a] - Start\n", __FUNCTION__));
  PCI_RES      Res;
  FDM_MESSAGE  Message;
  PCI_BAR_INFO Bars[PCI_RES_ENDPOINT_RANGES];
  // Ranges without a BAR, and the bus numbers of an endpoint, are never written below and must go
  // out as zero.
  ZeroMem (&Res, sizeof (Res));
  ZeroMem (&Message, sizeof (Message));
  ZeroMem (Bars, sizeof (Bars));
  // Has to come before the other configuration reads, which would return all ones for an absent
  // function and fill the record with them.
  if (!IsPciFunctionPresent (Segment, Bus, Device, Function)) {
    return EFI_NOT_FOUND;
  }
  Res.Segment = Segment;
  Res.SocketId = SocketId;
  Res.Bus = Bus;
  Res.Device = Device;
  Res.Function = Function;
  Res.GroupId = 1;
  Res.ComponentType = ComponentType;
  Res.SlotId = SlotId;
  Res.VendorID = PciSegmentRead16 (PCI_SEGMENT_LIB_ADDRESS (Segment, Bus, Device, Function, 0x00));
  Res.DeviceID = PciSegmentRead16 (PCI_SEGMENT_LIB_ADDRESS (Segment, Bus, Device, Function, 0x02));
  Res.ChipNum = ChipNum;
  // Each segment has its own window, placed one after the other. With a base of 0x80000000,
  // segment 1 covers 0x90000000 to 0x9FFFFFFF.
  Res.PciCfgLowBaseAddrStart = mIioUds->PlatformData.PciExpressBase + (UINT32)Segment * PCI_CFG_WINDOW_SIZE;
  Res.PciCfgLowBaseAddrEnd = Res.PciCfgLowBaseAddrStart + (PCI_CFG_WINDOW_SIZE - 1);
  Res.MMIOMaxCount = PCI_RES_ENDPOINT_RANGES;

  // The two header types part ways after the second BAR: from 0x18 on, a bridge keeps its bus
  // numbers and windows where an endpoint has more BARs. Running the BAR loop on a bridge would
  // write all ones over those registers while sizing them, so bridges are only read.
  BOOLEAN Bridge = IsPciToPciBridge (Segment, Bus, Device, Function);
  UINTN   RecordSize;
  if (Bridge) {
    Res.MMIOMaxCount = PCI_RES_BRIDGE_RANGES;
    Res.SecBus = PciSegmentRead8 (PCI_SEGMENT_LIB_ADDRESS (Segment, Bus, Device, Function, PCI_BRIDGE_SECONDARY_BUS));
    Res.SubBus = PciSegmentRead8 (PCI_SEGMENT_LIB_ADDRESS (Segment, Bus, Device, Function, PCI_BRIDGE_SUBORDINATE_BUS));
    FillBridgeMmioWindows (Segment, Bus, Device, Function, &Res);
    // A bridge record is sent with its own length, which must agree with PCI_RES_BRIDGE_RANGES and
    // the layout of PCI_RES.
    RecordSize = PCI_RES_BRIDGE_SIZE;
  } else {
    UINT32 Offset = 0x10;
    // The BARs lie at 0x10 to 0x24, so the bound of 0x25 admits the last one and stops at 0x28.
    // PciGetBarInfo moves Offset by 4 or 8: three 64-bit BARs are read at 0x10, 0x18 and 0x20 and
    // fill slots 0 to 2. The bound on Slot keeps the writes inside Bars.
    for (UINTN Slot = 0; Offset < 0x25 && Slot < PCI_RES_ENDPOINT_RANGES; Slot++) {
      Offset = PciGetBarInfo (Segment, Bus, Device, Function, Offset, &Bars[Slot]);
    }
    FillEndpointMmioRanges (Bars, &Res);
    RecordSize = sizeof (PCI_RES);
  }
  LogRecord (&Res, Bridge);

  DEBUG ((DEBUG_INFO, "[%a] - FDM PCIe MMIO Trans Transport\n", __FUNCTION__));
  // The length counts the phase byte as well as the record, and the sum has to fit in a UINT8.
  FdmInitMessage (&Message, FDM_TYPE_PCIE_RESOURCE, (UINT8)(FDM_RECORD_DATA_OFFSET + RecordSize));
  Message.Data[0] = FDM_PCIE_PHASE_RECORD;
  // The copy starts behind the phase byte; at offset 0 it would overwrite it.
  EFI_STATUS Status = FdmCopyData (&Message, FDM_RECORD_DATA_OFFSET, &Res, RecordSize);
  if (EFI_ERROR (Status)) {
    DEBUG (
      (DEBUG_ERROR, "(GetPcieResource) ERROR Code Line: %ld ReturnStatus = 0x%lx\n", (INT64)__LINE__, (UINT64)Status));
  }
  Status = FdmSendMessage (&Message);
  DEBUG ((DEBUG_INFO, "[%a] - IpmiLibReportFDMInfoToBMC Status = %r\n", __FUNCTION__, Status));
  gBS->Stall (FDM_STALL_US);
  DEBUG ((DEBUG_INFO, "[%a] - End\n", __FUNCTION__));
  return EFI_SUCCESS;
}

// Visits devices 2 to 5, function 0 only, on the bus of each present stack of each present socket.
// If the CPU bus information is not available it returns without a record, and the caller carries
// on with the PCH ports.
VOID EFIAPI
ReportPcieIioPortMmioToBmc (IN UINT8 ComponentType, IN UINT8 SlotId, IN UINT8 ChipNum)
{
  CPU_BUS_INFO BusInfo;
  if (EFI_ERROR (GetCpuBusInfo (&BusInfo))) {
    return;
  }
  CONST UPI_HOST_DATA *Upi = GetUpiHostData ();
  for (UINT8 Socket = 0; Socket < MAX_SOCKET; Socket++) {
    // One bit per socket: a bitmap of 0x5 selects sockets 0 and 2. The stack bitmap below is read
    // the same way.
    if ((BusInfo.socketPresentBitMap & (1u << Socket)) == 0) {
      continue;
    }
    // Without UPI host data all sockets are taken to be in segment 0.
    UINT8                 Segment = Upi != NULL ? Upi->SegmentSocket[Socket] : 0;
    CONST IIO_UDS_SOCKET *Uds = &mIioUds->PlatformData.Socket[Socket];
    for (UINTN Stack = 0; Stack < MAX_IIO_STACK; Stack++) {
      if ((Uds->stackPresentBitmap & (1u << Stack)) == 0) {
        continue;
      }
      UINT8 Bus = Uds->StackBus[Stack];
      for (UINT8 Device = IIO_FIRST_PORT_DEVICE; Device <= IIO_LAST_PORT_DEVICE; Device++) {
        UINT16 Vid = PciSegmentRead16 (PCI_SEGMENT_LIB_ADDRESS (Segment, Bus, Device, 0, 0x00));
        UINT16 Did = PciSegmentRead16 (PCI_SEGMENT_LIB_ADDRESS (Segment, Bus, Device, 0, 0x02));
        DEBUG ((DEBUG_INFO,
                "Segment = 0x%02x, Bus = 0x%02x, Device = 0x%02x, Function = 0x%02x, VID = 0x%02x, DID = "
                "0x%02x.\n",
                Segment, Bus, Device, 0, Vid, Did));
        // Skips device numbers with nothing behind them, so that GetPcieResource is called only
        // for ports that answered.
        if (Vid != 0xFFFF && Did != 0xFFFF) {
          GetPcieResource (Socket, Bus, Device, 0, ComponentType, SlotId, ChipNum, Segment);
        }
      }
    }
  }
}

// Both outputs must be given. On success the count is 0 and the list is NULL, so a caller may loop
// up to Count but must not read the list otherwise.
EFI_STATUS EFIAPI
InitOnboardDevicePath (OUT UINTN *Count, OUT EFI_DEVICE_PATH_PROTOCOL ***List)
{
  if (Count == NULL || List == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  // No board of this family lists onboard NICs; the id only picks the (empty) list.
  (VOID) PcdGet16 (PcdBiosId);
  *Count = 0;
  *List = NULL;
  return EFI_SUCCESS;
}

// Finds the PCI location of the device behind a device path. The outputs are valid only on
// success, because the early returns leave them unwritten.
EFI_STATUS EFIAPI
GetNicBDFNum (IN EFI_DEVICE_PATH_PROTOCOL *DevicePath,
              OUT UINTN                   *Segment,
              OUT UINTN                   *Bus,
              OUT UINTN                   *Device,
              OUT UINTN                   *Function)
{
  EFI_HANDLE                Handle = NULL;
  // LocateDevicePath moves the pointer it is given past the part it matched, so it works on a copy
  // and DevicePath keeps its value. What remains is not looked at: a path that goes on below the
  // PCI function still resolves to that function.
  EFI_DEVICE_PATH_PROTOCOL *Remaining = DevicePath;
  EFI_STATUS                Status = gBS->LocateDevicePath (&gEfiPciIoProtocolGuid, &Remaining, &Handle);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  EFI_PCI_IO_PROTOCOL *PciIo = NULL;
  Status = gBS->HandleProtocol (Handle, &gEfiPciIoProtocolGuid, (VOID **)&PciIo);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  return PciIo->GetLocation (PciIo, Segment, Bus, Device, Function);
}

// A network card whose path cannot be resolved is logged and skipped, and the rest are still
// reported. Only a failure to get the list is returned.
EFI_STATUS EFIAPI
ReportBoardNetCardMmioToBmc (VOID)
{
  UINTN                      Count = 0;
  EFI_DEVICE_PATH_PROTOCOL **List = NULL;
  EFI_STATUS                 Status = InitOnboardDevicePath (&Count, &List);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[ReportBoardNetCardMmioToBmc] InitOnboardDevicePath fail, Status = %r.\n", Status));
    return Status;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    UINTN Segment = 0;
    UINTN Bus = 0;
    UINTN Device = 0;
    UINTN Function = 0;
    Status = GetNicBDFNum (List[Index], &Segment, &Bus, &Device, &Function);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "[ReportBoardNetCardMmioToBmc] GetNicBDFNum fail, Status = %r.\n", Status));
      continue;
    }
    // The position in the list serves as the slot number, so the order of the list decides how the
    // cards are numbered in the records.
    GetPcieResource (PCI_RES_SOCKET_PCH, (UINT8)Bus, (UINT8)Device, (UINT8)Function, PCI_RES_COMPONENT_NIC,
                     (UINT8)Index, 0, (UINT8)Segment);
  }
  return EFI_SUCCESS;
}

// Sends the whole sequence: start marker, CPU root ports, PCH root ports, onboard functions,
// network cards, end marker. The protocol is located first, and if that fails nothing is sent at
// all. A failed start marker is only logged, while a failed end marker is returned to the entry
// point.
EFI_STATUS EFIAPI
ReportPcieMmioToBmc (VOID)
{
  EFI_STATUS Status = gBS->LocateProtocol (&gEfiIioUdsProtocolGuid, NULL, (VOID **)&mIioUds);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a] - Locate gEfiIioUdsProtocolGuid Protocol Failed.\n", __FUNCTION__));
    return Status;
  }
  DEBUG ((DEBUG_INFO, "[%a] - FDM PCIe MMIO Trans Statrt\n", __FUNCTION__));
  Status = SendPhase (FDM_PCIE_PHASE_START);
  DEBUG ((DEBUG_INFO, "[%a] - IpmiLibReportFDMInfoToBMC Status:0x%x\n", __FUNCTION__, Status));
  gBS->Stall (FDM_STALL_US);

  // Root ports, here and in the PCH loop, share slot 0xFF and are told apart by their location
  // fields, unlike the onboard functions, which have slot numbers of their own.
  ReportPcieIioPortMmioToBmc (PCI_RES_COMPONENT_ROOT_PORT, 0xFF, 0);

  for (UINT8 Port = 0; Port < PCH_ROOT_PORTS; Port++) {
    // Eight ports share a device number, and the low three bits of the port give the function.
    // Ports 0 to 7 are on device 0x1C, 8 to 15 on 0x1D and 16 to 19 on 0x1B, so port 17 is device
    // 0x1B, function 1.
    UINT8 Device = Port < 8 ? 0x1C : (Port < 16 ? 0x1D : 0x1B);
    UINT8 Function = Port & 7;
    DEBUG ((DEBUG_INFO, "Report Pch Pcie Mmio PortID:%d, Device:0x%x, Function:0x%x.\n", Port, Device, Function));
    GetPcieResource (PCI_RES_SOCKET_PCH, 0, Device, Function, PCI_RES_COMPONENT_ROOT_PORT, 0xFF, 0, 0);
  }
  DEBUG ((DEBUG_INFO, "Report PCH PCIE MMIO !!!!!!\n\n\n"));

  // Each of the three conditions ends the walk on its own, so an ordinary row must keep Reserved
  // and End at 0.
  for (CONST ONBOARD_DEVICE_ROW *Row = mOnboardDeviceTable; Row->Reserved != 0xFF && Row->Bus != 0xFF && Row->End == 0;
       Row++) {
    GetPcieResource (PCI_RES_SOCKET_PCH, Row->Bus, Row->Device, Row->Function, PCI_RES_COMPONENT_ONBOARD, Row->SlotId,
                     0, 0);
  }

  DEBUG ((DEBUG_INFO, "ReportPcieMmioToBmc stage5.\n"));
  // The status is logged and then replaced, so trouble with the network cards does not hold back
  // the end marker.
  Status = ReportBoardNetCardMmioToBmc ();
  DEBUG ((DEBUG_INFO, "ReportPcieMmioToBmc stage6. Status = %r.\n", Status));
  (VOID) PcdGet16 (PcdBiosId);
  DEBUG ((DEBUG_INFO, "ReportPcieMmioToBmc stage7. Status = %r.\n", EFI_SUCCESS));

  DEBUG ((DEBUG_INFO, "[%a] - FDM PCIe MMIO Trans End\n", __FUNCTION__));
  // Closes the sequence even when some functions were absent or a record could not be sent.
  Status = SendPhase (FDM_PCIE_PHASE_END);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_INFO, "[%a] - IpmiLibReportFDMInfoToBMC Status:0x%x\n", __FUNCTION__, Status));
    return Status;
  }
  DEBUG ((DEBUG_INFO, "[%a] - End\n", __FUNCTION__));
  return EFI_SUCCESS;
}

// All the work is done during the load of the driver, and no protocol is installed. The returned
// status is that of locating the protocol or of the end marker; an error makes the firmware unload
// the image, which nothing depends on by then.
EFI_STATUS EFIAPI
ZelFdmInitDxeEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  DEBUG ((DEBUG_INFO, "[%a] - Start\n", __FUNCTION__));
  EFI_STATUS Status = ReportPcieMmioToBmc ();
  DEBUG ((DEBUG_INFO, "[%a] - End\n", __FUNCTION__));
  return Status;
}
