// The backup's SMI handler, the type selection and the procedure table with its twelve procedures.
#include "ZelRamBackup.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/PcdLib.h>
#include <Library/PciLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/TimerLib.h>
#include <Library/ZelCommonLib.h>
#include <Protocol/SmmVariable.h>
#include <ZelPlatformPcd.h>

// Runs a backup from start to end inside one SMI. RamBackupEnableCallback settles the type, walks
// the procedure table in order and hands over to FinishRamBackup, whether or not a row failed. The
// first rows check the preconditions and lay out the two records; later ones start jobs on other
// processors and then wait for them. Handler and jobs share mRamBackupPrivate: a job reports by
// writing its Result slots, and the handler polls those slots instead of the processors.
extern EFI_SMM_VARIABLE_PROTOCOL *mSmmVariable;

// The jobs get a pointer into these arrays and read it on their own processor, maybe after the
// dispatch loop has moved on, so a loop variable's address would not do. The element types must
// match the casts in the jobs: UINT8 for checksums, UINT16 for ports.
CONST UINT8  mNvLocationIndex[RAM_BACKUP_NV_LOCATION_COUNT] = { 0, 1 };
CONST UINT16 mPortIndex[RAM_BACKUP_MAX_PORTS] = { 0, 1 };

// Row order carries the dependencies: private data before the records, the records before the jobs
// that use their entries, the cache flush before those jobs read memory, and data before
// configuration. A row runs when both its masks share a bit with the current node variant and
// type.
CONST RAM_BACKUP_PROCEDURE mRamBackupProcedures[] = {
  { .Function = InitRamBackupPrivateData,
    .StopOnError = TRUE,
    .NodeMask = RAM_BACKUP_NODE_VARIANT_ALL,
    .TypeMask = RAM_BACKUP_TYPE_ALL,
    .Name = "Init RAM Backup private data" },
  { .Function = InitRamBackupConfigData,
    .StopOnError = TRUE,
    .NodeMask = RAM_BACKUP_NODE_VARIANT_ALL,
    .TypeMask = RAM_BACKUP_TYPE_ALL,
    .Name = "Init RAM Backup configuration data" },
  { .Function = SleepIdleCores,
    .StopOnError = FALSE,
    .NodeMask = RAM_BACKUP_NODE_VARIANT_ALL,
    .TypeMask = RAM_BACKUP_TYPE_FORCED_OFF,
    .Name = "Sleep idle cores" },
  { .Function = ClearAcPowerDownInterrupt,
    .StopOnError = FALSE,
    .NodeMask = RAM_BACKUP_NODE_VARIANT_NO_GROUP,
    .TypeMask = RAM_BACKUP_TYPE_FORCED_OFF,
    .Name = "Clear AC power down interrupt" },
  { .Function = DispatchFeedWatchdogToAp,
    .StopOnError = FALSE,
    .NodeMask = RAM_BACKUP_NODE_VARIANT_NO_GROUP,
    .TypeMask = RAM_BACKUP_TYPE_ALL,
    .Name = "Dispatch feed watchdog to AP" },
  { .Function = PowerdownPeripheralPortsDma,
    .StopOnError = FALSE,
    .NodeMask = 0,
    .TypeMask = RAM_BACKUP_TYPE_ALL,
    .Name = "Powerdown peripheral ports DMA" },
  { .Function = FlushCacheToMemory,
    .StopOnError = FALSE,
    .NodeMask = RAM_BACKUP_NODE_VARIANT_ALL,
    .TypeMask = RAM_BACKUP_TYPE_ALL,
    .Name = "Flush cache to memory" },
  { .Function = DispatchCrcCalculationToAp,
    .StopOnError = FALSE,
    .NodeMask = RAM_BACKUP_NODE_VARIANT_ALL,
    .TypeMask = RAM_BACKUP_TYPE_ALL,
    .Name = "Dispatch CRC calculation to AP" },
  { .Function = DispatchNvMemWriteToAp,
    .StopOnError = TRUE,
    .NodeMask = RAM_BACKUP_NODE_VARIANT_ALL,
    .TypeMask = RAM_BACKUP_TYPE_ALL,
    .Name = "Dispatch NV-Memory data write to HDD to AP" },
  { .Function = DispatchConfigDataWriteToAp,
    .StopOnError = TRUE,
    .NodeMask = RAM_BACKUP_NODE_VARIANT_ALL,
    .TypeMask = RAM_BACKUP_TYPE_ALL,
    .Name = "Dispatch configuration data write to HDD to AP" },
  { .Function = CheckProceduresStatus,
    .StopOnError = TRUE,
    .NodeMask = RAM_BACKUP_NODE_VARIANT_ALL,
    .TypeMask = RAM_BACKUP_TYPE_ALL,
    .Name = "Check procedures status" },
  { .Function = DumpRamBackupGlobalInfo,
    .StopOnError = FALSE,
    .NodeMask = RAM_BACKUP_NODE_VARIANT_ALL,
    .TypeMask = RAM_BACKUP_TYPE_ALL,
    .Name = "Dump RAM Backup global Info." },
};
UINT8 mRamBackupProcedureCount = ARRAY_SIZE (mRamBackupProcedures);

