// The jobs the procedures start on other processors, the one-disk write and the failover between
// the two disks. Each job writes only its own slots and its own port's record fields.
#include "ZelRamBackup.h"

#include <Library/BaseLib.h>
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/PcdLib.h>
#include <Library/TimerLib.h>
#include <Library/ZelCommonLib.h>
#include <ZelPlatformPcd.h>

#define ONE_MS                    1000u
#define FEED_INTERVAL_MS          10000u
#define FEED_MAX                  48u
#define FAILOVER_CRC_WAIT_MS      30000u
#define FAILOVER_STANDBY_DELAY_MS 10u

STATIC UINT64
Seconds (IN UINT64 Start)
{
  return GetElapsedTime (Start, GetPerformanceCounter (), 1);
}

VOID EFIAPI
CalculateNvLocationCrcAp (IN OUT VOID *Argument)
{
  UINT8  Index = *(CONST UINT8 *)Argument;
  UINT64 Start = GetPerformanceCounter ();
  UINT32 Port = 0;
  UINT32 Entry = 0;
  RamBackupEntryPlacement (mRamBackupPrivate.LayoutHddExist, Index, &Port, &Entry);
  RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupPrivate.Cfg[Port];
  NvLocationEntry        *E = &Cfg->Entry[Entry];
  UINT64                  Mb = E->Length / RAM_BACKUP_ONE_MB;
  for (UINT64 N = 0; N < Mb; N++) {
    Cfg->OneMbCrc[RamBackupOneMbCrcSlot (Entry, Mb, N)] =
      CalculateWordCrc32 ((CONST VOID *)(UINTN)(E->StartMemAddr + N * RAM_BACKUP_ONE_MB), RAM_BACKUP_ONE_MB);
  }
  mRamBackupPrivate.CrcTime[Index] = Seconds (Start);
  SlotWrite (&mRamBackupPrivate.Result.Crc[Index], 0);
}

VOID EFIAPI
WriteNvMemToHddAp (IN OUT VOID *Argument)
{
  UINT16                  Port = *(CONST UINT16 *)Argument;
  RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupPrivate.Cfg[Port];
  NvLocationEntry        *E = &Cfg->Entry[0];
  UINT64                  Start = GetPerformanceCounter ();
  EFI_STATUS              Status =
    AhciWriteToPort (RAM_BACKUP_SATA_CONTROLLER, (UINT8)Port, E->StartLba, E->StartMemAddr, E->Length);
  mRamBackupPrivate.NvLocationWriteTime[Port] = Seconds (Start);
  SlotWrite (&mRamBackupPrivate.Result.NvLocationWrite[Port], Status);
  if (EFI_ERROR (Status)) {
    RamBackupDropPort (Port);
    SlotWrite (&mRamBackupPrivate.Result.PortWrite[Port], Status);
    return;
  }
  Cfg->StoreDataSize += E->Length;
  Cfg->NvLocationCnt += 1;
  mRamBackupPrivate.PortWriteTime[Port] = mRamBackupPrivate.NvLocationWriteTime[Port];
  SlotWrite (&mRamBackupPrivate.Result.PortWrite[Port], 0);
  WaitTheOtherPortWriteDone (Port);
}

EFI_STATUS
WriteNvMemSerially (VOID)
{
  UINT16                  Port = (RamBackupHddExist () & 1) != 0 ? 0 : 1;
  RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupPrivate.Cfg[Port];
  UINT64                  Begin = GetPerformanceCounter ();
  EFI_STATUS              Status = EFI_SUCCESS;
  for (UINT32 Entry = 0; Entry < RAM_BACKUP_NV_LOCATION_COUNT; Entry++) {
    NvLocationEntry *E = &Cfg->Entry[Entry];
    UINT64           Start = GetPerformanceCounter ();
    Status = AhciWriteToPort (RAM_BACKUP_SATA_CONTROLLER, (UINT8)Port, E->StartLba, E->StartMemAddr, E->Length);
    mRamBackupPrivate.NvLocationWriteTime[Entry] = Seconds (Start);
    SlotWrite (&mRamBackupPrivate.Result.NvLocationWrite[Entry], Status);
    if (!EFI_ERROR (Status)) {
      Cfg->StoreDataSize += E->Length;
      Cfg->NvLocationCnt += 1;
    }
  }
  mRamBackupPrivate.PortWriteTime[Port] = Seconds (Begin);
  SlotWrite (&mRamBackupPrivate.Result.PortWrite[Port], Status);
  return Status;
}

