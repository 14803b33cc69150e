// Copying the NV memory back from the disks, its per-MiB checksum check and the clean-up of a
// failed restore.
#include "ZelRamRestore.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/TimerLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/ZelCommonLib.h>

// Copies the NV memory locations back from the disks and proves the copy by checksum.
// RestoreHddtoDimm drives it: it checks the records of the chosen ports, then DataRestore reads
// their entries into memory in chunks and compares whole MiBs with the record's checksums.
// mRamRestorePrivateData carries the location table, the disks and the running RecoverSize; the
// disk records must already lie in mRamBackupCfg. Success needs RecoverSize to equal NvMemSize
// exactly. A failure can leave memory half written, and ClearNvMemory is there for the caller to
// zero it.
#define RAM_RESTORE_CLEAR_PIECE 0x40000000ull // zeroing steps of at most 1 GiB

// Port p of step i of the restore: both ports for a double-disk restore, else the trusted one.
STATIC UINT32
RestorePort (IN UINT32 Step)
{
  // HddExist 3 maps steps 0 and 1 to ports 0 and 1. With HddExist 2 bit 0 is clear, so step 0
  // gives port 1; with HddExist 1 step 0 gives port 0.
  return (mRamRestorePrivateData.HddExist & (1u << Step)) != 0 ? Step : 1;
}

// A port whose record fails either test is passed over without an error of its own; its bytes are
// then missing from RecoverSize.
STATIC BOOLEAN
PortIsRestored (IN UINT32 Port)
{
  CONST RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupCfg[Port];
  return Cfg->Signature == RAM_BACKUP_SIGNATURE && Cfg->Version == RAM_BACKUP_CONFIG_VERSION;
}

// The entries of the records about to be restored, checked before any data is read: at most two,
// no NvLocation twice (in one record or across both), and all checksum slots inside OneMbCrc.
STATIC UINT8
CheckRestoreEntries (IN UINT32 Steps)
{
  RAM_RESTORE_PRIVATE_DATA *Private = &mRamRestorePrivateData;
  // Shared by both steps, since a location named twice would be added to RecoverSize twice and
  // could hide one that was never restored: with two rows of 4 GiB, restoring row 0 twice also
  // adds up to 8 GiB.
  BOOLEAN                   Seen[RAM_BACKUP_NV_LOCATION_COUNT] = { FALSE, FALSE };
  for (UINT32 Step = 0; Step < Steps; Step++) {
    UINT32 Port = RestorePort (Step);
    if (!PortIsRestored (Port)) {
      continue;
    }
    CONST RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupCfg[Port];
    if (Cfg->NvLocationCnt > RAM_BACKUP_NV_LOCATION_COUNT) {
      DEBUG ((DEBUG_ERROR, "[%a][%d]Port %d NvLocationCnt: %d\n", __FUNCTION__, __LINE__, Port, Cfg->NvLocationCnt));
      return RAM_RESTORE_INVALID_PARAMETER;
    }
    for (UINT32 Index = 0; Index < Cfg->NvLocationCnt; Index++) {
      UINT64 NvLocation = Cfg->Entry[Index].NvLocation;
      // No error here, because DataRestore passes over the same entry and the total size test
      // decides.
      if (NvLocation >= RAM_BACKUP_NV_LOCATION_COUNT) {
        continue;
      }
      UINT64 MbCount = Private->NvLocation[NvLocation].Length / RAM_BACKUP_ONE_MB;
      // The slot is asked for MiB number MbCount, one past the last, so a result equal to
      // RAM_BACKUP_ONE_MB_CRC_SLOTS still fits and only a larger one is refused.
      if (Seen[NvLocation] || RamBackupOneMbCrcSlot (Index, MbCount, MbCount) > RAM_BACKUP_ONE_MB_CRC_SLOTS) {
        DEBUG ((DEBUG_ERROR, "[%a][%d]Port %d Entry %d NvLocation: 0x%llx\n", __FUNCTION__, __LINE__, Port, Index,
                NvLocation));
        return RAM_RESTORE_INVALID_PARAMETER;
      }
      Seen[NvLocation] = TRUE;
    }
  }
  return RAM_RESTORE_SUCCESS;
}

