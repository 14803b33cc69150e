// The backup disks and their configuration records: which disks, which records are valid, which
// backup is restored, and the invalidation of the records used.
#include "ZelRamRestore.h"

#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZelCommonLib.h>
#include <Protocol/DevicePathToText.h>

// The secondary SATA controller, whose ports hold the backup disks.
#define RAM_BACKUP_SATA_DEVICE   0x11
#define RAM_BACKUP_SATA_FUNCTION 0x5

// From a PCI node: the backup controller's node directly followed by a SATA node.
STATIC BOOLEAN
IsSataDevicePath (IN CONST EFI_DEVICE_PATH_PROTOCOL *Node)
{
  // The length is checked before the cast because Device and Function lie past the generic header,
  // and a shorter node would have them read from whatever follows it.
  if (DevicePathNodeLength (Node) < sizeof (PCI_DEVICE_PATH)) {
    return FALSE;
  }
  CONST PCI_DEVICE_PATH *Pci = (CONST PCI_DEVICE_PATH *)Node;
  if (Pci->Device != RAM_BACKUP_SATA_DEVICE || Pci->Function != RAM_BACKUP_SATA_FUNCTION) {
    return FALSE;
  }
  // The SATA node must come right after the PCI node, so a path that ends at the controller
  // itself, or that continues with another kind of node, does not match.
  CONST EFI_DEVICE_PATH_PROTOCOL *Next = NextDevicePathNode (Node);
  return DevicePathType (Next) == MESSAGING_DEVICE_PATH && DevicePathSubType (Next) == MSG_SATA_DP;
}

// Walks the handle's device path from its root and returns TRUE at the first PCI node that
// IsSataDevicePath accepts. A handle without a device path counts as no match, so
// GetBlockIoHandles skips it.
BOOLEAN
IsAhciContrl (IN EFI_HANDLE Handle)
{
  EFI_DEVICE_PATH_PROTOCOL *DevicePath = NULL;
  EFI_STATUS                Status = gBS->HandleProtocol (Handle, &gEfiDevicePathProtocolGuid, (VOID **)&DevicePath);
  if (EFI_ERROR (Status) || DevicePath == NULL) {
    DEBUG ((DEBUG_ERROR, "[%a][%d]HandleProtocol fails: %r\n", __FUNCTION__, __LINE__, Status));
    return FALSE;
  }
  // The text form is only for the log. If the protocol or the conversion is not available, the
  // match below still runs. The converted string belongs to the caller, hence the FreePool.
  EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *ToText = NULL;
  if (!EFI_ERROR (gBS->LocateProtocol (&gEfiDevicePathToTextProtocolGuid, NULL, (VOID **)&ToText))) {
    CHAR16 *Text = ToText->ConvertDevicePathToText (DevicePath, FALSE, FALSE);
    if (Text != NULL) {
      DEBUG ((DEBUG_INFO, "[%a][%d]TextDevicePath: %s\n", __FUNCTION__, __LINE__, Text));
      FreePool (Text);
    }
  }
  // Every node is tried because the controller's PCI node is normally not the first one: in a path
  // such as ACPI root, Pci(0x11,0x5), Sata(...), the match comes at the second node.
  for (EFI_DEVICE_PATH_PROTOCOL *Node = DevicePath; !IsDevicePathEnd (Node); Node = NextDevicePathNode (Node)) {
    // Each step advances by the node's own length, so a length of 0 would keep the walk on the
    // same node forever. Anything shorter than the 4-byte header ends the search.
    if (DevicePathNodeLength (Node) < sizeof (EFI_DEVICE_PATH_PROTOCOL)) {
      return FALSE;
    }
    DEBUG ((DEBUG_INFO, "[%a][%d]DevicePathType:0x%x\n", __FUNCTION__, __LINE__, DevicePathType (Node)));
    DEBUG ((DEBUG_INFO, "[%a][%d]DevicePathSubType:0x%x\n", __FUNCTION__, __LINE__, DevicePathSubType (Node)));
    if (DevicePathType (Node) == HARDWARE_DEVICE_PATH && DevicePathSubType (Node) == HW_PCI_DP
        && IsSataDevicePath (Node)) {
      return TRUE;
    }
  }
  return FALSE;
}

