// RAM restore DXE driver: brings the NV memory back from the backup disks at ReadyToBoot.
#ifndef ZEL_RAM_RESTORE_H
#define ZEL_RAM_RESTORE_H

#include <Library/RamBackupLib.h>
#include <Protocol/BlockIo.h>
#include <Uefi.h>

#define RAM_RESTORE_MAX_DISKS       2
#define RAM_RESTORE_CONFIG_PAGES    130
#define RAM_RESTORE_AHCI_POOL_PAGES 800
#define RAM_RESTORE_CHUNK_SIZE      0x200000u // one read of the data restore (2 MiB)
#define RAM_RESTORE_IO_RETRIES      3

// Result codes of a restore; each selects one BMC text.
#define RAM_RESTORE_SUCCESS            0
#define RAM_RESTORE_ONE_MB_CRC_FAILED  1
#define RAM_RESTORE_TOTAL_CRC_FAILED   2
#define RAM_RESTORE_INVALID_PARAMETER  3
#define RAM_RESTORE_HDD_IO_ERROR       4
#define RAM_RESTORE_UCE_IN_NV_MEMORY   5
#define RAM_RESTORE_LENGTH_ERROR       6
#define RAM_RESTORE_NO_HDD             7
#define RAM_RESTORE_NO_VALID_CONFIG    8
#define RAM_RESTORE_INVALID_NV_ADDRESS 9
#define RAM_RESTORE_INVALID_NV_SIZE    10
#define RAM_RESTORE_OTHER_ERROR        11
#define RAM_RESTORE_RESULT_COUNT       12

// No buffer took the disk's record.
#define RAM_RESTORE_NO_BUFFER 0xFFu

typedef struct {
  UINT8                  RamBackUpEnable;
  UINT64                 NvMemStartAddr;
  UINT64                 NvMemSize;
  UINT32                 HddExist;
  UINT64                 NvMemSizeFromHdd;
  UINT32                 NvLocationCount;
  RAM_BACKUP_NV_LOCATION NvLocation[RAM_BACKUP_NV_LOCATION_COUNT];
  BOOLEAN                BlockIoCollected;
  UINTN                  BlockIoCount;
  EFI_BLOCK_IO_PROTOCOL *BlockIo[RAM_RESTORE_MAX_DISKS];
  // Buffer that holds disk i's own record (RAM_RESTORE_NO_BUFFER when none): only such a disk
  // gets its record back, invalidated.
  UINT8   RecordBuffer[RAM_RESTORE_MAX_DISKS];
  UINT64  RecoverSize;
  UINT64  StartTime;
  UINT64  EndTime;
  UINT64  DiskStartTime[RAM_RESTORE_MAX_DISKS];
  UINT64  DiskEndTime[RAM_RESTORE_MAX_DISKS];
  BOOLEAN ForceRestore;
} RAM_RESTORE_PRIVATE_DATA;

extern RAM_RESTORE_PRIVATE_DATA mRamRestorePrivateData;
extern RAM_BACKUP_CONFIG_DATA  *mRamBackupCfg[RAM_BACKUP_MAX_PORTS];
extern CONST CHAR8 *CONST       mRamRestoreResultText[RAM_RESTORE_RESULT_COUNT];

// A BMC line: the text to the BMC's BBU log and to the debug log.

EFI_STATUS EFIAPI ZelRamRestoreEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
VOID EFIAPI       RamRestoreCallBack (IN EFI_EVENT Event, IN VOID *Context);
VOID EFIAPI       ForceRestoreNotify (IN EFI_EVENT Event, IN VOID *Context);

BOOLEAN CheckNvMemUce (VOID);
VOID    GetBlockIoHandles (VOID);
BOOLEAN IsAhciContrl (IN EFI_HANDLE Handle);
BOOLEAN GetBackupConfigWithCrcPassed (VOID);
BOOLEAN CheckHddExistLast (VOID);
UINT8   CheckBackupAndRestoreConfig (VOID);
UINT8   RestoreHddtoDimm (VOID);
VOID    ShowRestoreProgress (VOID);
UINT8   DataRestore (IN EFI_BLOCK_IO_PROTOCOL *BlockIo, IN UINT32 Port);
UINT8 RestoreEntryFromHdd (IN EFI_BLOCK_IO_PROTOCOL *BlockIo, IN EFI_LBA Lba, IN UINT64 Length, IN UINT8 *Destination);
EFI_STATUS
RestoreBlockIoRead (IN EFI_BLOCK_IO_PROTOCOL *BlockIo, IN EFI_LBA Lba, IN UINTN BufferSize, OUT VOID *Buffer);
EFI_STATUS
RestoreBlockIoWrite (IN EFI_BLOCK_IO_PROTOCOL *BlockIo, IN EFI_LBA Lba, IN UINTN BufferSize, IN VOID *Buffer);
UINT8   CheckRamBackupCrc (IN UINT32 Port);
BOOLEAN CheckTotalCrc (IN CONST RAM_BACKUP_CONFIG_DATA *Cfg);
VOID    ClearNvMemory (VOID);
VOID    CleanHddBackupConfigSignature (VOID);
VOID    ReportRamRestoreResult (IN UINT8 Result);
UINT64  GetRestoreAddrByNvLocation (IN UINT64 NvLocation);
VOID    PrintRamBackupConfigData (IN CONST RAM_BACKUP_CONFIG_DATA *Cfg, IN UINT32 Port, IN CONST CHAR8 *Which);

#endif