// One block transfer, tried up to RAM_RESTORE_IO_RETRIES times; each failed try is logged under the
// caller's name, reads and writes in their own words.
STATIC EFI_STATUS
RestoreBlockIoTransfer (IN EFI_BLOCK_IO_PROTOCOL *BlockIo,
                        IN BOOLEAN                Write,
                        IN EFI_LBA                Lba,
                        IN UINTN                  BufferSize,
                        IN OUT VOID              *Buffer,
                        IN CONST CHAR8           *Caller)
{
  if (BlockIo == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS Status = EFI_DEVICE_ERROR;
  for (UINT32 Retry = 0; Retry < RAM_RESTORE_IO_RETRIES; Retry++) {
    Status = Write ? BlockIo->WriteBlocks (BlockIo, BlockIo->Media->MediaId, Lba, BufferSize, Buffer)
                   : BlockIo->ReadBlocks (BlockIo, BlockIo->Media->MediaId, Lba, BufferSize, Buffer);
    if (!EFI_ERROR (Status)) {
      break;
    }
    if (Write) {
      DEBUG (
        (DEBUG_ERROR, " ~ramrestore [%a][%d]WriteBlocks failed: %r, Retry = %d\n", Caller, __LINE__, Status, Retry));
    } else {
      DEBUG ((DEBUG_ERROR, "[%a][%d]ReadBlocks failed: %r, Retry = %d\n", Caller, __LINE__, Status, Retry));
    }
  }
  return Status;
}

EFI_STATUS
RestoreBlockIoRead (IN EFI_BLOCK_IO_PROTOCOL *BlockIo, IN EFI_LBA Lba, IN UINTN BufferSize, OUT VOID *Buffer)
{
  return RestoreBlockIoTransfer (BlockIo, FALSE, Lba, BufferSize, Buffer, __FUNCTION__);
}

EFI_STATUS
RestoreBlockIoWrite (IN EFI_BLOCK_IO_PROTOCOL *BlockIo, IN EFI_LBA Lba, IN UINTN BufferSize, IN VOID *Buffer)
{
  return RestoreBlockIoTransfer (BlockIo, TRUE, Lba, BufferSize, Buffer, __FUNCTION__);
}

// Length must be a multiple of the disk's block size, as ReadBlocks refuses other sizes. A Length
// of 0 reads nothing and succeeds. 5 MiB goes in reads of 2, 2 and 1 MiB; if one fails after its
// retries, the chunks before it stay in memory.
UINT8
RestoreEntryFromHdd (IN EFI_BLOCK_IO_PROTOCOL *BlockIo, IN EFI_LBA Lba, IN UINT64 Length, IN UINT8 *Destination)
{
  if (BlockIo == NULL || Destination == NULL) {
    return RAM_RESTORE_INVALID_PARAMETER;
  }
  UINT64 Remaining = Length;
  while (Remaining != 0) {
    UINTN      Chunk = Remaining < RAM_RESTORE_CHUNK_SIZE ? (UINTN)Remaining : RAM_RESTORE_CHUNK_SIZE;
    EFI_STATUS Status = RestoreBlockIoRead (BlockIo, Lba, Chunk, Destination);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "ReadBlocks Status %r\n", Status));
      return RAM_RESTORE_HDD_IO_ERROR;
    }
    Remaining -= Chunk;
    // Lba and Destination move by a full chunk even after a short last read; Remaining is then 0
    // and neither is used again.
    Lba += RAM_RESTORE_CHUNK_SIZE / RAM_BACKUP_SECTOR_SIZE;
    Destination += RAM_RESTORE_CHUNK_SIZE;
  }
  return RAM_RESTORE_SUCCESS;
}

