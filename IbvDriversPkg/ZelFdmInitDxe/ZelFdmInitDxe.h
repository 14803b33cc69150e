// Fault-diagnosis record of DXE: the PCIe resources (identity, configuration window, MMIO ranges) of
// the IIO root ports, PCH root ports and onboard PCH functions, framed by start and end messages.
#ifndef ZEL_FDM_INIT_DXE_H
#define ZEL_FDM_INIT_DXE_H

#include <Uefi.h>

#define FDM_PCIE_PHASE_START  1
#define FDM_PCIE_PHASE_RECORD 2
#define FDM_PCIE_PHASE_END    3

#define PCI_RES_BRIDGE_RANGES       2
#define PCI_RES_ENDPOINT_RANGES     6
#define PCI_RES_SOCKET_PCH          0xFE
#define PCI_RES_COMPONENT_ROOT_PORT 0xFF
#define PCI_RES_COMPONENT_ONBOARD   0x27
#define PCI_RES_COMPONENT_NIC       0x0D

#pragma pack(push, 1)
typedef struct {
  UINT64 Base;
  UINT64 Limit; // inclusive; an empty range is 0, 0
} PCI_RES_RANGE;

typedef struct {
  UINT8         Segment;
  UINT8         SocketId;
  UINT8         Bus;
  UINT8         Device;
  UINT8         Function;
  UINT8         GroupId;
  UINT8         ComponentType;
  UINT8         SlotId;
  UINT16        VendorID;
  UINT16        DeviceID;
  UINT8         SecBus;
  UINT8         SubBus;
  UINT8         ChipNum;
  UINT8         Reserved0;
  UINT32        PciCfgLowBaseAddrStart;
  UINT32        PciCfgLowBaseAddrEnd;
  UINT64        PciCfgHighBaseAddrStart;
  UINT64        PciCfgHighBaseAddrEnd;
  UINT8         Reserved1[7];
  UINT8         MMIOMaxCount;
  PCI_RES_RANGE MMIORange[PCI_RES_ENDPOINT_RANGES];
} PCI_RES;
#pragma pack(pop)
static_assert (OFFSET_OF (PCI_RES, VendorID) == 8, "VendorID at 8");
static_assert (OFFSET_OF (PCI_RES, SecBus) == 12, "SecBus at 12");
static_assert (OFFSET_OF (PCI_RES, ChipNum) == 14, "ChipNum at 14");
static_assert (OFFSET_OF (PCI_RES, PciCfgLowBaseAddrStart) == 16, "configuration window at 16");
static_assert (OFFSET_OF (PCI_RES, PciCfgHighBaseAddrStart) == 24, "high window at 24");
static_assert (OFFSET_OF (PCI_RES, PciCfgHighBaseAddrEnd) == 32, "high window end at 32");
static_assert (OFFSET_OF (PCI_RES, MMIOMaxCount) == 47, "MMIOMaxCount at 47");
static_assert (OFFSET_OF (PCI_RES, MMIORange) == 48, "ranges at 48");
static_assert (sizeof (PCI_RES) == 144, "an endpoint record is 144 bytes");
// A bridge sends the record up to its two ranges.
#define PCI_RES_BRIDGE_SIZE (OFFSET_OF (PCI_RES, MMIORange) + PCI_RES_BRIDGE_RANGES * sizeof (PCI_RES_RANGE))
static_assert (PCI_RES_BRIDGE_SIZE == 80, "a bridge record is 80 bytes");

typedef enum {
  PciBarTypeUnknown,
  PciBarTypeIo16,
  PciBarTypeIo32,
  PciBarTypeMem32,
  PciBarTypePMem32,
  PciBarTypeMem64,
  PciBarTypePMem64
} PCI_BAR_TYPE;

typedef struct {
  PCI_BAR_TYPE Type;
  UINT64       Base;
  UINT64       Size; // 0: empty slot
} PCI_BAR_INFO;

// One row of mOnboardDeviceTable: an onboard function and its slot id; a row of 0xFF ends the table.
typedef struct {
  UINT8 Reserved;
  UINT8 Bus;
  UINT8 Device;
  UINT8 Function;
  UINT8 SlotId;
  UINT8 End;
} ONBOARD_DEVICE_ROW;
static_assert (sizeof (ONBOARD_DEVICE_ROW) == 6, "a table row is 6 bytes");

extern CONST ONBOARD_DEVICE_ROW mOnboardDeviceTable[];

EFI_STATUS EFIAPI ZelFdmInitDxeEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI ReportPcieMmioToBmc (VOID);
VOID EFIAPI       ReportPcieIioPortMmioToBmc (IN UINT8 ComponentType, IN UINT8 SlotId, IN UINT8 ChipNum);
EFI_STATUS EFIAPI GetPcieResource (IN UINT8 SocketId,
                                   IN UINT8 Bus,
                                   IN UINT8 Device,
                                   IN UINT8 Function,
                                   IN UINT8 ComponentType,
                                   IN UINT8 SlotId,
                                   IN UINT8 ChipNum,
                                   IN UINT8 Segment);
EFI_STATUS EFIAPI ReportBoardNetCardMmioToBmc (VOID);
EFI_STATUS EFIAPI InitOnboardDevicePath (OUT UINTN *Count, OUT EFI_DEVICE_PATH_PROTOCOL ***List);
EFI_STATUS EFIAPI GetNicBDFNum (IN EFI_DEVICE_PATH_PROTOCOL *DevicePath,
                                OUT UINTN                   *Segment,
                                OUT UINTN                   *Bus,
                                OUT UINTN                   *Device,
                                OUT UINTN                   *Function);

// Configuration-space decoding (PciResource.cpp), on the function at Segment/Bus/Device/Function.
BOOLEAN EFIAPI IsPciFunctionPresent (IN UINT8 Segment, IN UINT8 Bus, IN UINT8 Device, IN UINT8 Function);
BOOLEAN EFIAPI IsPciToPciBridge (IN UINT8 Segment, IN UINT8 Bus, IN UINT8 Device, IN UINT8 Function);
// Sizes the BAR at BarOffset: TRUE when any bit took the all-ones write. Saved and Mask out.
BOOLEAN EFIAPI PciBarSize (IN UINT64 BarAddress, OUT UINT32 *Saved, OUT UINT32 *Mask);
// Decodes the BAR at BarOffset into Bar; returns the offset of the next BAR register.
UINT32 EFIAPI PciGetBarInfo (IN UINT8          Segment,
                             IN UINT8          Bus,
                             IN UINT8          Device,
                             IN UINT8          Function,
                             IN UINT32         BarOffset,
                             OUT PCI_BAR_INFO *Bar);
VOID EFIAPI   PciGetIoBarInfo (IN UINT32 Saved, IN UINT32 Mask, OUT PCI_BAR_INFO *Bar);
VOID EFIAPI   FillEndpointMmioRanges (IN CONST PCI_BAR_INFO *Bars, OUT PCI_RES *Res);
VOID EFIAPI
FillBridgeMmioWindows (IN UINT8 Segment, IN UINT8 Bus, IN UINT8 Device, IN UINT8 Function, OUT PCI_RES *Res);

#endif