#define PCH_SETUP_SIZE       1130u
#define PCH_SETUP_SATA_RAID  198u
#define SSATA_GENERAL_CONFIG 0x9Cu
#define SSATA_RAID_MODE      BIT16

// {D19A26A3-17F1-48C3-8A1E-11EB0A7F6E4E}
STATIC EFI_GUID mPchSetupGuid = { 0xD19A26A3, 0x17F1, 0x48C3, { 0x8A, 0x1E, 0x11, 0xEB, 0x0A, 0x7F, 0x6E, 0x4E } };

// Hands out processors in turn, skipping the one that runs the handler. With 8 processors, the
// handler on 0 and the index at 8, it wraps to 0, steps to 1, returns 1 and keeps 2. The kept
// index may equal Count; the next call wraps it. Nothing here checks whether the processor is
// busy.
UINTN
GetNextUsableCpuIndex (VOID)
{
  UINTN Count = gSmst->NumberOfCpus;
  if (mRamBackupPrivate.UsableCpuIdx >= Count) {
    mRamBackupPrivate.UsableCpuIdx = 0;
  }
  if (mRamBackupPrivate.UsableCpuIdx == gSmst->CurrentlyExecutingCpu) {
    mRamBackupPrivate.UsableCpuIdx = (mRamBackupPrivate.UsableCpuIdx + 1) % Count;
  }
  return mRamBackupPrivate.UsableCpuIdx++;
}

// The stored type wins over the context, so a backup that did not get as far as FinishRamBackup
// goes on with the type it began with. Otherwise the context decides, and its result is stored
// before the first procedure runs.
UINT32
SelectRamBackupType (IN CONST VOID *Context)
{
  UINT32 Stored = GetRamBackupType ();
  if (Stored != RAM_BACKUP_TYPE_NONE && RamBackupTypeIsKnown (Stored)) {
    RamBackupBmcLine ("Last RAM Backup is not finished. Need to continue RAM Backup now");
    if (Stored == RAM_BACKUP_TYPE_UCE_COLD_RESET) {
      ZelReportResetReason (0, 0x34);
    }
    return Stored;
  }
  // A stored value of no known type is ignored: the context decides.
  UINT32        Type;
  CONST UINT32 *Words = (CONST UINT32 *)Context;
  // The null test has to come first, and Words[1] is read only behind a first word of 5. A context
  // of 5, 0 is a normal power-off; 5, 1 goes on to the 64-bit comparison and, without a match
  // there, counts as forced.
  if (Words == NULL || Words[0] == 0 || (Words[0] == 5 && Words[1] == 0)) {
    Type = RAM_BACKUP_TYPE_NORMAL_OFF;
    RamBackupBmcLine ("This is a normal power off RAM Backup");
  } else if (*(CONST UINT64 *)Context == RAM_BACKUP_SW_SMI) {
    Type = RAM_BACKUP_TYPE_UCE_COLD_RESET;
    RamBackupBmcLine ("This is a Cold Reset RAM Backup");
  } else {
    Type = RAM_BACKUP_TYPE_FORCED_OFF;
    RamBackupBmcLine ("This is a force power off or AC power loss RAM Backup");
  }
  SetRamBackupType (Type);
  return Type;
}