// Fills Private->BlockIo with the backup disks in the order the handles are returned. The position
// in that array is the disk number that RecordBuffer and the record functions below use, so the
// list is built once and then left alone. If locating the handles fails, BlockIoCollected stays
// FALSE and the next call tries again.
VOID
GetBlockIoHandles (VOID)
{
  RAM_RESTORE_PRIVATE_DATA *Private = &mRamRestorePrivateData;
  if (Private->BlockIoCollected) {
    return;
  }
  UINTN       HandleCount = 0;
  EFI_HANDLE *Handles = NULL;
  EFI_STATUS  Status = gBS->LocateHandleBuffer (ByProtocol, &gEfiBlockIoProtocolGuid, NULL, &HandleCount, &Handles);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a]Not find Hdd Handle: %r\n", __FUNCTION__, Status));
    return;
  }
  // Set before the handles are filtered, so a search that finds handles but no backup disk is not
  // repeated either.
  Private->BlockIoCollected = TRUE;
  DEBUG ((DEBUG_INFO, "[%a]HandleCount: 0x%x\n", __FUNCTION__, HandleCount));
  for (UINTN Index = 0; Index < HandleCount; Index++) {
    EFI_BLOCK_IO_PROTOCOL *BlockIo = NULL;
    if (EFI_ERROR (gBS->HandleProtocol (Handles[Index], &gEfiBlockIoProtocolGuid, (VOID **)&BlockIo)) || BlockIo == NULL
        || BlockIo->Media == NULL) {
      continue;
    }
    // Whole disks only, with the 512-byte sectors the disk layout is counted in.
    if (!IsAhciContrl (Handles[Index]) || BlockIo->Media->LogicalPartition
        || BlockIo->Media->BlockSize != RAM_BACKUP_SECTOR_SIZE) {
      continue;
    }
    // BlockIo has room for RAM_RESTORE_MAX_DISKS pointers. Further matches are logged and ignored,
    // and the break still reaches the FreePool of the handle buffer.
    if (Private->BlockIoCount >= RAM_RESTORE_MAX_DISKS) {
      DEBUG ((DEBUG_ERROR, "[%a]BlockIoCount is more than 2.\n", __FUNCTION__));
      break;
    }
    Private->BlockIo[Private->BlockIoCount++] = BlockIo;
    DEBUG (
      (DEBUG_INFO, "[%a]HandleIdx: 0x%x Current BlockIoCount: 0x%x, \n", __FUNCTION__, Index, Private->BlockIoCount));
  }
  DEBUG ((DEBUG_INFO, "[%a]Total BlockIoCount: %d\n", __FUNCTION__, Private->BlockIoCount));
  FreePool (Handles);
}

BOOLEAN
CheckTotalCrc (IN CONST RAM_BACKUP_CONFIG_DATA *Cfg)
{
  return RamBackupTotalCrcMatches (Cfg);
}