// Port p finished its own NvLocation; the other port q is still writing or failed.
EFI_STATUS
WaitTheOtherPortWriteDone (IN UINT16 Port)
{
  UINT16  Other = Port == 0 ? 1 : 0;
  UINT64 *OtherSlot = &mRamBackupPrivate.Result.PortWrite[Other];
  UINT64 *OwnSlot = &mRamBackupPrivate.Result.PortWrite[Port];
  if (SlotRead (OtherSlot) == 0) {
    return EFI_SUCCESS;
  }
  if (SlotPending (OtherSlot) && mRamBackupDisks.HalfWritten[Other]) {
    // Past its half: give it as long as this port's own write took.
    UINT64 GraceMs = mRamBackupPrivate.PortWriteTime[Port] * 1000;
    for (UINT64 Ms = 0; Ms < GraceMs && SlotPending (OtherSlot); Ms++) {
      MicroSecondDelay (ONE_MS);
    }
    if (SlotRead (OtherSlot) == 0) {
      return EFI_SUCCESS;
    }
  }
  // Ports that end together must not abort each other: one claims the takeover, the other,
  // whose own data is written, just ends.
  if (InterlockedCompareExchange8 (&mRamBackupPrivate.TakeoverClaim, 0, (UINT8)(Port + 1)) != 0) {
    return EFI_SUCCESS;
  }
  BOOLEAN TakeOver = PcdGet64 (PcdRamBackupSize) != RAM_BACKUP_SIZE_64G;
  if (TakeOver) {
    // Pending again before the other port can fail, so the pollers never see both ends done.
    SlotWrite (OwnSlot, RAM_BACKUP_SLOT_PENDING);
  }
  if (SlotRead (OtherSlot) == 0) {
    SlotWrite (OwnSlot, 0); // it finished meanwhile
    return EFI_SUCCESS;
  }
  if (SlotPending (OtherSlot)) {
    mRamBackupDisks.Abort[Other] = TRUE;
  }
  if (!TakeOver) {
    RamBackupBmcLine ("Port %d NV-Memory data write timeout or failed, but the system won't write data to the other "
                      "Portdue to NV-Memory size is 64GB",
                      Other);
    return EFI_ABORTED;
  }
  RamBackupBmcLine ("Port %d NV-Memory data write timeout or failed. Try to write data to the other Port", Other);
  MicroSecondDelay (FAILOVER_STANDBY_DELAY_MS * ONE_MS);
  // The other port's job drives that port's command slot until its transfer gives up: a command
  // sent meanwhile would rebuild the command table under the transfer still in flight.
  for (UINT32 Waited = 0; SlotPending (OtherSlot) && Waited < FAILOVER_CRC_WAIT_MS; Waited++) {
    MicroSecondDelay (ONE_MS);
  }
  SlotWrite (&mRamBackupPrivate.Result.Standby[Other],
             SlotPending (OtherSlot) ? EFI_TIMEOUT : AhciStandbyImmediate ((UINT8)Other));
  RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupPrivate.Cfg[Port];
  RAM_BACKUP_CONFIG_DATA *OtherCfg = mRamBackupPrivate.Cfg[Other];
  CONST NvLocationEntry  *Source = &OtherCfg->Entry[0];
  UINT64                  Lba = RAM_BACKUP_DATA_START_LBA + Cfg->NvLocationCnt * mRamBackupPrivate.NvLocationSizeInLBA;
  UINT64                  Start = GetPerformanceCounter ();
  EFI_STATUS              Status =
    AhciWriteToPort (RAM_BACKUP_SATA_CONTROLLER, (UINT8)Port, Lba, Source->StartMemAddr, Source->Length);
  UINT64 Extra = Seconds (Start);
  mRamBackupPrivate.NvLocationWriteTime[Other] = Extra;
  SlotWrite (&mRamBackupPrivate.Result.NvLocationWrite[Other], Status);
  if (!EFI_ERROR (Status)) {
    // The other port's job ends too (aborted, or its last chunk landed after all).
    UINT32 Waited = 0;
    while ((SlotRead (&mRamBackupPrivate.Result.Crc[Other]) != 0 || SlotPending (OtherSlot))
           && Waited < FAILOVER_CRC_WAIT_MS) {
      MicroSecondDelay (ONE_MS);
      Waited++;
    }
    if (SlotRead (&mRamBackupPrivate.Result.Crc[Other]) != 0) {
      // Nothing waits for an ended job: the record stays unsigned and the pollers go on.
      SlotWrite (OwnSlot, EFI_ABORTED);
      return EFI_ABORTED;
    }
    if (SlotRead (OtherSlot) == 0) {
      // Its own record holds that NvLocation: a second copy here would double the stored size.
      mRamBackupPrivate.PortWriteTime[Port] += Extra;
      SlotWrite (OwnSlot, 0);
      return EFI_SUCCESS;
    }
    UINT32          Entry = Cfg->NvLocationCnt;
    UINT64          Mb = mRamBackupPrivate.NvLocationSize / RAM_BACKUP_ONE_MB;
    NvLocationEntry Copy = *Source;
    Copy.StartLba = Lba;
    EFI_STATUS CopyStatus = MemCpyS (&Cfg->Entry[Entry], sizeof (NvLocationEntry), &Copy, sizeof (Copy));
    if (EFI_ERROR (CopyStatus)) {
      DEBUG ((DEBUG_ERROR, " %a MemCpyS for NvLocationEntry failed:%r\n", __FUNCTION__, CopyStatus));
    } else {
      CopyStatus = MemCpyS (&Cfg->OneMbCrc[Entry * Mb], (RAM_BACKUP_ONE_MB_CRC_SLOTS - Entry * Mb) * sizeof (UINT32),
                            &OtherCfg->OneMbCrc[0], Mb * sizeof (UINT32));
      if (EFI_ERROR (CopyStatus)) {
        DEBUG ((DEBUG_ERROR, " %a MemCpyS for 1MB crc result failed:%r\n", __FUNCTION__, CopyStatus));
      } else {
        Cfg->StoreDataSize += mRamBackupPrivate.NvLocationSize;
        Cfg->NvLocationCnt += 1;
      }
    }
  }
  mRamBackupPrivate.PortWriteTime[Port] += Extra;
  SlotWrite (OwnSlot, 0);
  return Status;
}