// The returned status is that of the last row run: an error in a row without StopOnError is
// overwritten by the next row, while a stopped walk returns the error that stopped it.
EFI_STATUS EFIAPI
RamBackupEnableCallback (IN EFI_HANDLE  DispatchHandle,
                         IN CONST VOID *Context,
                         IN OUT VOID   *CommBuffer,
                         IN OUT UINTN  *CommBufferSize)
{
  (VOID) DispatchHandle;
  (VOID) CommBuffer;
  (VOID) CommBufferSize;
  RamBackupBmcLine ("---Start to execute RAM Backup procedures---");
  mRamBackupPrivate.StartTimeStamp = GetPerformanceCounter ();
  mRamBackupPrivate.Terminated = FALSE;
  mRamBackupPrivate.CurrentType = SelectRamBackupType (Context);
  EFI_STATUS Status = EFI_SUCCESS;
  for (UINT8 Row = 0; Row < mRamBackupProcedureCount; Row++) {
    CONST RAM_BACKUP_PROCEDURE *Procedure = &mRamBackupProcedures[Row];
    if ((Procedure->NodeMask & mRamBackupPrivate.NodeVariant) == 0
        || (Procedure->TypeMask & mRamBackupPrivate.CurrentType) == 0) {
      continue;
    }
    DEBUG ((DEBUG_ERROR, "\n<<<[%a] Start>>>\n", Procedure->Name));
    UINT64 Start = GetPerformanceCounter ();
    Status = Procedure->Function ();
    DEBUG ((DEBUG_ERROR, "<<<[%a] Done>>> --- Spend time: %d ms\n", Procedure->Name,
            (UINT32)GetElapsedTime (Start, GetPerformanceCounter (), 1000)));
    if (EFI_ERROR (Status) && Procedure->StopOnError) {
      mRamBackupPrivate.Terminated = TRUE;
      break;
    }
  }
  FinishRamBackup ();
  return Status;
}

// Powers the node off without saving memory. The type stored for a backup is neither read nor
// changed here.
EFI_STATUS EFIAPI
RamBackupDisableCallback (IN EFI_HANDLE  DispatchHandle,
                          IN CONST VOID *Context,
                          IN OUT VOID   *CommBuffer,
                          IN OUT UINTN  *CommBufferSize)
{
  (VOID) DispatchHandle;
  (VOID) Context;
  (VOID) CommBuffer;
  (VOID) CommBufferSize;
  ClearAcPowerDownInterrupt ();
  PowerOffNodeByBmc ();
  return EFI_SUCCESS;
}

BOOLEAN
sSataControllerIsAhciMode (VOID)
{
  UINT8      PchSetup[PCH_SETUP_SIZE];
  UINTN      Size = sizeof (PchSetup);
  // A variable larger than the buffer fails as well, and a failed read counts as AHCI without a
  // look at the register below.
  EFI_STATUS Status = mSmmVariable->SmmGetVariable ((CHAR16 *)u"PchSetup", &mPchSetupGuid, NULL, &Size, PchSetup);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a] Get PchSetup failed:%r\n", __FUNCTION__, Status));
    return TRUE;
  }
  if (PchSetup[PCH_SETUP_SATA_RAID] != 0) {
    RamBackupBmcLine ("sSATA controller is configured as RAID mode. RAM Backup is unsupported");
    return FALSE;
  }
  // A setup that does not ask for RAID is not enough: the controller's own mode bit must be clear
  // too.
  UINT32 General = PciRead32 (PCI_LIB_ADDRESS (0, 0x11, 5, SSATA_GENERAL_CONFIG));
  DEBUG ((DEBUG_INFO, "sSataGeneralConfig:0x%x\n", General));
  return (General & SSATA_RAID_MODE) == 0;
}

BOOLEAN
CheckRamBackupSize (VOID)
{
  UINT64 Size = PcdGet64 (PcdRamBackupSize);
  if (Size == 0) {
    RamBackupBmcLine ("NV-Memory size is invalid");
    return FALSE;
  }
  if (mRamBackupPrivate.Setup[RAM_BACKUP_SETUP_ENABLE_OFFSET] == 0) {
    RamBackupBmcLine ("RAM Backup is disabled");
    return FALSE;
  }
  // The size in use and the setup choice must agree; after a changed setting the backup is refused
  // rather than run with either size.
  if (RamBackupNvSizeFromSetup (mRamBackupPrivate.Setup[RAM_BACKUP_SETUP_NV_SIZE_OFFSET]) != Size) {
    RamBackupBmcLine ("NV-Memory size is changed, RAM Backup won't be executed");
    return FALSE;
  }
  // One disk would have to take both 32 GB halves; the takeover in WaitTheOtherPortWriteDone rules
  // that out for this size too.
  if (mRamBackupPrivate.NodeVariant == RAM_BACKUP_NODE_VARIANT_NO_GROUP && Size == RAM_BACKUP_SIZE_64G
      && RamBackupHddCount () == 1) {
    RamBackupBmcLine ("64G NV-Memory size is only supported in double OS HDD scenario");
    return FALSE;
  }
  return TRUE;
}