VOID
PrintRamBackupConfigData (IN CONST RAM_BACKUP_CONFIG_DATA *Cfg, IN UINT32 Port, IN CONST CHAR8 *Which)
{
  DEBUG ((DEBUG_INFO, "---Print Port %d %a Config Data---\n", Port, Which));
  DEBUG ((DEBUG_INFO, " Signature     : 0x%llx\n", Cfg->Signature));
  DEBUG ((DEBUG_INFO, " Version       : 0x%x\n", Cfg->Version));
  DEBUG ((DEBUG_INFO, " StartFlag     : 0x%x\n", Cfg->StartFlag));
  DEBUG ((DEBUG_INFO, " EndFlag       : 0x%x\n", Cfg->EndFlag));
  DEBUG ((DEBUG_INFO, " HddExistLast  : 0x%x\n", Cfg->HddExistLast));
  DEBUG ((DEBUG_INFO, " PortNum       : 0x%x\n", Cfg->PortNum));
  DEBUG ((DEBUG_INFO, " BkCount       : 0x%x\n", Cfg->BackupVersion));
  DEBUG ((DEBUG_INFO, " StoreDataSize : 0x%llx\n", Cfg->StoreDataSize));
  DEBUG ((DEBUG_INFO, " NvLocationCnt : 0x%x\n", Cfg->NvLocationCnt));
  DEBUG ((DEBUG_INFO, " TotalCrc      : 0x%x\n", Cfg->TotalCrc));
  // NvLocationCnt was read from a disk, so it is capped at the size of the Entry array before it
  // bounds the loop.
  UINT32 Count =
    Cfg->NvLocationCnt < RAM_BACKUP_MAX_NV_LOCATION_ENTRIES ? Cfg->NvLocationCnt : RAM_BACKUP_MAX_NV_LOCATION_ENTRIES;
  for (UINT32 Index = 0; Index < Count; Index++) {
    DEBUG ((DEBUG_INFO, " Entry[%d] StartMemAddr: 0x%llx StartLba: 0x%llx Length: 0x%llx NvLocation: 0x%llx\n", Index,
            Cfg->Entry[Index].StartMemAddr, Cfg->Entry[Index].StartLba, Cfg->Entry[Index].Length,
            Cfg->Entry[Index].NvLocation));
  }
}

// Loads one record per disk into mRamBackupCfg and notes in RecordBuffer which buffer it went to,
// which CleanHddBackupConfigSignature later relies on. For each disk the primary copy is tried
// first; the second is read only when the first cannot be read, has no signature or fails its CRC.
// Returns TRUE if at least one disk supplied a record; whether the records fit together is decided
// in CheckHddExistLast.
BOOLEAN
GetBackupConfigWithCrcPassed (VOID)
{
  RAM_RESTORE_PRIVATE_DATA *Private = &mRamRestorePrivateData;
  STATIC CONST EFI_LBA      CopyLba[2] = { RAM_BACKUP_CONFIG_PRIMARY_LBA, RAM_BACKUP_CONFIG_SECOND_LBA };
  STATIC CONST CHAR8 *CONST CopyName[2] = { "Primary", "Backup" };

  GetBlockIoHandles ();
  // Records are read into this scratch buffer first, so one that fails a check never overwrites a
  // record already accepted in mRamBackupCfg.
  RAM_BACKUP_CONFIG_DATA *Buffer = (RAM_BACKUP_CONFIG_DATA *)AllocateZeroPool (sizeof (RAM_BACKUP_CONFIG_DATA));
  if (Buffer == NULL) {
    DEBUG ((DEBUG_ERROR, "[%a] AllocateZeroPool failed\n", __FUNCTION__));
    return FALSE;
  }
  UINTN Taken = 0;
  for (UINTN Disk = 0; Disk < Private->BlockIoCount; Disk++) {
    Private->RecordBuffer[Disk] = RAM_RESTORE_NO_BUFFER;
    for (UINTN Copy = 0; Copy < 2; Copy++) {
      EFI_STATUS Status = RestoreBlockIoRead (Private->BlockIo[Disk], CopyLba[Copy], sizeof (*Buffer), Buffer);
      if (EFI_ERROR (Status)) {
        DEBUG ((DEBUG_ERROR, " [%a][%d]ReadBlocks failed: %r\n", __FUNCTION__, __LINE__, Status));
        continue;
      }
      // With ForceRestore, a record whose signature was cleared gets past the signature test. The
      // total CRC must still match.
      if (Private->ForceRestore) {
        Buffer->Signature = RAM_BACKUP_SIGNATURE;
        DEBUG ((DEBUG_INFO, "[%a][%d]ForceRestore detect! change Signature to 0x%llx\n", __FUNCTION__, __LINE__,
                Buffer->Signature));
      }
      if (Buffer->Signature != RAM_BACKUP_SIGNATURE) {
        continue;
      }
      // The disk number is only the order of discovery, so the record's HddExistLast mask picks
      // the buffer. Disk 0 with mask 1 or 3 goes to buffer 0. Disk 0 with mask 2 has bit 0 clear
      // and goes to buffer 1, as when the only disk sits on port 1.
      UINT32 Port = (Buffer->HddExistLast & (1u << Disk)) != 0 ? (UINT32)Disk : 1;
      if (!CheckTotalCrc (Buffer)) {
        DEBUG ((DEBUG_ERROR, "[%a failed]TotalCrcCalc:%x, TotalCrcRead:%x\n", __FUNCTION__,
                RamBackupCalcTotalCrc (Buffer), Buffer->TotalCrc));
        Buffer->Signature = 0;
        RamBackupBmcLine ("Port %d Config data total crc check failed", Port);
        continue;
      }
      PrintRamBackupConfigData (Buffer, Port, CopyName[Copy]);
      Status = MemCpyS (mRamBackupCfg[Port], sizeof (RAM_BACKUP_CONFIG_DATA), Buffer, sizeof (*Buffer));
      if (EFI_ERROR (Status)) {
        DEBUG ((DEBUG_ERROR, " %a MemCpyS for mRamBackupCfg %d failed:%r\n", __FUNCTION__, Port, Status));
        continue;
      }
      // A success stored by an earlier boot is not this boot's: only this boot's restore sets it.
      mRamBackupCfg[Port]->RestoreSuccessFlag = 0;
      // Two disks' records can land in one buffer; the earlier disk's copy is then gone.
      for (UINTN Other = 0; Other < Disk; Other++) {
        // For example, disk 0 with mask 2 and disk 1 with mask 3 both choose buffer 1. Disk 1's
        // record stays there, and disk 0 is marked as having none.
        if (Private->RecordBuffer[Other] == Port) {
          Private->RecordBuffer[Other] = RAM_RESTORE_NO_BUFFER;
        }
      }
      Private->RecordBuffer[Disk] = (UINT8)Port;
      Taken++;
      break;
    }
  }
  FreePool (Buffer);
  return Taken != 0;
}

