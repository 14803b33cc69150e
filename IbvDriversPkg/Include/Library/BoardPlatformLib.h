// Board platform access: CPLD registers, CMOS banks, board identity, PCIe card board ids, the
// reset-reason report and the OEM service hooks. Built for PEI, DXE and SMM.
#ifndef ZEL_BOARD_PLATFORM_LIB_H
#define ZEL_BOARD_PLATFORM_LIB_H

#include <Guid/PcieCardBoardIdHob.h>
#include <Library/OemSvcDebugPort.h>
#include <Pi/PiBootMode.h>

#define CPLD_DATA_PORT      0x214
#define CPLD_ADDR_LOW_PORT  0x215
#define CPLD_ADDR_HIGH_PORT 0x216

#define CPLD_REG_SLOT_ID           0x04
#define CPLD_REG_WATCHDOG          0x21
#define CPLD_REG_RESET_REASON      0x38
#define CPLD_NODE_INFO             0x79
#define CPLD_NODE_TYPE             0x7B
#define CPLD_REG_AC_POWER_DOWN_INT 0x87

#define CMOS_STD_INDEX_PORT 0x70
#define CMOS_STD_DATA_PORT  0x71
#define CMOS_EXT_INDEX_PORT 0x72
#define CMOS_EXT_DATA_PORT  0x73

// Extended-bank bytes.
#define CmosPcieCardBoardId 0x00
#define CmosRecoveryRequest 0x58
#define CmosComBase         0x60
// Standard-bank byte.
#define CmosWatchdogEnable 0x48

#define PCIE_CARD_SLOT_COUNT       16
#define PCIE_CARD_BOARD_ID_UNKNOWN 0xFF

#define RAM_BACKUP_SW_SMI 0xEB
#define SW_SMI_PORT       0xB2

// CPLD.
UINT8 EFIAPI   CpldRead (IN UINT16 Address);
VOID EFIAPI    CpldWrite (IN UINT16 Address, IN UINT8 Value);
VOID EFIAPI    CpldFeedWatchdog (VOID);
BOOLEAN EFIAPI ZelNodeIsSupportRamBackup (VOID);
UINT8 EFIAPI   GetSlotIdFromCpld (VOID);
VOID EFIAPI    ZelReportResetReason (IN UINT32 ResetType, IN UINT8 ResetReason);

// CMOS.
UINT8 EFIAPI  CmosRead8 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset);
VOID EFIAPI   CmosWrite8 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset, IN UINT8 Value);
UINT16 EFIAPI CmosRead16 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset);
VOID EFIAPI   CmosWrite16 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset, IN UINT16 Value);
VOID EFIAPI   StdCmosWrite8 (IN UINT8 Offset, IN UINT8 Value);

// Board identity.
UINT8 EFIAPI   GetBiosId (VOID);
UINT8 EFIAPI   GetBiosIdExtendBits (VOID);
UINT32 EFIAPI  GetBoardId (VOID);
UINT8 EFIAPI   GetBoardGroup (VOID);
UINT8 EFIAPI   GetBoardSecondaryGroup (VOID);
BOOLEAN EFIAPI GetBmcDebugMainSwitch (VOID);
UINT32 EFIAPI  GetPlatformBootMode (VOID);
BOOLEAN EFIAPI GetRamBackupContinueNow (VOID);
BOOLEAN EFIAPI IsRasDebugPrintEnabled (VOID);
BOOLEAN EFIAPI IsCardIdCmosCacheSupported (VOID);

// PCIe card board ids.
extern CONST PCIE_CARD_DESCRIPTOR gPcieCardDescriptors[PCIE_CARD_SLOT_COUNT];
UINT8 EFIAPI                      GetPcieCardBoardId (IN CONST PCIE_CARD_DESCRIPTOR *Descriptor);
EFI_STATUS EFIAPI                 GetPcieCardBoardIdFromHob (IN CONST PCIE_CARD_DESCRIPTOR *Descriptor, OUT UINT8 *Id);
EFI_STATUS EFIAPI                 SetPcieCardBoardIdToHob (IN CONST PCIE_CARD_DESCRIPTOR *Descriptor, IN UINT8 Id);

// OEM service hooks: EFI_MEDIA_CHANGED when the hook supplied the value, EFI_UNSUPPORTED when the
// code base keeps its default.
EFI_STATUS EFIAPI GetDefaultJumperBootMode (IN OUT EFI_BOOT_MODE *BootMode);
EFI_STATUS EFIAPI GetDebugSerialPortBase (IN OUT OEM_SERIAL_PORT_RECORD *Record);
EFI_STATUS EFIAPI GetDebugPortHook (IN OUT VOID *Record);

#endif
