// Link retrain of root port 0:C2:02.0 on one board type: when the link is not up at 8 GT/s the slot
// is power-cycled and the link retrained, at most three times.
#include "RetrainQ50.h"

#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/PciSegmentLib.h>
#include <Library/TimerLib.h>

// Brings one PCIe link to its expected speed during PEI. The entry point turns the slot ID into an
// index for the board type query and goes on only for the matching board. It then alternates
// RetrainLink and CheckLinkStatus until the check passes or the attempts run out. The state lives
// in the port's registers, reached through this address macro.
#define RETRAIN_PORT(Register)   PCI_SEGMENT_LIB_ADDRESS (0, 0xC2, 2, 0, (Register))
// These offsets are the standard Link Control, Link Status and Slot Control positions 0x10, 0x12
// and 0x18 in a PCI Express capability that starts at 0x40.
#define R_LINK_CONTROL           0x50
#define R_LINK_STATUS            0x52
#define R_SLOT_CONTROL           0x58
#define B_LINK_CONTROL_RETRAIN   0x0020
#define B_LINK_STATUS_ACTIVE     0x2000
#define B_LINK_STATUS_SPEED      0x000F
#define V_LINK_SPEED_8GT         3
#define B_SLOT_CONTROL_POWER_OFF 0x0400
#define RETRAIN_STEP_DELAY_US    200000
#define RETRAIN_ATTEMPTS         3
#define RETRAIN_BOARD_TYPE       0x11

BOOLEAN EFIAPI
CheckLinkStatus (VOID)
{
  if ((PciSegmentRead16 (RETRAIN_PORT (R_LINK_STATUS)) & B_LINK_STATUS_ACTIVE) == 0) {
    DEBUG ((DEBUG_OEM, "[Retrain Q50] Check Data Link Layer Link Active: Fail\n"));
    return FALSE;
  }
  // The speed must match exactly: code 4 fails just as code 1 does.
  if ((PciSegmentRead16 (RETRAIN_PORT (R_LINK_STATUS)) & B_LINK_STATUS_SPEED) != V_LINK_SPEED_8GT) {
    DEBUG ((DEBUG_OEM, "[Retrain Q50] Check Current Link Speed: Fail\n"));
    return FALSE;
  }
  return TRUE;
}

VOID EFIAPI
RetrainLink (VOID)
{
  // Setting the bit cuts slot power and clearing it restores power, so the device has 200 ms off
  // and 200 ms to come up before the retrain request. OR and AND leave the other control bits as
  // read.
  PciSegmentOr16 (RETRAIN_PORT (R_SLOT_CONTROL), B_SLOT_CONTROL_POWER_OFF);
  MicroSecondDelay (RETRAIN_STEP_DELAY_US);
  PciSegmentAnd16 (RETRAIN_PORT (R_SLOT_CONTROL), (UINT16)~B_SLOT_CONTROL_POWER_OFF);
  MicroSecondDelay (RETRAIN_STEP_DELAY_US);
  PciSegmentOr16 (RETRAIN_PORT (R_LINK_CONTROL), B_LINK_CONTROL_RETRAIN);
  MicroSecondDelay (RETRAIN_STEP_DELAY_US);
}

EFI_STATUS EFIAPI
RetrainQ50Entry (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices)
{
  (VOID) FileHandle;
  (VOID) PeiServices;
  UINT8 SlotId = GetSlotIdFromCpld ();
  DEBUG ((DEBUG_INFO, "[Retrain Q50] Get Slot ID from CPLD: 0x%x\n", SlotId));
  UINT8 Index;
  // Slots 0 and 6 share index 0 and slot 5 uses index 1; other slots leave before the BMC is
  // asked.
  if (SlotId == 0 || SlotId == 6) {
    Index = 0;
  } else if (SlotId == 5) {
    Index = 1;
  } else {
    return EFI_SUCCESS;
  }
  UINT8      BoardType = 0;
  EFI_STATUS Status = IpmiLibGetBoardType (Index, &BoardType);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_OEM, "[Retrain Q50] IpmiLibGetBoardType: %r\n", Status));
    // The one path that returns an error; a skipped board or slot and a link that stays down all
    // end in EFI_SUCCESS.
    return Status;
  }
  DEBUG ((DEBUG_INFO, "[Retrain Q50] Get Board Type from BMC: 0x%x\n", BoardType));
  if (BoardType != RETRAIN_BOARD_TYPE) {
    return EFI_SUCCESS;
  }
  if (CheckLinkStatus ()) {
    DEBUG ((DEBUG_OEM, "[Retrain Q50] Check Link Status: Pass\n"));
    return EFI_SUCCESS;
  }
  DEBUG ((DEBUG_OEM, "[Retrain Q50] Check Link Status: Fail, Start to Retrain Link...\n"));
  // Each attempt waits 600 ms in RetrainLink, so three failures add about 1.8 seconds to boot.
  for (UINTN Attempt = 1; Attempt <= RETRAIN_ATTEMPTS; Attempt++) {
    DEBUG ((DEBUG_OEM, "[Retrain Q50] Retrain Link Count: 0x%x\n", (UINT32)Attempt));
    RetrainLink ();
    if (CheckLinkStatus ()) {
      DEBUG ((DEBUG_OEM, "[Retrain Q50] Check Link Status: Pass\n"));
      return EFI_SUCCESS;
    }
    DEBUG ((DEBUG_OEM, "[Retrain Q50] Check Link Status: Fail\n"));
  }
  return EFI_SUCCESS;
}
