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

/**
  Reads a CPLD register: the address's high and low bytes to their ports, then the data port.

  @param[in] Address  The register.

  @return  The register's value.
**/
UINT8 EFIAPI CpldRead (IN UINT16 Address);

/**
  Writes a CPLD register: the address's high and low bytes to their ports, then the data port.

  @param[in] Address  The register.
  @param[in] Value    The value to write.
**/
VOID EFIAPI CpldWrite (IN UINT16 Address, IN UINT8 Value);

/**
  Feeds the CPLD watchdog by toggling bit 0 of its register.
**/
VOID EFIAPI CpldFeedWatchdog (VOID);

/**
  Tells from the CPLD's node registers whether this node supports the RAM backup.

  @retval TRUE   The node type is 1 and bits 7:6 of the node information are 01b.
  @retval FALSE  Any other node (a compute node).
**/
BOOLEAN EFIAPI ZelNodeIsSupportRamBackup (VOID);

/**
  Reads the node's slot id from the CPLD.

  @return  Bits 2:0 of the slot id register.
**/
UINT8 EFIAPI GetSlotIdFromCpld (VOID);

/**
  Records the reason of a reset in the CPLD as (ResetReason << 1) | 1. A cold reset, a shutdown or a
  platform-specific reset during a boot of boot mode 9 or 10 first raises the RAM backup's software
  SMI when the backup is ready.

  @param[in] ResetType    The reset's EFI_RESET_TYPE value.
  @param[in] ResetReason  The reason code.
**/
VOID EFIAPI ZelReportResetReason (IN UINT32 ResetType, IN UINT8 ResetReason);

// CMOS. Outside SMM each index and data access runs with interrupts disabled.

/**
  Reads a CMOS byte through a bank's index and data ports.

  @param[in] IndexPort  The bank's index port.
  @param[in] DataPort   The bank's data port.
  @param[in] Offset     The byte in the bank.

  @return  The byte's value.
**/
UINT8 EFIAPI CmosRead8 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset);

/**
  Writes a CMOS byte through a bank's index and data ports.

  @param[in] IndexPort  The bank's index port.
  @param[in] DataPort   The bank's data port.
  @param[in] Offset     The byte in the bank.
  @param[in] Value      The value to write.
**/
VOID EFIAPI CmosWrite8 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset, IN UINT8 Value);

/**
  Reads a little-endian CMOS word (Offset low byte, Offset + 1 high byte), high byte first.

  @param[in] IndexPort  The bank's index port.
  @param[in] DataPort   The bank's data port.
  @param[in] Offset     The word's low byte in the bank.

  @return  The word's value.
**/
UINT16 EFIAPI CmosRead16 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset);

/**
  Writes a little-endian CMOS word (Offset low byte, Offset + 1 high byte), low byte first.

  @param[in] IndexPort  The bank's index port.
  @param[in] DataPort   The bank's data port.
  @param[in] Offset     The word's low byte in the bank.
  @param[in] Value      The value to write.
**/
VOID EFIAPI CmosWrite16 (IN UINT8 IndexPort, IN UINT8 DataPort, IN UINT8 Offset, IN UINT16 Value);

/**
  Writes a byte of the standard CMOS bank, keeping the NMI mask bit of the index port as it was.

  @param[in] Offset  The byte in the bank (0 to 0x7F).
  @param[in] Value   The value to write.
**/
VOID EFIAPI StdCmosWrite8 (IN UINT8 Offset, IN UINT8 Value);

// Board identity.

/**
  Reads the board's BIOS id from its strapping pads: five low bits, then three high bits. The card
  of row 8 with board id 0x8F makes it 2. Asks every PCIe card's board id on the way.

  @return  The BIOS id; 0xFF when a pad cannot be read (unless the card makes it 2).
**/
UINT8 EFIAPI GetBiosId (VOID);

/**
  Reads the four extension bits of the BIOS id from their pads.

  @return  The bits, or 0xFF when a pad cannot be read.
**/
UINT8 EFIAPI GetBiosIdExtendBits (VOID);

/**
  The board id: the BIOS id.

  @return  GetBiosId's value.
**/
UINT32 EFIAPI GetBoardId (VOID);

/**
  Looks the BIOS id up in the board-group table.

  @return  The board's group, or 0xFF (logged) for a BIOS id the table lacks.
**/
UINT8 EFIAPI GetBoardGroup (VOID);

/**
  Looks the BIOS id up in the secondary board-group table.

  @return  The board's secondary group, or 0xFF for a BIOS id the table lacks.
**/
UINT8 EFIAPI GetBoardSecondaryGroup (VOID);

