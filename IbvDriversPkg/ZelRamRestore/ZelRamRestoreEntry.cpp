// Entry: configuration buffers for the backup driver, Setup and PCDs, the AHCI pool, notifications.
#include "ZelRamRestore.h"

#include <Guid/EventGroup.h>
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZelCommonLib.h>
#include <ZelPlatformPcd.h>

// Sets the driver up at load time. The entry point allocates and publishes the memory for two
// configuration records, reads Setup and the PCDs into mRamRestorePrivateData and, when the
// restore is enabled, registers the two notifications that carry it out later. The records'
// address is in its PCD even when the restore is disabled. The callbacks work on these same
// globals, so they must be filled before an event can fire.
RAM_RESTORE_PRIVATE_DATA mRamRestorePrivateData;
RAM_BACKUP_CONFIG_DATA  *mRamBackupCfg[RAM_BACKUP_MAX_PORTS];

STATIC VOID
GetRamRestoreCfg (VOID)
{
  RAM_RESTORE_PRIVATE_DATA *Private = &mRamRestorePrivateData;
  UINT8                     Setup[RAM_BACKUP_SETUP_SIZE];
  UINTN                     Size = sizeof (Setup);
  // Stays 0, meaning disabled, when the variable is absent, larger than the Setup buffer or too
  // short to hold the enable byte.
  Private->RamBackUpEnable = 0;
  EFI_STATUS Status =
    gRT->GetVariable ((CHAR16 *)RAM_BACKUP_SETUP_VARIABLE_NAME, &gZelSetupVariableGuid, NULL, &Size, Setup);
  if (!EFI_ERROR (Status) && Size > RAM_BACKUP_SETUP_ENABLE_OFFSET) {
    Private->RamBackUpEnable = Setup[RAM_BACKUP_SETUP_ENABLE_OFFSET];
  }
  Private->NvMemStartAddr = PcdGet64 (PcdRamBackupStartAddr);
  Private->NvMemSize = PcdGet64 (PcdRamBackupSize);
  DEBUG ((DEBUG_INFO, "[%a][%d] RamBackUpEnable: %d, NvMemStartAddr: %llx, NvMemSize: %llx\n", __FUNCTION__, __LINE__,
          Private->RamBackUpEnable, Private->NvMemStartAddr, Private->NvMemSize));
  RamBackupGetNvLocationTable (Private->NvMemStartAddr, Private->NvMemSize, Private->NvLocation);
  Private->NvLocationCount = RAM_BACKUP_NV_LOCATION_COUNT;
  for (UINT32 Index = 0; Index < Private->NvLocationCount; Index++) {
    DEBUG ((DEBUG_INFO, "[%a][%d] StarAddr:0x%llx, Length:0x%llx Nvlocation:%d\n", __FUNCTION__, __LINE__,
            Private->NvLocation[Index].StartAddr, Private->NvLocation[Index].Length,
            (UINT32)Private->NvLocation[Index].NvLocation));
  }
}

// A failure is logged and the boot goes on with PcdRamBackupAhciPoolAddr left as it was. 800 pages
// of 4 KiB make 3,276,800 bytes, zeroed before the address is published.
STATIC VOID
AllocateAhciRsvPage (VOID)
{
  EFI_PHYSICAL_ADDRESS Address = 0;
  EFI_STATUS           Status =
    gBS->AllocatePages (AllocateAnyPages, EfiReservedMemoryType, RAM_RESTORE_AHCI_POOL_PAGES, &Address);
  if (EFI_ERROR (Status) || (Address & 0xFFF) != 0) {
    DEBUG ((DEBUG_ERROR, "\n %a Allocate AhciRsvPage is failed---\n", __FUNCTION__));
    return;
  }
  MemSetS ((VOID *)(UINTN)Address, EFI_PAGES_TO_SIZE (RAM_RESTORE_AHCI_POOL_PAGES), 0,
           EFI_PAGES_TO_SIZE (RAM_RESTORE_AHCI_POOL_PAGES));
  PcdSet64S (PcdRamBackupAhciPoolAddr, Address);
}