// Decides which records the restore uses and sets HddExist (1 for port 0, 2 for port 1, 3 for
// both) and NvMemSizeFromHdd accordingly. On FALSE neither field is changed. It reads
// mRamBackupCfg, so GetBackupConfigWithCrcPassed has to run first.
BOOLEAN
CheckHddExistLast (VOID)
{
  RAM_RESTORE_PRIVATE_DATA *Private = &mRamRestorePrivateData;
  BOOLEAN                   Valid[RAM_BACKUP_MAX_PORTS];
  for (UINT32 Port = 0; Port < RAM_BACKUP_MAX_PORTS; Port++) {
    // A record counts only if its mask includes the port whose buffer it is in; a signature alone
    // is not enough.
    Valid[Port] =
      mRamBackupCfg[Port]->Signature == RAM_BACKUP_SIGNATURE && (mRamBackupCfg[Port]->HddExistLast & (1u << Port)) != 0;
  }
  if (!Valid[0] && !Valid[1]) {
    RamBackupBmcLine ("RAM Restore HddExistLast check failed: Both ports are invalid");
    return FALSE;
  }
  if (Valid[0] && Valid[1]) {
    // A mask of 3 means the backup was split over both disks, so neither record is complete
    // without the other.
    BOOLEAN Double0 = mRamBackupCfg[0]->HddExistLast == 3;
    BOOLEAN Double1 = mRamBackupCfg[1]->HddExistLast == 3;
    if (Double0 && Double1) {
      // Different versions mean the two halves come from different backups, and joining them would
      // mix old and new memory contents.
      if (mRamBackupCfg[0]->BackupVersion != mRamBackupCfg[1]->BackupVersion) {
        RamBackupBmcLine ("RAM Restore HddExistLast check failed:It should be a double disk backup but "
                          "their BackupVersion are not equal");
        return FALSE;
      }
      Private->HddExist = 3;
      // Each record's StoreDataSize covers only its own disk's share, so the full size is the sum.
      Private->NvMemSizeFromHdd = mRamBackupCfg[0]->StoreDataSize + mRamBackupCfg[1]->StoreDataSize;
      RamBackupBmcLine ("This is a double valid HDD RAM Restore");
      return TRUE;
    }
    UINT32 Trust;
    // A record with mask 3 needs a matching half, which the other disk no longer offers, so the
    // single-disk record wins. With mask 3 on port 0 and mask 2 on port 1, Trust is 1 and HddExist
    // becomes 2.
    if (Double0 != Double1) {
      Trust = Double0 ? 1 : 0;
      DEBUG ((DEBUG_INFO, "[%a][%d]Trust Port%x whose hddexistlast is: %x\n", __FUNCTION__, __LINE__, Trust,
              mRamBackupCfg[Trust]->HddExistLast));
    } else {
      // Both are complete single-disk backups, so the higher version wins: versions 7 and 9 give
      // port 1. Equal versions give port 0.
      Trust = mRamBackupCfg[0]->BackupVersion < mRamBackupCfg[1]->BackupVersion ? 1 : 0;
      DEBUG ((DEBUG_INFO, "[%a]Trust Port%x which has larger backupcount\n", __FUNCTION__, Trust));
    }
    Private->HddExist = Trust + 1;
    Private->NvMemSizeFromHdd = mRamBackupCfg[Trust]->StoreDataSize;
    // Drops the losing record in memory only; nothing is written to its disk here.
    mRamBackupCfg[1 - Trust]->Signature = 0;
    return TRUE;
  }
  UINT32 Only = Valid[0] ? 0 : 1;
  // Half of a split backup is missing, so a restore would leave part of the NV memory unfilled.
  if (mRamBackupCfg[Only]->HddExistLast == 3) {
    DEBUG ((DEBUG_ERROR, "[%a]Only one disk is valid but its HddExistLasts is 3\n", __FUNCTION__));
    RamBackupBmcLine ("RAM Restore HddExistLast check failed: Only one disk is valid but its HddExistLasts is 3");
    return FALSE;
  }
  Private->HddExist = Only + 1;
  Private->NvMemSizeFromHdd = mRamBackupCfg[Only]->StoreDataSize;
  mRamBackupCfg[1 - Only]->Signature = 0;
  RamBackupBmcLine ("This is a single valid HDD RAM Restore");
  return TRUE;
}