/**
  Reads the BMC debug main switch from its pad (active low).

  @retval TRUE   The switch is on.
  @retval FALSE  The switch is off, or the pad cannot be read.
**/
BOOLEAN EFIAPI GetBmcDebugMainSwitch (VOID);

/**
  Reads the boot mode the memory initialisation published.

  @return  The boot mode, or 0 when no memory-initialisation data is published.
**/
UINT32 EFIAPI GetPlatformBootMode (VOID);

/**
  Whether an unfinished RAM backup is to be continued now (PcdRamBackupContinueNow).

  @return  The PCD's value.
**/
BOOLEAN EFIAPI GetRamBackupContinueNow (VOID);

/**
  Whether RAS debug printing is enabled (PcdRasDebugPrintEnable).

  @return  The PCD's value.
**/
BOOLEAN EFIAPI IsRasDebugPrintEnabled (VOID);

/**
  Whether PCIe card board ids may be cached in the extended CMOS bank: on processors of signature
  0x5065 or 0x606A whose socket 0 register 0x132200BC has bit 5 set.

  @retval TRUE   The cache is supported.
  @retval FALSE  Any other processor, or the bit is clear.
**/
BOOLEAN EFIAPI IsCardIdCmosCacheSupported (VOID);

// PCIe card board ids.
extern CONST PCIE_CARD_DESCRIPTOR gPcieCardDescriptors[PCIE_CARD_SLOT_COUNT];

/**
  Finds a card's board id: from its HOB, else from the extended-CMOS cache (where supported and
  the cached byte is not 0xFF), else from the BMC (up to three tries; a real id is then cached).
  The id found is recorded in a HOB (PEI).

  @param[in] Descriptor  The card.

  @return  The board id, or PCIE_CARD_BOARD_ID_UNKNOWN when Descriptor is NULL or nobody knows it.
**/
UINT8 EFIAPI GetPcieCardBoardId (IN CONST PCIE_CARD_DESCRIPTOR *Descriptor);

/**
  Finds a card's board id in the HOBs PEI built.

  @param[in]  Descriptor  The card.
  @param[out] Id          The board id.

  @retval EFI_SUCCESS            Id holds the board id of the card's HOB.
  @retval EFI_INVALID_PARAMETER  Descriptor or Id is NULL.
  @retval EFI_NOT_FOUND          No HOB is there for the card.
**/
EFI_STATUS EFIAPI GetPcieCardBoardIdFromHob (IN CONST PCIE_CARD_DESCRIPTOR *Descriptor, OUT UINT8 *Id);

/**
  Records a card's board id in a new GUID HOB for the later phases. PEI only.

  @param[in] Descriptor  The card.
  @param[in] Id          The board id.

  @retval EFI_SUCCESS           The HOB was built.
  @retval EFI_OUT_OF_RESOURCES  The HOB list is full.
  @retval EFI_UNSUPPORTED       DXE and SMM, which cannot add to the HOB list.
**/
EFI_STATUS EFIAPI SetPcieCardBoardIdToHob (IN CONST PCIE_CARD_DESCRIPTOR *Descriptor, IN UINT8 Id);

// OEM service hooks: EFI_MEDIA_CHANGED when the hook supplied the value, EFI_UNSUPPORTED when the
// code base keeps its default.

/**
  Reads the default-settings jumper (pad GPP_G3, set as an input first).

  @param[in, out] BootMode  Set to BOOT_WITH_DEFAULT_SETTINGS when the jumper is set.

  @retval EFI_MEDIA_CHANGED      The jumper is set.
  @retval EFI_SUCCESS            The jumper is not set; BootMode is unchanged.
  @retval EFI_INVALID_PARAMETER  BootMode is NULL.
  @retval others                 The pad cannot be read.
**/
EFI_STATUS EFIAPI GetDefaultJumperBootMode (IN OUT EFI_BOOT_MODE *BootMode);

/**
  Supplies the debug serial port's base from the extended CMOS bank when it holds 0x3F8 or 0x2F8.

  @param[in, out] Record  The port record; its BaseAddress is set.

  @retval EFI_MEDIA_CHANGED      BaseAddress was set.
  @retval EFI_UNSUPPORTED        The CMOS holds another base, or a memory-mapped port in PEI.
  @retval EFI_INVALID_PARAMETER  Record is NULL.
**/
EFI_STATUS EFIAPI GetDebugSerialPortBase (IN OUT OEM_SERIAL_PORT_RECORD *Record);

/**
  The debug port hook: this board keeps the code base's debug port.

  @param[in, out] Record  The code base's record; untouched.

  @retval EFI_UNSUPPORTED  Always.
**/
EFI_STATUS EFIAPI GetDebugPortHook (IN OUT VOID *Record);

#endif