// Resets the state shared with the jobs before the first of them starts, then checks the
// preconditions. The disks come first because CheckRamBackupSize asks how many there are.
EFI_STATUS
InitRamBackupPrivateData (VOID)
{
  DEBUG ((DEBUG_INFO, "RAM_BACKUP_PRIVATE_DATA size:0x%0x\n", (UINT32)sizeof (RAM_BACKUP_PRIVATE_DATA)));
  // 0xFF in each byte marks the slots as pending. A leftover 0 from an earlier run would read as
  // success and end the polls before the jobs had done their work.
  EFI_STATUS Status =
    MemSetS (&mRamBackupPrivate.Result, sizeof (mRamBackupPrivate.Result), 0xFF, sizeof (mRamBackupPrivate.Result));
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a][%d]MemSetS failed:%r\n", __FUNCTION__, __LINE__, Status));
  }
  mRamBackupPrivate.Finished = FALSE;
  mRamBackupPrivate.WatchdogRunning = FALSE;
  mRamBackupPrivate.FeedCount = 0;
  // 0 means unclaimed; a job claims with its port plus one, so that port 0 differs from no claim.
  mRamBackupPrivate.TakeoverClaim = 0;
  Status = AhciInitRamBackupDisks ();
  if (EFI_ERROR (Status)) {
    RamBackupBmcLine ("Init AHCI driver failed");
    return Status;
  }
  if (!sSataControllerIsAhciMode ()) {
    return EFI_INVALID_PARAMETER;
  }
  if (PcdGet64 (PcdRamBackupStartAddr) == 0) {
    RamBackupBmcLine ("Obtain NV-Memory start address or allocate NV-Memory failed");
    return EFI_INVALID_PARAMETER;
  }
  if (!CheckRamBackupSize ()) {
    return EFI_INVALID_PARAMETER;
  }
  UINT64 Size = PcdGet64 (PcdRamBackupSize);
  // The memory is split into two equal NvLocations: 16 GB gives 8 GB each, one per disk with two
  // disks, both on the same disk otherwise.
  mRamBackupPrivate.NvLocationSize = Size / 2;
  mRamBackupPrivate.NvLocationSizeInLBA = RamBackupNvLocationSizeInLba (Size);
  mRamBackupPrivate.UsableCpuIdx = gSmst->CurrentlyExecutingCpu + 1;
  if (mRamBackupPrivate.UsableCpuIdx == gSmst->NumberOfCpus) {
    mRamBackupPrivate.UsableCpuIdx = 0;
  }
  return EFI_SUCCESS;
}

// Decides whether the disks may be overwritten: if the OS was not reached after a restore, the
// copy on disk is kept and the backup refused. Cfg must be set beforehand, since the restore flag
// is read from record 0.
BOOLEAN
CheckRamBackupOsReached (VOID)
{
  UINT32                  BootMode = GetPlatformBootMode ();
  RAM_BACKUP_CONFIG_DATA *Cfg0 = mRamBackupPrivate.Cfg[0];
  DEBUG ((DEBUG_INFO, "OsReached:%d RestoreSuccessFlag:%d BootMode:%d\n", mRamBackupPrivate.OsReached,
          Cfg0->RestoreSuccessFlag, BootMode));
  if (BootMode == RAM_BACKUP_BOOT_MODE_PERMITS || mRamBackupPrivate.OsReached) {
    return TRUE;
  }
  UINT8 HddExist = RamBackupHddExist ();
  if (Cfg0->RestoreSuccessFlag == 1) {
    // The records go back to disk signed again, unchanged otherwise (no data was written).
    for (UINT16 Port = 0; Port < RAM_BACKUP_MAX_PORTS; Port++) {
      if ((HddExist & (1u << Port)) != 0) {
        mRamBackupPrivate.Cfg[Port]->Signature = RAM_BACKUP_SIGNATURE;
        // Called directly on this processor. PortWrite is still pending from
        // InitRamBackupPrivateData, so RecordComplete is FALSE and the job leaves the header
        // alone. It also sends the standby command, which the other branch has to do by itself.
        WriteConfigDataToHddAp ((VOID *)&mPortIndex[Port]);
      }
    }
    RamBackupBmcLine ("Memory has been retrained. RAM Restore is successful but has not entered OS.");
  } else {
    for (UINT8 Port = 0; Port < RAM_BACKUP_MAX_PORTS; Port++) {
      if ((HddExist & (1u << Port)) != 0) {
        SlotWrite (&mRamBackupPrivate.Result.Standby[Port], AhciStandbyImmediate (Port));
      }
    }
    RamBackupBmcLine ("Memory has been retrained. RAM Restore is not completed and has not entered OS.");
  }
  RamBackupBmcLine ("RAM Backup won't be executed this time and current node will be powered off");
  return FALSE;
}

