// Reset reason to the CPLD; a reset during a RAM-backup boot first raises the backup's SMI.
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
#include <ZelPlatformPcd.h>

// Writes the reset reason to the CPLD, after raising the backup SMI if the reset type, boot mode
// and ready flag call for it.
VOID EFIAPI
ZelReportResetReason (IN UINT32 ResetType, IN UINT8 ResetReason)
{
  DEBUG ((EFI_D_ERROR, "ResetType:%d ResetReason:%d\n", ResetType, ResetReason));
  // Types 0, 2 and 3 pass; type 1 and anything above 3 skip the backup check.
  if ((ResetType & ~0x3u) == 0 && ResetType != 1) {
    UINT32 BootMode = GetPlatformBootMode ();
    DEBUG ((EFI_D_ERROR, "BootMode:%d\n", BootMode));
    if ((BootMode == 9 || BootMode == 10) && PcdGetBool (PcdRamBackupReady)) {
      DEBUG ((EFI_D_ERROR, "[%a][%d] Trigger RAM Backup Sw SMI\n", __FUNCTION__, __LINE__));
      IoWrite8 (SW_SMI_PORT, RAM_BACKUP_SW_SMI);
    }
  }
  DEBUG ((EFI_D_ERROR, "[%a] ResetReason %d.\n", __FUNCTION__, ResetReason));
  // Bit 0 is set beside the shifted reason: 5 becomes 0x0B.
  CpldWrite (CPLD_REG_RESET_REASON, (UINT8)((ResetReason << 1) | 1));
}
