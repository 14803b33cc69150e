// The restore at ReadyToBoot or on the force-restore protocol, the UCE check and the result report.
#include "ZelRamRestore.h"

#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/PrintLib.h>
#include <Library/TimerLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZelCommonLib.h>

// Runs a restore attempt from its trigger to the BMC report, whose texts stand in this table by
// result code, so their order must follow the RAM_RESTORE_ values. Both notifications end in
// RunRamRestore, which tests the UCE flag, finds and checks a record, copies it, cleans the record
// signatures and reports. ForceRestore in mRamRestorePrivateData is set before a forced attempt
// and cleared by the report. A finished attempt closes its event, so that event won't start
// another.
CONST CHAR8 *CONST mRamRestoreResultText[RAM_RESTORE_RESULT_COUNT] = {
  "RAM Restore is successful",
  "RAM Restore is failed: 1 MB data crc check",
  "RAM Restore is failed: Total crc check",
  "RAM Restore is failed: Invalid/NULL Parameter",
  "RAM Restore is failed: hard disk IO Error",
  "RAM Restore is failed: UCE occurred in NV-Memory",
  "RAM Restore is failed: Restore Length Error",
  "RAM Restore is failed: No hard disk detected",
  "RAM Restore is failed: No valid RAM Backup config data in Hdd",
  "RAM Restore is failed: Invalid NV-Memory address",
  "RAM Restore is failed: Invalid NV-Memory size",
  "RAM Restore is failed: there are other errors",
};

// The flag works once: a 1 is set back to 0 in the variable before TRUE is returned. If the
// variable can't be read, the answer is FALSE and the restore goes on.
BOOLEAN
CheckNvMemUce (VOID)
{
  RAM_BACKUP_INFO Info;
  UINTN           Size = sizeof (Info);
  UINT32          Attributes = 0;
  EFI_STATUS      Status =
    gRT->GetVariable ((CHAR16 *)RAM_BACKUP_INFO_VARIABLE_NAME, &gRamBackupInfoVariableGuid, &Attributes, &Size, &Info);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a]CommonGetVariable RamBackupInfoVar failed:%r\n", __FUNCTION__, Status));
    return FALSE;
  }
  DEBUG ((DEBUG_INFO, "[%a]RamBackupInfoVar.UceInNvMem:%d\n", __FUNCTION__, Info.UceInNvMem));
  if (Info.UceInNvMem != 1) {
    return FALSE;
  }
  Info.UceInNvMem = 0;
  gRT->SetVariable ((CHAR16 *)RAM_BACKUP_INFO_VARIABLE_NAME, &gRamBackupInfoVariableGuid, RAM_BACKUP_INFO_ATTRIBUTES,
                    sizeof (Info), &Info);
  return TRUE;
}

VOID
ReportRamRestoreResult (IN UINT8 Result)
{
  RAM_RESTORE_PRIVATE_DATA *Private = &mRamRestorePrivateData;
  if (Result == RAM_RESTORE_SUCCESS) {
    mRamBackupCfg[0]->RestoreSuccessFlag = 1;
  }
  // Needs StartTime and EndTime of the same attempt. The last division drops the fraction, so 2999
  // gives 2.
  UINT64       Seconds = GetElapsedTime (Private->StartTime, Private->EndTime, 1000) / 1000;
  CONST CHAR8 *Text =
    Result < RAM_RESTORE_RESULT_COUNT ? mRamRestoreResultText[Result] : mRamRestoreResultText[RAM_RESTORE_OTHER_ERROR];
  RamBackupBmcLine ("%a.%aTotal time: %lld s", Text, Private->ForceRestore ? " This is a force RAM Restore. " : " ",
                    Seconds);
  if (Result == RAM_RESTORE_SUCCESS) {
    RamBackupBmcLine ("RAM Resotre NV-Memory address: 0x%llx, NV-Memory size: 0x%llx", Private->NvMemStartAddr,
                      Private->NvMemSize);
  }
  Private->ForceRestore = FALSE;
}

// One restore attempt. FALSE when it stopped early without a valid record (the event stays open).
STATIC BOOLEAN
RunRamRestore (IN EFI_EVENT Event)
{
  RAM_RESTORE_PRIVATE_DATA *Private = &mRamRestorePrivateData;
  UINT8                     Result = RAM_RESTORE_SUCCESS;

  CpldFeedWatchdog ();
  RamBackupBmcLine ("---Start to execute RAM Restore procedures---");
  Private->StartTime = GetPerformanceCounter ();

  if (CheckNvMemUce ()) {
    RamBackupBmcLine ("UCE occurred in NV-Memory during last running time, RAM Backup data will be abandoned");
    Result = RAM_RESTORE_UCE_IN_NV_MEMORY;
  } else {
    // Leaves before the signature clean-up and the report, so the disk records stay as they are.
    if (!GetBackupConfigWithCrcPassed ()) {
      RamBackupBmcLine ("There isn't valid or newer data in HDD, stop RAM Restore");
      return FALSE;
    }
    Result = CheckBackupAndRestoreConfig ();
    if (Result != RAM_RESTORE_SUCCESS) {
      DEBUG ((DEBUG_ERROR, "[%a][%d]CheckRamRestoreInfo failed, stop RAM Restore\n", __FUNCTION__, __LINE__));
    } else {
      Result = RestoreHddtoDimm ();
      if (Result != RAM_RESTORE_SUCCESS) {
        DEBUG ((DEBUG_ERROR, "[%a][%d]RestoreHddtoDimm failed, stop RAM Restore\n", __FUNCTION__, __LINE__));
        // A failed copy may have filled some locations only; zeroing keeps such a mix from being
        // taken for restored data.
        ClearNvMemory ();
      }
    }
  }
  // Reached after success and failure alike, so a record that has been tried isn't left valid for
  // a later boot.
  CleanHddBackupConfigSignature ();
  Private->EndTime = GetPerformanceCounter ();
  ReportRamRestoreResult (Result);
  gBS->CloseEvent (Event);
  return TRUE;
}

// Ignores the result, so without a valid record the event stays open and the next ReadyToBoot
// signal tries again.
VOID EFIAPI
RamRestoreCallBack (IN EFI_EVENT Event, IN VOID *Context)
{
  (VOID) Context;
  RunRamRestore (Event);
}

VOID EFIAPI
ForceRestoreNotify (IN EFI_EVENT Event, IN VOID *Context)
{
  (VOID) Context;
  mRamRestorePrivateData.ForceRestore = TRUE;
  // On TRUE the event is already closed; only the early stop leaves it to be closed here.
  if (!RunRamRestore (Event)) {
    gBS->CloseEvent (Event);
  }
}