VOID
LayoutRamBackupConfigData (VOID)
{
  RAM_BACKUP_NV_LOCATION Table[RAM_BACKUP_NV_LOCATION_COUNT];
  UINT64                 Size = mRamBackupPrivate.NvLocationSize * 2;
  RamBackupGetNvLocationTable (PcdGet64 (PcdRamBackupStartAddr), Size, Table);
  for (UINT32 Port = 0; Port < RAM_BACKUP_MAX_PORTS; Port++) {
    RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupPrivate.Cfg[Port];
    // The counts start at zero and grow as writes succeed, so the entries filled in below are a
    // plan until the disk writes confirm them.
    Cfg->Signature = RAM_BACKUP_SIGNATURE;
    Cfg->Version = RAM_BACKUP_CONFIG_VERSION;
    Cfg->StoreDataSize = 0;
    Cfg->NvLocationCnt = 0;
  }
  UINT8 HddExist = RamBackupHddExist ();
  // Keeps the presence this layout was made with. CalculateNvLocationCrcAp looks up its entry with
  // it, since RamBackupHddExist changes when a failed write drops a port and could then lead it to
  // a different entry.
  mRamBackupPrivate.LayoutHddExist = HddExist;
  for (UINT32 Index = 0; Index < RAM_BACKUP_NV_LOCATION_COUNT; Index++) {
    UINT32 Port = 0;
    UINT32 Entry = 0;
    RamBackupEntryPlacement (HddExist, Index, &Port, &Entry);
    NvLocationEntry *E = &mRamBackupPrivate.Cfg[Port]->Entry[Entry];
    E->StartMemAddr = Table[Index].StartAddr;
    // Entry 0 begins at the first block of the data area and entry 1 one NvLocation further. With
    // two disks each job writes entry 0, which leaves the second place free for a takeover.
    E->StartLba = RAM_BACKUP_DATA_START_LBA + Entry * mRamBackupPrivate.NvLocationSizeInLBA;
    E->Length = mRamBackupPrivate.NvLocationSize;
    E->NvLocation = Index;
    DEBUG ((DEBUG_INFO, "   P%d NvLocationIdxInPort %d StarAddr:0x%llx StarLba:0x%x Length:0x%llx NvLocation:%d\n",
            Port, Entry, E->StartMemAddr, (UINT32)E->StartLba, E->Length, Index));
  }
}

EFI_STATUS
InitRamBackupConfigData (VOID)
{
  UINT64 Address = PcdGet64 (PcdRamBackupConfigDataAddr);
  if (Address == 0) {
    RamBackupBmcLine ("Obtain Config data address failed");
    return EFI_INVALID_PARAMETER;
  }
  mRamBackupPrivate.Cfg[0] = (RAM_BACKUP_CONFIG_DATA *)(UINTN)Address;
  mRamBackupPrivate.Cfg[1] = (RAM_BACKUP_CONFIG_DATA *)(UINTN)(Address + RAM_BACKUP_CONFIG_SECOND_BUFFER);
  // Must come before the layout, which resets the counts in the same buffers: a refused backup may
  // write the records back and needs them as they were.
  if (!CheckRamBackupOsReached ()) {
    return EFI_UNSUPPORTED;
  }
  LayoutRamBackupConfigData ();
  DEBUG ((DEBUG_INFO, "PcdRamBackupSize:0x%llx PcdRamBackupStartAddr:0x%llx PcdRamBackupConfigDataAddr:0x%llx\n",
          PcdGet64 (PcdRamBackupSize), PcdGet64 (PcdRamBackupStartAddr), Address));
  DEBUG ((DEBUG_INFO, "NvLocationSize:0x%llx NvLocationSizeInLBA:0x%llx UsableCpuIdx:%d HddExist:%d HddCount:%d\n",
          mRamBackupPrivate.NvLocationSize, mRamBackupPrivate.NvLocationSizeInLBA,
          (UINT32)mRamBackupPrivate.UsableCpuIdx, RamBackupHddExist (), RamBackupHddCount ()));
  return EFI_SUCCESS;
}