// A record is signed only when its port's data and the checksums of every NvLocation it holds are in.
STATIC BOOLEAN
RecordComplete (IN UINT16 Port)
{
  if (SlotRead (&mRamBackupPrivate.Result.PortWrite[Port]) != 0) {
    return FALSE;
  }
  RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupPrivate.Cfg[Port];
  UINT32                  Entries = Cfg->NvLocationCnt > 0 ? Cfg->NvLocationCnt : 1;
  for (UINT32 Entry = 0; Entry < Entries && Entry < RAM_BACKUP_NV_LOCATION_COUNT; Entry++) {
    if (SlotRead (&mRamBackupPrivate.Result.Crc[Cfg->Entry[Entry].NvLocation & 1]) != 0) {
      return FALSE;
    }
  }
  return TRUE;
}

VOID EFIAPI
WriteConfigDataToHddAp (IN OUT VOID *Argument)
{
  UINT16                  Port = *(CONST UINT16 *)Argument;
  RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupPrivate.Cfg[Port];
  UINT16                  Other = Port == 0 ? 1 : 0;
  UINT64                  Start = GetPerformanceCounter ();
  // The other port's abort stops a data transfer, never this record.
  mRamBackupDisks.Abort[Port] = FALSE;
  if (RecordComplete (Port)) {
    UINT8   HddExist = RamBackupHddExist ();
    BOOLEAN OtherWritten = HddExist == 3 && SlotRead (&mRamBackupPrivate.Result.PortWrite[Other]) == 0;
    UpdateRamBackupConfigHeader (Cfg, OtherWritten, mRamBackupPrivate.LargerBackupVersion, HddExist,
                                 mRamBackupDisks.PortNum[Port]);
  }
  EFI_STATUS Status = AhciWriteToPort (RAM_BACKUP_SATA_CONTROLLER, (UINT8)Port, RAM_BACKUP_CONFIG_PRIMARY_LBA,
                                       (UINT64)(UINTN)Cfg, sizeof (RAM_BACKUP_CONFIG_DATA));
  SlotWrite (&mRamBackupPrivate.Result.ConfigWrite[Port][0], Status);
  Status = AhciWriteToPort (RAM_BACKUP_SATA_CONTROLLER, (UINT8)Port, RAM_BACKUP_CONFIG_SECOND_LBA, (UINT64)(UINTN)Cfg,
                            sizeof (RAM_BACKUP_CONFIG_DATA));
  mRamBackupPrivate.ConfigWriteTimeMs[Port] = GetElapsedTime (Start, GetPerformanceCounter (), 1000);
  SlotWrite (&mRamBackupPrivate.Result.Standby[Port], AhciStandbyImmediate ((UINT8)Port));
  SlotWrite (&mRamBackupPrivate.Result.ConfigWrite[Port][1], Status);
}

VOID EFIAPI
FeedCpldWatchdogAp (IN OUT VOID *Buffer)
{
  (VOID) Buffer;
  mRamBackupPrivate.FeedCount = 0;
  for (;;) {
    CpldFeedWatchdog ();
    mRamBackupPrivate.FeedCount = mRamBackupPrivate.FeedCount + 1;
    for (UINT32 Ms = 0; Ms < FEED_INTERVAL_MS; Ms++) {
      if (FlagRead (&mRamBackupPrivate.Finished)) {
        FlagWrite (&mRamBackupPrivate.WatchdogRunning, FALSE);
        return;
      }
      MicroSecondDelay (ONE_MS);
    }
    if (mRamBackupPrivate.FeedCount >= FEED_MAX) {
      break;
    }
  }
  RamBackupBmcLine ("Maximum times of feeding CPLD watchdog are reached");
  FlagWrite (&mRamBackupPrivate.WatchdogRunning, FALSE);
}

VOID EFIAPI
SleepAp (IN OUT VOID *Buffer)
{
  (VOID) Buffer;
  CpuSleep ();
}