// Works on the restored memory, not on the disk, so it also catches a bad transfer, and it must
// run after the port's entries are copied. The first mismatch ends it.
UINT8
CheckRamBackupCrc (IN UINT32 Port)
{
  RAM_RESTORE_PRIVATE_DATA     *Private = &mRamRestorePrivateData;
  CONST RAM_BACKUP_CONFIG_DATA *Cfg = Port < RAM_BACKUP_MAX_PORTS ? mRamBackupCfg[Port] : NULL;
  if (Cfg == NULL) {
    return RAM_RESTORE_INVALID_PARAMETER;
  }
  for (UINT32 Index = 0; Index < Cfg->NvLocationCnt && Index < RAM_BACKUP_NV_LOCATION_COUNT; Index++) {
    UINT64 NvLocation = Cfg->Entry[Index].NvLocation;
    if (NvLocation >= RAM_BACKUP_NV_LOCATION_COUNT) {
      continue; // never restored, so never checked
    }
    CONST RAM_BACKUP_NV_LOCATION *Row = &Private->NvLocation[NvLocation];
    UINT64                        MbCount = Row->Length / RAM_BACKUP_ONE_MB;
    for (UINT64 Mb = 0; Mb < MbCount; Mb++) {
      // The slot depends on the entry's place in the record (Index), while the address comes from
      // the row its NvLocation selects.
      UINT64 Slot = RamBackupOneMbCrcSlot (Index, MbCount, Mb);
      if (Slot >= RAM_BACKUP_ONE_MB_CRC_SLOTS) {
        return RAM_RESTORE_INVALID_PARAMETER;
      }
      UINT64 Address = Row->StartAddr + Mb * RAM_BACKUP_ONE_MB;
      UINT32 Calc = CalculateWordCrc32 ((CONST VOID *)(UINTN)Address, RAM_BACKUP_ONE_MB);
      if (Calc != Cfg->OneMbCrc[Slot]) {
        DEBUG ((DEBUG_ERROR, "[%a]EntryIdx:%d OneMB crc failed:\n", __FUNCTION__, Index));
        DEBUG ((DEBUG_ERROR, " CalStartAddr : 0x%llx\n", Address));
        DEBUG ((DEBUG_ERROR, " CalSize      : 0x%llx\n", RAM_BACKUP_ONE_MB));
        DEBUG ((DEBUG_ERROR, " OneMBDataCnt : %d\n", (UINT32)MbCount));
        DEBUG ((DEBUG_ERROR, " StartOffset  : %d\n", (UINT32)Mb));
        DEBUG ((DEBUG_ERROR, " Nvlocation   : %llx\n", NvLocation));
        DEBUG ((DEBUG_ERROR, " CrcIndex: %x, CrcCalc:%x, CrcRead: %x\n\n", (UINT32)Slot, Calc, Cfg->OneMbCrc[Slot]));
        return RAM_RESTORE_ONE_MB_CRC_FAILED;
      }
    }
  }
  return RAM_RESTORE_SUCCESS;
}

// Port must name a filled record. The pointer isn't tested here; RestoreHddtoDimm calls
// PortIsRestored first.
UINT8
DataRestore (IN EFI_BLOCK_IO_PROTOCOL *BlockIo, IN UINT32 Port)
{
  RAM_RESTORE_PRIVATE_DATA     *Private = &mRamRestorePrivateData;
  CONST RAM_BACKUP_CONFIG_DATA *Cfg = mRamBackupCfg[Port];
  for (UINT32 Index = 0; Index < Cfg->NvLocationCnt && Index < RAM_BACKUP_NV_LOCATION_COUNT; Index++) {
    CONST NvLocationEntry *Entry = &Cfg->Entry[Index];
    DEBUG ((DEBUG_INFO, " BackupEntryIndex : 0x%lx\n", (UINT64)Index));
    DEBUG ((DEBUG_INFO, " StartMemAddr     : 0x%lx\n", Entry->StartMemAddr));
    DEBUG ((DEBUG_INFO, " StartLba         : 0x%lx\n", Entry->StartLba));
    DEBUG ((DEBUG_INFO, " Length           : 0x%lx\n", Entry->Length));
    DEBUG ((DEBUG_INFO, " NvLocation       : 0x%lx\n", Entry->NvLocation));
    // The length of an entry passed over here is missing from the total that RestoreHddtoDimm
    // compares.
    if (Entry->NvLocation >= RAM_BACKUP_NV_LOCATION_COUNT || Private->NvLocation[Entry->NvLocation].StartAddr == 0) {
      DEBUG ((DEBUG_ERROR, "Can not find correct NV-Memory start address.\n"));
      continue;
    }
    CONST RAM_BACKUP_NV_LOCATION *Row = &Private->NvLocation[Entry->NvLocation];
    // Of the record, NvLocation picks the row and StartLba the source. Address and length come
    // from the driver's own table, so a record can't direct the copy elsewhere in memory; its
    // StartMemAddr and Length are just logged.
    UINT8 Result = RestoreEntryFromHdd (BlockIo, Entry->StartLba, Row->Length, (UINT8 *)(UINTN)Row->StartAddr);
    if (Result != RAM_RESTORE_SUCCESS) {
      return Result;
    }
    Private->RecoverSize += Row->Length;
    DEBUG ((DEBUG_INFO, "[%a]Current recover data size: 0x%llx\n\n", __FUNCTION__, Private->RecoverSize));
  }
  UINT8 Result = CheckRamBackupCrc (Port);
  // Force restore forgives a checksum mismatch alone. An invalid parameter or a read error still
  // fails.
  if (Result == RAM_RESTORE_ONE_MB_CRC_FAILED && Private->ForceRestore) {
    DEBUG ((DEBUG_WARN, "[%a][%d]Warning: NvMem 1M Crc Check Failed, but Force Recovery will neglect it!\n",
            __FUNCTION__, __LINE__));
    return RAM_RESTORE_SUCCESS;
  }
  return Result;
}