// Puts the processors beyond the ones in use to sleep; those right after the handler's, where
// dispatching begins, stay awake. With 16 processors, 7 in use and the handler on 12, the nine
// from 3 to 11 sleep, while 12 to 15 and 0 to 2 stay awake. A failed start is left out of the
// count and does not stop the backup.
EFI_STATUS
SleepIdleCores (VOID)
{
  UINTN Count = gSmst->NumberOfCpus;
  UINTN Self = gSmst->CurrentlyExecutingCpu;
  DEBUG ((DEBUG_INFO, "NumberOfCpus          [%d]\n", (UINT32)Count));
  DEBUG ((DEBUG_INFO, "CurrentlyExecutingCpu [%d]\n", (UINT32)Self));
  UINT32 Started = 0;
  if (Count > RAM_BACKUP_USED_CORES) {
    UINTN Unused = Count - RAM_BACKUP_USED_CORES;
    DEBUG ((DEBUG_INFO, "UnusedCoreCnt         [%d]\n", (UINT32)Unused));
    DEBUG ((DEBUG_INFO, "RamBackupUsedCoreCnt  [%d]\n", 7));
    UINTN Cpu = (Self + RAM_BACKUP_USED_CORES) % Count;
    for (UINTN Index = 0; Index < Unused; Index++, Cpu = (Cpu + 1) % Count) {
      if (Cpu == Self) {
        Cpu = (Cpu + 1) % Count;
      }
      VOID      *Argument = Cpu < RAM_BACKUP_MAX_CPUS ? &mRamBackupPrivate.SleepArgument[Cpu] : NULL;
      EFI_STATUS Status = gSmst->SmmStartupThisAp (SleepAp, Cpu, Argument);
      if (EFI_ERROR (Status)) {
        DEBUG ((DEBUG_ERROR, "SmmStartupThisAp SleepAp[%d] failed:%r\n", (UINT32)Cpu, Status));
      } else {
        Started++;
      }
    }
    RamBackupBmcLine ("A total of %d logic cores are switched to sleep mode", Started);
  }
  return EFI_SUCCESS;
}

// RamBackupDisableCallback calls this on whatever node variant it runs, while the table limits its
// row to one; so the CPLD writes are unconditional and just the log line depends on the variant.
EFI_STATUS
ClearAcPowerDownInterrupt (VOID)
{
  CpldWrite (0x87, 0);
  CpldWrite (0x87, 3);
  if (mRamBackupPrivate.NodeVariant == RAM_BACKUP_NODE_VARIANT_NO_GROUP) {
    RamBackupBmcLine ("Clear CPLD AC down interrupt");
  }
  return EFI_SUCCESS;
}

EFI_STATUS
DispatchFeedWatchdogToAp (VOID)
{
  // Set before the start: otherwise a job that ended early would have its FALSE overwritten, and
  // FinishRamBackup would wait for good.
  mRamBackupPrivate.WatchdogRunning = TRUE;
  EFI_STATUS Status = gSmst->SmmStartupThisAp (FeedCpldWatchdogAp, GetNextUsableCpuIndex (), NULL);
  if (EFI_ERROR (Status)) {
    // No job will clear the flag now, and FinishRamBackup waits on it without a limit.
    mRamBackupPrivate.WatchdogRunning = FALSE;
  }
  RamBackupBmcLine ("Dispatch scheduled CPLD watchdog feed: [%r]", Status);
  return Status;
}

// Hiding the I/O stacks' devices is not part of this board's backup (its row never runs).
EFI_STATUS
PowerdownPeripheralPortsDma (VOID)
{
  return EFI_SUCCESS;
}

EFI_STATUS
FlushCacheToMemory (VOID)
{
  AsmWbinvd ();
  RamBackupBmcLine ("Flush cache to memory is finished");
  return EFI_SUCCESS;
}

// Starts one checksum job per NvLocation and does not wait, so checksums and disk writes can
// overlap. A failed start does not stop the backup: the data is still written, but RecordComplete
// stays FALSE for a record that holds that NvLocation.
EFI_STATUS
DispatchCrcCalculationToAp (VOID)
{
  for (UINT8 Index = 0; Index < RAM_BACKUP_NV_LOCATION_COUNT; Index++) {
    EFI_STATUS Status =
      gSmst->SmmStartupThisAp (CalculateNvLocationCrcAp, GetNextUsableCpuIndex (), (VOID *)&mNvLocationIndex[Index]);
    if (EFI_ERROR (Status)) {
      SlotWrite (&mRamBackupPrivate.Result.Crc[Index], Status); // nothing will fill it
    }
    RamBackupBmcLine ("Dispatch NvLocation %d CRC check in 1 MB granularity: [%r]", Index, Status);
  }
  return EFI_SUCCESS;
}