STATIC VOID
RegisterRestoreCallBack (VOID)
{
  // The handle needn't be kept: the callback receives the event as its argument and closes it
  // itself.
  EFI_EVENT  Event;
  EFI_STATUS Status =
    gBS->CreateEventEx (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RamRestoreCallBack, NULL, &gEfiEventReadyToBootGuid, &Event);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "RegisterRestoreCallBack failed!: %r\n", Status));
  }
}

STATIC VOID
RegisterForceRestoreNotify (VOID)
{
  EFI_EVENT  Event;
  VOID      *Registration;
  EFI_STATUS Status = gBS->CreateEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ForceRestoreNotify, NULL, &Event);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Create ForceRestoreEvent fail!: %r\n", Status));
    return;
  }
  // Interfaces installed from now on signal the event. Registration isn't kept, because
  // ForceRestoreNotify never looks the interface up.
  Status = gBS->RegisterProtocolNotify (&gEfiForceRestoreProtocolGuid, Event, &Registration);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Register gEfiForceRestoreProtocolGuid notify fail: %r\n", Status));
  }
}

EFI_STATUS EFIAPI
ZelRamRestoreEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  if (!ZelNodeIsSupportRamBackup ()) {
    return EFI_UNSUPPORTED;
  }
  EFI_PHYSICAL_ADDRESS Address = 0;
  // Reserved memory, so the operating system leaves the records alone after boot. 130 pages are
  // 532,480 bytes, so one RAM_BACKUP_CONFIG_DATA may take at most 266,240 bytes for the two to
  // fit.
  EFI_STATUS Status = gBS->AllocatePages (AllocateAnyPages, EfiReservedMemoryType, RAM_RESTORE_CONFIG_PAGES, &Address);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a][%d]AllocatePages RamBackupConfigMemory failed! %r\n", __FUNCTION__, __LINE__, Status));
    return Status;
  }
  PcdSet64S (PcdRamBackupConfigDataAddr, Address);
  DEBUG ((DEBUG_INFO, "PcdRamBackupConfigDataAddr: 0x%llp\n", (VOID *)(UINTN)Address));
  mRamBackupCfg[0] = (RAM_BACKUP_CONFIG_DATA *)(UINTN)Address;
  mRamBackupCfg[1] = (RAM_BACKUP_CONFIG_DATA *)(UINTN)(Address + sizeof (RAM_BACKUP_CONFIG_DATA));
  // AllocatePages doesn't clear memory; without this, leftover bytes could be read as part of a
  // record.
  MemSetS (mRamBackupCfg[0], sizeof (RAM_BACKUP_CONFIG_DATA), 0, sizeof (RAM_BACKUP_CONFIG_DATA));
  MemSetS (mRamBackupCfg[1], sizeof (RAM_BACKUP_CONFIG_DATA), 0, sizeof (RAM_BACKUP_CONFIG_DATA));
  DEBUG ((DEBUG_INFO, "[%a][%d]mRamBackupCfg[0]: 0x%x, mRamBackupCfg[1]: 0x%x\n", __FUNCTION__, __LINE__,
          (UINT32)(UINTN)mRamBackupCfg[0], (UINT32)(UINTN)mRamBackupCfg[1]));

  for (UINT32 Disk = 0; Disk < RAM_RESTORE_MAX_DISKS; Disk++) {
    // 0 is a real buffer index, so a field left zeroed would claim buffer 0 for each disk.
    mRamRestorePrivateData.RecordBuffer[Disk] = RAM_RESTORE_NO_BUFFER;
  }
  GetRamRestoreCfg ();
  // Only the value 1 enables the restore. EFI_SUCCESS keeps the driver loaded, but with no event
  // registered nothing is restored.
  if (mRamRestorePrivateData.RamBackUpEnable != 1) {
    DEBUG (
      (DEBUG_INFO, "[%a][%d] RamBackUpEnable: 0x%x\n", __FUNCTION__, __LINE__, mRamRestorePrivateData.RamBackUpEnable));
    return EFI_SUCCESS;
  }
  AllocateAhciRsvPage ();
  RegisterRestoreCallBack ();
  RegisterForceRestoreNotify ();
  return EFI_SUCCESS;
}
