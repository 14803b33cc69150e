// The end of every backup: the summary to the BMC, then the node's power-off (through the BMC or
// by the firmware itself) or the cold reset.
#include "ZelRamBackup.h"

#include <Library/BaseLib.h>
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/PmcLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/TimerLib.h>
#include <Library/ZelCommonLib.h>
#include <Protocol/IpmiInterfaceProtocol.h>

// Closes a backup: FinishRamBackup logs the outcome from the result slots, clears the stored type,
// stops the watchdog job and then powers the node off or resets it, depending on CurrentType. The
// power-off asks the BMC first and falls back to the firmware's own ACPI write if the node still
// runs ten seconds later. PowerOffNodeByBmc also works without a backup before it, as
// RamBackupDisableCallback calls it directly.
#define SHUTDOWN_TRIES          120u
// With 120 tries this pause adds up to 600 s before the BMC is given up.
#define SHUTDOWN_RETRY_US       5000000u
#define SELF_POWER_OFF_DELAY_US 10000000u
#define ACPI_PM1_STS            0x00u
#define ACPI_PM1_CNT            0x04u
#define PM1_STS_PWRBTN          BIT8
#define PM1_CNT_SLP_EN          BIT13
#define PM1_CNT_SLP_TYP_S5      0x1C00u
#define SMI_EN_SLP_SMI          BIT4

VOID
ReportRamBackupSummary (VOID)
{
  RAM_BACKUP_RESULTS *R = &mRamBackupPrivate.Result;
  for (UINT32 Index = 0; Index < RAM_BACKUP_NV_LOCATION_COUNT; Index++) {
    // InitRamBackupPrivateData fills the slots with 0xFF and a job stores 0 on success, so an
    // unfinished or failed checksum prints nothing here.
    if (SlotRead (&R->Crc[Index]) == 0) {
      RamBackupBmcLine ("NvLocation %d data CRC check in 1 MB granularity is finished. Spend time: %d s", Index,
                        (UINT32)mRamBackupPrivate.CrcTime[Index]);
    }
  }
  for (UINT32 Port = 0; Port < RAM_BACKUP_MAX_PORTS; Port++) {
    RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupPrivate.Cfg[Port];
    if (Cfg == NULL || Cfg->NvLocationCnt == 0) {
      continue;
    }
    for (UINT32 Entry = 0; Entry < Cfg->NvLocationCnt && Entry < RAM_BACKUP_NV_LOCATION_COUNT; Entry++) {
      NvLocationEntry *E = &Cfg->Entry[Entry];
      // Results and times are indexed by NvLocation, not by port: after port 0 takes over for port
      // 1, its second entry has NvLocation 1 and reports slot 1. The mask keeps the index inside
      // the two-element arrays.
      UINT32           Index = (UINT32)(E->NvLocation & 1);
      RamBackupBmcLine ("Write NvLocation %d data to Port %d: [%r]. Spend time: %d s", Index, Port,
                        (EFI_STATUS)SlotRead (&R->NvLocationWrite[Index]),
                        (UINT32)mRamBackupPrivate.NvLocationWriteTime[Index]);
      RamBackupBmcLine ("[NvLocation %d info.]Address:0x%llx Length:0x%llx Start LBA:0x%llx", Index, E->StartMemAddr,
                        E->Length, E->StartLba);
    }
    RamBackupBmcLine ("Write Configuration data to Port %d: [%r] Backup data: [%r]. Spend time: %d ms", Port,
                      (EFI_STATUS)SlotRead (&R->ConfigWrite[Port][0]), (EFI_STATUS)SlotRead (&R->ConfigWrite[Port][1]),
                      (UINT32)mRamBackupPrivate.ConfigWriteTimeMs[Port]);
    RamBackupBmcLine ("[Port %d Configuration data]Total CRC:0x%08x NvLocation count:%d HDD presence:%x Backup "
                      "version:%d",
                      Port, Cfg->TotalCrc, Cfg->NvLocationCnt, Cfg->HddExistLast, Cfg->BackupVersion);
  }
  for (UINT32 Port = 0; Port < RAM_BACKUP_MAX_PORTS; Port++) {
    if (!SlotPending (&R->Standby[Port])) {
      RamBackupBmcLine ("Send standby command to Port %d: [%r]", Port, (EFI_STATUS)SlotRead (&R->Standby[Port]));
    }
  }
  if (mRamBackupPrivate.FeedCount != 0) {
    RamBackupBmcLine ("Feed CPLD watchdog %d times in total", mRamBackupPrivate.FeedCount);
  }
  if (mRamBackupPrivate.Terminated) {
    RamBackupBmcLine ("RAM Backup procedures is terminated");
  } else {
    if (mRamBackupPrivate.EndTimeStamp == 0) {
      mRamBackupPrivate.EndTimeStamp = GetPerformanceCounter ();
    }
    RamBackupBmcLine ("---RAM Backup procedures is done, total time: %d s---",
                      (UINT32)GetElapsedTime (mRamBackupPrivate.StartTimeStamp, mRamBackupPrivate.EndTimeStamp, 1));
  }
}