// With two disks, each gets one half from a job of its own, and the status tells whether the jobs
// started, not whether they wrote. With one disk, both halves are written one after the other on
// this processor, and the status is that of the last write.
EFI_STATUS
DispatchNvMemWriteToAp (VOID)
{
  if (RamBackupHddCount () == 2) {
    EFI_STATUS First = EFI_SUCCESS;
    for (UINT16 Port = 0; Port < RAM_BACKUP_MAX_PORTS; Port++) {
      EFI_STATUS Status =
        gSmst->SmmStartupThisAp (WriteNvMemToHddAp, GetNextUsableCpuIndex (), (VOID *)&mPortIndex[Port]);
      if (EFI_ERROR (Status)) {
        // The job never runs: its slots hold the reason, so no wait runs out for it.
        SlotWrite (&mRamBackupPrivate.Result.NvLocationWrite[Port], Status);
        SlotWrite (&mRamBackupPrivate.Result.PortWrite[Port], Status);
        if (!EFI_ERROR (First)) {
          First = Status;
        }
      }
      RamBackupBmcLine ("Dispatch Port %d NV-Memory data write procedure: [%r]", Port, Status);
    }
    return First;
  }
  EFI_STATUS Status = WriteNvMemSerially ();
  RamBackupBmcLine ("Serially write NV-Memory data to HDD Port 0:%r", Status);
  return Status;
}

// The ports whose data write this backup waits for, read afresh: a failing write drops its port.
STATIC BOOLEAN
WritesPending (BOOLEAN WithConfig)
{
  if (SlotPending (&mRamBackupPrivate.Result.Crc[0]) || SlotPending (&mRamBackupPrivate.Result.Crc[1])) {
    return TRUE;
  }
  UINT8 HddExist = RamBackupHddExist ();
  for (UINT32 Port = 0; Port < RAM_BACKUP_MAX_PORTS; Port++) {
    BOOLEAN Present = HddExist == 3 ? TRUE : (HddExist & (1u << Port)) != 0;
    if (!Present) {
      continue;
    }
    if (SlotPending (&mRamBackupPrivate.Result.PortWrite[Port])) {
      return TRUE;
    }
    // The configuration slots stay pending until their jobs run; asking for them in the wait that
    // precedes their dispatch would use up its whole time limit.
    if (WithConfig
        && (SlotPending (&mRamBackupPrivate.Result.ConfigWrite[Port][0])
            || SlotPending (&mRamBackupPrivate.Result.ConfigWrite[Port][1]))) {
      return TRUE;
    }
  }
  return FALSE;
}

// Waits for checksums and data, up to 160 polls one second apart, then has the records written.
// Running out of time is logged but does not stop it: RecordComplete decides per port whether the
// header is updated.
EFI_STATUS
DispatchConfigDataWriteToAp (VOID)
{
  DEBUG ((DEBUG_INFO, "---Start waiting CRC calculation & NvMem write done---\n"));
  BOOLEAN Done = FALSE;
  for (UINT32 Poll = 0; Poll < 160; Poll++) {
    if (!WritesPending (FALSE)) {
      Done = TRUE;
      break;
    }
    MicroSecondDelay (1000000);
    DEBUG ((DEBUG_INFO, "."));
  }
  DEBUG ((DEBUG_INFO, Done ? "\n!!!Check CalNvCrcStatus & NvMemWrite OK!!!\n"
                           : "\n!!![TIME OUT] CalNvCrcStatus & NvMemWrite!!!\n"));
  // Read after the wait, because a port whose write failed has been dropped in the meantime.
  UINT8 HddExist = RamBackupHddExist ();
  if (HddExist == 3) {
    // Worked out once before either job starts, as each job then updates its own record and the
    // two could see different versions.
    mRamBackupPrivate.LargerBackupVersion = RamBackupLargerVersion (mRamBackupPrivate.Cfg[0], mRamBackupPrivate.Cfg[1]);
    EFI_STATUS First = EFI_SUCCESS;
    for (UINT16 Port = 0; Port < RAM_BACKUP_MAX_PORTS; Port++) {
      EFI_STATUS Status =
        gSmst->SmmStartupThisAp (WriteConfigDataToHddAp, GetNextUsableCpuIndex (), (VOID *)&mPortIndex[Port]);
      if (EFI_ERROR (Status)) {
        SlotWrite (&mRamBackupPrivate.Result.ConfigWrite[Port][0], Status);
        SlotWrite (&mRamBackupPrivate.Result.ConfigWrite[Port][1], Status);
        if (!EFI_ERROR (First)) {
          First = Status;
        }
      }
      RamBackupBmcLine ("Dispatch Port %d Configuration data write procedure: [%r]", Port, Status);
    }
    return First;
  }
  UINT16 Port = (HddExist & 1) != 0 ? 0 : 1;
  WriteConfigDataToHddAp ((VOID *)&mPortIndex[Port]);
  EFI_STATUS Status = (EFI_STATUS)SlotRead (&mRamBackupPrivate.Result.ConfigWrite[Port][1]);
  RamBackupBmcLine ("Port %d ConfigData write: [%r]", Port, Status);
  return Status;
}