// Looks up the memory address a location was saved from, using only the records chosen by
// CheckHddExistLast, which must have run: while HddExist is 0 both ports are skipped. If a
// location appears twice, the first entry wins, port 0 before port 1. A return of 0 means not
// found.
UINT64
GetRestoreAddrByNvLocation (IN UINT64 NvLocation)
{
  RAM_RESTORE_PRIVATE_DATA *Private = &mRamRestorePrivateData;
  for (UINT32 Port = 0; Port < RAM_BACKUP_MAX_PORTS; Port++) {
    if (Private->HddExist != 3 && Private->HddExist != Port + 1) {
      continue;
    }
    CONST RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupCfg[Port];
    UINT32                        Count =
      Cfg->NvLocationCnt < RAM_BACKUP_MAX_NV_LOCATION_ENTRIES ? Cfg->NvLocationCnt : RAM_BACKUP_MAX_NV_LOCATION_ENTRIES;
    for (UINT32 Index = 0; Index < Count; Index++) {
      if (Cfg->Entry[Index].NvLocation == NvLocation) {
        return Cfg->Entry[Index].StartMemAddr;
      }
    }
  }
  DEBUG ((DEBUG_ERROR, "Cannot find MemStartAddr for NvLocation: 0x%lx\n", NvLocation));
  return 0;
}