VOID
FinishRamBackup (VOID)
{
  ReportRamBackupSummary ();
  // Left set, the stored type would make SelectRamBackupType resume this backup at the next
  // trigger. A terminated backup is cleared too and so is not resumed.
  SetRamBackupType (RAM_BACKUP_TYPE_NONE);
  // FeedCpldWatchdogAp polls this flag each millisecond between feeds and clears WatchdogRunning
  // as it leaves. If the job was not started, that flag is already FALSE.
  FlagWrite (&mRamBackupPrivate.Finished, TRUE);
  // One processor drives the CPLD at a time: the watchdog job ends (within 1 ms) first.
  while (FlagRead (&mRamBackupPrivate.WatchdogRunning)) {
    MicroSecondDelay (1000);
  }
  switch (mRamBackupPrivate.CurrentType) {
    case RAM_BACKUP_TYPE_FORCED_OFF:
    case RAM_BACKUP_TYPE_NORMAL_OFF:
      PowerOffNodeByBmc ();
      break;
    case RAM_BACKUP_TYPE_UCE_COLD_RESET:
      // On the reset control port, 0x02 selects a system reset; 0x0E then raises the trigger bit
      // together with the full-reset bit, which makes it a power cycle.
      IoWrite8 (0xCF9, 0x02);
      IoWrite8 (0xCF9, 0x0E);
      CpuSleep ();
      break;
    default:
      break;
  }
}

VOID
SendShutdownToBmcWithRetry (VOID)
{
  for (UINT32 Try = 0; Try < SHUTDOWN_TRIES; Try++) {
    // The watchdog job has ended by now, so this loop feeds instead: on even tries, about 10 s
    // apart, with Try / 2 as the feed's number.
    if (mRamBackupPrivate.NodeVariant == RAM_BACKUP_NODE_VARIANT_NO_GROUP && Try % 2 == 0) {
      CpldFeedWatchdog ();
      RamBackupBmcLine ("Feed CPLD watchdog when power down[%d]", Try / 2);
    }
    EFI_STATUS Status = IpmiLibReportShutdownToBMC ();
    RamBackupBmcLine ("Send power off command to BMC [%d][%r]", Try + 1, Status);
    if (Status == EFI_SUCCESS || Status == EFI_LOAD_ERROR) {
      return;
    }
    if (Status == EFI_UNSUPPORTED) {
      DEBUG ((DEBUG_ERROR, "!!! BMC is UNSUPPORTED !!!\n"));
      DEBUG ((DEBUG_ERROR, "!!! We will power off the node after 10s !!!\n"));
      return;
    }
    MicroSecondDelay (SHUTDOWN_RETRY_US);
  }
  RamBackupBmcLine ("Maximum retry times of sending power off command to BMC are reached");
}

VOID
PowerOffNodeByBmc (VOID)
{
  IPMI_INTERFACE_PROTOCOL *Ipmi = NULL;
  EFI_STATUS               Status = gSmst->SmmLocateProtocol (&gSmmIpmiInterfaceProtocolGuid, NULL, (VOID **)&Ipmi);
  UINT8                    BmcStatus = 0;
  if (!EFI_ERROR (Status) && Ipmi != NULL && !EFI_ERROR (Ipmi->GetBmcStatus (Ipmi, &BmcStatus))
      && BmcStatus == IPMI_BMC_STATUS_OK) {
    SendShutdownToBmcWithRetry ();
  } else if (!EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "BMC Status isn't OK, power off the node after 10s\n"));
  } else {
    DEBUG ((DEBUG_ERROR, "BMC Status is unknown, power off the node after 10s\n"));
  }
  // The branches above meet here: an accepted request gets 10 s to take effect, and a node still
  // running after that turns itself off.
  MicroSecondDelay (SELF_POWER_OFF_DELAY_US);
  PowerOffNodeBySelf ();
}

VOID
PowerOffNodeBySelf (VOID)
{
  RamBackupBmcLine ("Current node havn't been powered off by BMC. BIOS will execute power off by itself");
  UINT16 Base = PmcGetAcpiBase ();
  // With this enable bit set, writing SLP_EN would raise an SMI instead of entering the sleep
  // state.
  IoAnd32 (Base + R_ACPI_IO_SMI_EN, (UINT32)~SMI_EN_SLP_SMI);
  IoWrite16 (Base + ACPI_PM1_STS, (UINT16)(IoRead16 (Base + ACPI_PM1_STS) | PM1_STS_PWRBTN));
  // The sleep type goes out first and SLP_EN in a second write: a register value of 0x0001 is
  // written as 0x1C01, then as 0x3C01. The OR sets the three type bits, so the old type needs no
  // clearing.
  UINT32 Control = (IoRead32 (Base + ACPI_PM1_CNT) & ~PM1_CNT_SLP_EN) | PM1_CNT_SLP_TYP_S5;
  IoWrite32 (Base + ACPI_PM1_CNT, Control);
  IoWrite32 (Base + ACPI_PM1_CNT, Control | PM1_CNT_SLP_EN);
}
