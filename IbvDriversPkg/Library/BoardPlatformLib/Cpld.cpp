// CPLD registers behind the LPC index ports: address high byte, address low byte, then data.
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/IoLib.h>

// Reaches CPLD registers by a 16-bit address. Reads and writes both go through CpldSelect, which
// must load the address ports before the data port is touched.
STATIC VOID
CpldSelect (IN UINT16 Address)
{
  IoWrite8 (CPLD_ADDR_HIGH_PORT, (UINT8)(Address >> 8));
  IoWrite8 (CPLD_ADDR_LOW_PORT, (UINT8)Address);
}

UINT8 EFIAPI
CpldRead (IN UINT16 Address)
{
  CpldSelect (Address);
  return IoRead8 (CPLD_DATA_PORT);
}

VOID EFIAPI
CpldWrite (IN UINT16 Address, IN UINT8 Value)
{
  CpldSelect (Address);
  IoWrite8 (CPLD_DATA_PORT, Value);
}

VOID EFIAPI
CpldFeedWatchdog (VOID)
{
  // Flips bit 0 and writes the other seven bits back as read, so consecutive feeds alternate the
  // bit.
  CpldWrite (CPLD_REG_WATCHDOG, (UINT8)(CpldRead (CPLD_REG_WATCHDOG) ^ 1));
}

BOOLEAN EFIAPI
ZelNodeIsSupportRamBackup (VOID)
{
  UINT8 NodeType = CpldRead (CPLD_NODE_TYPE);
  UINT8 NodeInfo = CpldRead (CPLD_NODE_INFO);
  DEBUG ((EFI_D_INFO, "[%a]CPLD_NODE_TYPE(0x7B):0x%x\n", __FUNCTION__, NodeType));
  DEBUG ((EFI_D_INFO, "[%a]CPLD_NODE_INFO(0x79):0x%x.\n", __FUNCTION__, NodeInfo));
  // Bits 7 and 6 must read 01: 0x7F passes, 0xC0 does not.
  return NodeType == 1 && (NodeInfo & 0xC0) == 0x40;
}

UINT8 EFIAPI
GetSlotIdFromCpld (VOID)
{
  // The mask limits the result to 0 to 7.
  return (UINT8)(CpldRead (CPLD_REG_SLOT_ID) & 0x07);
}