// Waits up to 60 polls one second apart for checksums, data and records. A slot holding an error
// counts as done, so EFI_SUCCESS says that nothing is pending, not that the writes worked. A
// timeout skips the dump and marks the backup as terminated.
EFI_STATUS
CheckProceduresStatus (VOID)
{
  DEBUG ((DEBUG_INFO, "---Start waiting all procedures done---\n"));
  for (UINT32 Poll = 0; Poll < 60; Poll++) {
    if (!WritesPending (TRUE)) {
      DEBUG ((DEBUG_INFO, "\n!!!Check Main Procedures OK!!!\n"));
      return EFI_SUCCESS;
    }
    MicroSecondDelay (1000000);
    DEBUG ((DEBUG_INFO, "."));
  }
  RamBackupBmcLine ("Wait all procedures done has timed out");
  return EFI_TIMEOUT;
}

EFI_STATUS
DumpRamBackupGlobalInfo (VOID)
{
  // ReportRamBackupSummary takes this stamp for the total time, so the time spent on the dump is
  // not counted.
  mRamBackupPrivate.EndTimeStamp = GetPerformanceCounter ();
  UINT8 HddExist = RamBackupHddExist ();
  DEBUG ((DEBUG_INFO, "==================== Dump RAM Backup Global Info ====================\n"));
  DEBUG ((DEBUG_INFO, "| HddExist:%d HddCount:%d Whole time:%d s\n", HddExist, RamBackupHddCount (),
          (UINT32)GetElapsedTime (mRamBackupPrivate.StartTimeStamp, mRamBackupPrivate.EndTimeStamp, 1)));
  for (UINT32 Port = 0; Port < RAM_BACKUP_MAX_PORTS; Port++) {
    if ((HddExist & (1u << Port)) == 0) {
      continue;
    }
    RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupPrivate.Cfg[Port];
    DEBUG ((DEBUG_INFO,
            "| Port %d PortNum:%d HddExistLast:%d BackupVersion:%d StoreDataSize:0x%llx TotalCrc:0x%08x "
            "NvLocationCnt:%d DataWrite:%d s ConfigWrite:%d ms\n",
            Port, Cfg->PortNum, Cfg->HddExistLast, Cfg->BackupVersion, Cfg->StoreDataSize, Cfg->TotalCrc,
            Cfg->NvLocationCnt, (UINT32)mRamBackupPrivate.PortWriteTime[Port],
            (UINT32)mRamBackupPrivate.ConfigWriteTimeMs[Port]));
    // The count comes from the record, so the second test keeps the index inside the Entry array.
    for (UINT32 Entry = 0; Entry < Cfg->NvLocationCnt && Entry < RAM_BACKUP_MAX_NV_LOCATION_ENTRIES; Entry++) {
      NvLocationEntry *E = &Cfg->Entry[Entry];
      DEBUG ((DEBUG_INFO, "|   Entry %d NvLocation:%d StartMemAddr:0x%llx StartLba:0x%llx Length:0x%llx Crc:%d s\n",
              Entry, (UINT32)E->NvLocation, E->StartMemAddr, E->StartLba, E->Length,
              (UINT32)mRamBackupPrivate.CrcTime[E->NvLocation & 1]));
    }
  }
  DEBUG ((DEBUG_INFO, "=====================================================================\n"));
  return EFI_SUCCESS;
}