VOID
ShowRestoreProgress (VOID)
{
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL White = { 0xFF, 0xFF, 0xFF, 0x00 };
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Black = { 0x00, 0x00, 0x00, 0x00 };
  if (gST != NULL && gST->ConOut != NULL) {
    gST->ConOut->ClearScreen (gST->ConOut);
  }
  PrintXY (8, 95, &White, &Black, u"The system is recovering data, please wait... \n");
}

UINT8
RestoreHddtoDimm (VOID)
{
  RAM_RESTORE_PRIVATE_DATA *Private = &mRamRestorePrivateData;
  DEBUG ((DEBUG_INFO, "[%a] mRamRestorePrivateData->HddExist    : 0x%x\n", __FUNCTION__, Private->HddExist));
  DEBUG ((DEBUG_INFO, "[%a] mRamRestorePrivateData->BlockIoCount : %x\n", __FUNCTION__, Private->BlockIoCount));
  UINT32 Steps = Private->HddExist == 3 ? 2 : 1;
  // Both records are checked before the first is copied, so a bad second record is found before
  // any memory is written.
  UINT8  Result = CheckRestoreEntries (Steps);
  if (Result != RAM_RESTORE_SUCCESS) {
    return Result;
  }
  Private->RecoverSize = 0;
  for (UINT32 Step = 0; Step < Steps; Step++) {
    UINT32 Port = RestorePort (Step);
    // With two disks the port number is the disk index. With one, the disk sits at index 0
    // whatever its port: HddExist 2 and BlockIoCount 1 give Port 1, Disk 0.
    UINTN  Disk = Private->BlockIoCount == 2 ? Port : Step;
    if (Disk >= Private->BlockIoCount || !PortIsRestored (Port)) {
      continue;
    }
    ShowRestoreProgress ();
    DEBUG ((DEBUG_INFO, "\n---Recovery data form Hdd%d start--- NvLocationCnt:%d\n", (UINT32)Disk,
            mRamBackupCfg[Port]->NvLocationCnt));
    Private->DiskStartTime[Disk] = GetPerformanceCounter ();
    Result = DataRestore (Private->BlockIo[Disk], Port);
    Private->DiskEndTime[Disk] = GetPerformanceCounter ();
    if (Result != RAM_RESTORE_SUCCESS) {
      DEBUG ((DEBUG_ERROR, "[%a][%d] DataRestore failed\n", __FUNCTION__, __LINE__));
      return Result;
    }
  }
  DEBUG ((DEBUG_INFO, "\nTotal recover bytes: 0x%llx\n\n", Private->RecoverSize));
  // Skipped ports and entries are caught here: with an NvMemSize of 8 GiB and one 4 GiB row passed
  // over, the totals differ and the restore counts as failed.
  if (Private->RecoverSize == Private->NvMemSize) {
    DEBUG ((DEBUG_INFO, "---AsmWbinvd Start---\n"));
    // Writes the cached data back to memory, so that the restored bytes don't live in the cache
    // alone.
    AsmWbinvd ();
    return RAM_RESTORE_SUCCESS;
  }
  DEBUG ((DEBUG_ERROR, "[%a][%d] DataRestore failed, RecoverSize: 0x%llx, NvMemSize: 0x%llx\n", __FUNCTION__, __LINE__,
          Private->RecoverSize, Private->NvMemSize));
  return RAM_RESTORE_LENGTH_ERROR;
}

// Zeroes each row of the location table, also those no disk had reached. A failed piece is logged
// and the loop goes on with the rest.
VOID
ClearNvMemory (VOID)
{
  RAM_RESTORE_PRIVATE_DATA *Private = &mRamRestorePrivateData;
  for (UINT32 Index = 0; Index < Private->NvLocationCount; Index++) {
    CONST RAM_BACKUP_NV_LOCATION *Row = &Private->NvLocation[Index];
    for (UINT64 Offset = 0; Offset < Row->Length; Offset += RAM_RESTORE_CLEAR_PIECE) {
      // A row of 2.5 GiB is cleared in pieces of 1, 1 and 0.5 GiB.
      UINT64 Piece = Row->Length - Offset < RAM_RESTORE_CLEAR_PIECE ? Row->Length - Offset : RAM_RESTORE_CLEAR_PIECE;
      EFI_STATUS Status = MemSetS ((VOID *)(UINTN)(Row->StartAddr + Offset), (UINTN)Piece, 0, (UINTN)Piece);
      if (EFI_ERROR (Status)) {
        DEBUG ((DEBUG_ERROR, " [%a]Nvlocation %d failed: %r\n", __FUNCTION__, Index, Status));
      }
    }
  }
}
