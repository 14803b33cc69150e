// Checksum and header rules of the RAM backup configuration record.
#include <Library/RamBackupLib.h>
#include <Library/ZelCommonLib.h>

UINT32 EFIAPI
RamBackupCalcTotalCrc (IN CONST RAM_BACKUP_CONFIG_DATA *Cfg)
{
  return CalculateWordCrc32 (Cfg, RAM_BACKUP_TOTAL_CRC_LENGTH);
}

BOOLEAN EFIAPI
RamBackupTotalCrcMatches (IN CONST RAM_BACKUP_CONFIG_DATA *Cfg)
{
  return RamBackupCalcTotalCrc (Cfg) == Cfg->TotalCrc;
}

UINT32 EFIAPI
RamBackupLargerVersion (IN CONST RAM_BACKUP_CONFIG_DATA *Cfg0, IN CONST RAM_BACKUP_CONFIG_DATA *Cfg1)
{
  return Cfg0->BackupVersion > Cfg1->BackupVersion ? Cfg0->BackupVersion : Cfg1->BackupVersion;
}

VOID EFIAPI
UpdateRamBackupConfigHeader (IN OUT RAM_BACKUP_CONFIG_DATA *Cfg,
                             IN BOOLEAN                     OtherPortWritten,
                             IN UINT32                      LargerVersion,
                             IN UINT32                      HddExist,
                             IN UINT16                      PortNum)
{
  // Two disks written together must carry equal counters, so both start from the larger one.
  if (OtherPortWritten) {
    Cfg->BackupVersion = LargerVersion;
  }
  Cfg->BackupVersion++;
  Cfg->HddExistLast = HddExist;
  Cfg->PortNum = PortNum;
  Cfg->RestoreSuccessFlag = 0;
  Cfg->TotalCrc = RamBackupCalcTotalCrc (Cfg);
}