// Returns the code of the first check that fails, or RAM_RESTORE_SUCCESS. The order matters:
// CheckHddExistLast sets the HddExist that the address lookup needs and the NvMemSizeFromHdd that
// the size comparison needs.
UINT8
CheckBackupAndRestoreConfig (VOID)
{
  RAM_RESTORE_PRIVATE_DATA *Private = &mRamRestorePrivateData;
  if (Private->BlockIoCount == 0) {
    DEBUG ((DEBUG_ERROR, "[%a][%d]No valid hdd\n", __FUNCTION__, __LINE__));
    return RAM_RESTORE_NO_HDD;
  }
  if (!CheckHddExistLast ()) {
    DEBUG ((DEBUG_ERROR, "[%a][%d] CheckHddExistLast Failed\n", __FUNCTION__, __LINE__));
    return RAM_RESTORE_NO_VALID_CONFIG;
  }
  if (Private->NvMemStartAddr == 0) {
    DEBUG ((DEBUG_ERROR, "[%a][%d] NvMemStartAddr: 0x%llx\n", __FUNCTION__, __LINE__, Private->NvMemStartAddr));
    return RAM_RESTORE_INVALID_NV_ADDRESS;
  }
  // A different address for location 0 is only logged and does not stop the restore, unlike a
  // different size below.
  UINT64 Location0 = GetRestoreAddrByNvLocation (0);
  if (Location0 != Private->NvMemStartAddr) {
    DEBUG ((DEBUG_WARN, "Warning: [%a][%d] NvMemStartAddr: 0x%llx, GetRestoreAddrByNvLocation(0): 0x%llx\n",
            __FUNCTION__, __LINE__, Private->NvMemStartAddr, Location0));
  }
  if (Private->NvMemSize == 0) {
    DEBUG ((DEBUG_ERROR, "[%a][%d] NvMemSize: 0x%llx\n", __FUNCTION__, __LINE__, Private->NvMemSize));
    return RAM_RESTORE_INVALID_NV_SIZE;
  }
  // The sizes must be equal, not merely large enough. Two records of 32 GiB each give 64 GiB, so a
  // node that now has 128 GiB of NV memory is refused.
  if (Private->NvMemSize != Private->NvMemSizeFromHdd) {
    DEBUG ((DEBUG_ERROR, "[%a][%d] NvMemSize: 0x%llx, NvMemSizeFromHdd: 0x%llx\n", __FUNCTION__, __LINE__,
            Private->NvMemSize, Private->NvMemSizeFromHdd));
    RamBackupBmcLine ("NV-Memory size is changed. RAM Restore won't be executed");
    return RAM_RESTORE_INVALID_NV_SIZE;
  }
  return RAM_RESTORE_SUCCESS;
}

// Writes each disk's own record back with a zero signature, so that the next
// GetBackupConfigWithCrcPassed passes over it unless ForceRestore is set. The signature in
// mRamBackupCfg is cleared as well, so CheckHddExistLast no longer accepts these records
// afterwards.
VOID
CleanHddBackupConfigSignature (VOID)
{
  RAM_RESTORE_PRIVATE_DATA *Private = &mRamRestorePrivateData;
  for (UINTN Disk = 0; Disk < Private->BlockIoCount; Disk++) {
    // Only a disk whose own record is in a buffer gets it back: any other buffer would put a
    // different disk's record on it.
    UINT8 Port = Private->RecordBuffer[Disk];
    if (Port >= RAM_BACKUP_MAX_PORTS) {
      continue;
    }
    RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupCfg[Port];
    Cfg->Signature = 0;
    EFI_STATUS Status = RestoreBlockIoWrite (Private->BlockIo[Disk], RAM_BACKUP_CONFIG_PRIMARY_LBA, sizeof (*Cfg), Cfg);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, " [%a][%d]WriteBlocks failed: %r\n", __FUNCTION__, __LINE__, Status));
    }
    // Both copies have to be cleared, because the reader falls back to the second when the first
    // has no signature. This write is therefore tried even if the first one failed.
    Status = RestoreBlockIoWrite (Private->BlockIo[Disk], RAM_BACKUP_CONFIG_SECOND_LBA, sizeof (*Cfg), Cfg);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, " [%a][%d]WriteBlocks failed: %r\n", __FUNCTION__, __LINE__, Status));
    }
    // A finished write may still sit in the disk's cache; the flush pushes it to the medium, so a
    // power loss does not bring the old signature back.
    Status = Private->BlockIo[Disk]->FlushBlocks (Private->BlockIo[Disk]);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, " [%a][%d]FlushBlocks failed: %r\n", __FUNCTION__, __LINE__, Status));
    }
  }
}
