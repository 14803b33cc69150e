// The RAM backup data contract shared by the backup SMM driver and the restore DXE driver: the
// on-disk configuration record, the NvLocation split of the NV memory, the disk layout, the
// RamBackupInfo variable and the Setup bytes. The record is used in place (x86 is little-endian).
#ifndef RAM_BACKUP_LIB_H
#define RAM_BACKUP_LIB_H

#include <Uefi/UefiBaseType.h>

// "RAMBACUP" read as a little-endian u64.
#define RAM_BACKUP_SIGNATURE      0x50554341424D4152ull
#define RAM_BACKUP_CONFIG_VERSION 0x10000u

#define RAM_BACKUP_MAX_NV_LOCATION_ENTRIES 32
#define RAM_BACKUP_ONE_MB_CRC_SLOTS        65536
#define RAM_BACKUP_NV_LOCATION_COUNT       2
#define RAM_BACKUP_MAX_PORTS               2

// Disk layout in 512-byte sectors.
#define RAM_BACKUP_SECTOR_SIZE        512u
#define RAM_BACKUP_CONFIG_PRIMARY_LBA 4096u
#define RAM_BACKUP_CONFIG_SECOND_LBA  8192u
#define RAM_BACKUP_DATA_START_LBA     0x100000u

#define RAM_BACKUP_ONE_MB 0x100000ull

// RamBackupType values.
#define RAM_BACKUP_TYPE_NONE           0xEEu
#define RAM_BACKUP_TYPE_FORCED_OFF     1u
#define RAM_BACKUP_TYPE_NORMAL_OFF     2u
#define RAM_BACKUP_TYPE_UCE_COLD_RESET 4u

#define RAM_BACKUP_INFO_ATTRIBUTES 7u // non-volatile, boot-service and run-time access

// The Setup variable as both drivers read it, and its RAM backup bytes.
#define RAM_BACKUP_SETUP_SIZE              1141u
#define RAM_BACKUP_SETUP_ENABLE_OFFSET     980u
#define RAM_BACKUP_SETUP_NORMAL_OFF_OFFSET 981u
#define RAM_BACKUP_SETUP_NV_SIZE_OFFSET    982u

#pragma pack(push, 1)

typedef struct {
  UINT64 StartMemAddr;
  UINT64 StartLba;
  UINT64 Length;
  UINT64 NvLocation;
} NvLocationEntry;

typedef struct {
  UINT64          Signature;
  UINT32          Version;
  UINT32          StartFlag;
  UINT32          EndFlag;
  UINT32          HddExistLast;
  UINT16          PortNum;
  UINT16          Reserved0;
  UINT32          BackupVersion;
  UINT64          StoreDataSize;
  UINT32          NvLocationCnt;
  NvLocationEntry Entry[RAM_BACKUP_MAX_NV_LOCATION_ENTRIES];
  UINT32          OneMbCrc[RAM_BACKUP_ONE_MB_CRC_SLOTS];
  UINT32          TotalCrc;
  UINT32          RestoreSuccessFlag;
  UINT8           Reserved1[0xBCC];
} RAM_BACKUP_CONFIG_DATA;

typedef struct {
  UINT8  UceInNvMem;
  UINT8  UceRamBackupInLastBoot;
  UINT32 RamBackupType;
  UINT8  Reserved[17];
} RAM_BACKUP_INFO;

#pragma pack(pop)

static_assert (sizeof (NvLocationEntry) == 32, "NvLocationEntry is 32 bytes");
static_assert (OFFSET_OF (NvLocationEntry, StartMemAddr) == 0);
static_assert (OFFSET_OF (NvLocationEntry, StartLba) == 8);
static_assert (OFFSET_OF (NvLocationEntry, Length) == 16);
static_assert (OFFSET_OF (NvLocationEntry, NvLocation) == 24);

static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, Signature) == 0);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, Version) == 8);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, StartFlag) == 12);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, EndFlag) == 16);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, HddExistLast) == 20);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, PortNum) == 24);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, Reserved0) == 26);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, BackupVersion) == 28);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, StoreDataSize) == 32);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, NvLocationCnt) == 40);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, Entry) == 44);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, OneMbCrc) == 0x42C);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, TotalCrc) == 0x4042C);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, RestoreSuccessFlag) == 0x40430);
static_assert (OFFSET_OF (RAM_BACKUP_CONFIG_DATA, Reserved1) == 0x40434);
static_assert (sizeof (RAM_BACKUP_CONFIG_DATA) == 0x41000, "the record fills 520 sectors");
static_assert (sizeof (RAM_BACKUP_CONFIG_DATA) % RAM_BACKUP_SECTOR_SIZE == 0);

static_assert (OFFSET_OF (RAM_BACKUP_INFO, UceInNvMem) == 0);
static_assert (OFFSET_OF (RAM_BACKUP_INFO, UceRamBackupInLastBoot) == 1);
static_assert (OFFSET_OF (RAM_BACKUP_INFO, RamBackupType) == 2);
static_assert (OFFSET_OF (RAM_BACKUP_INFO, Reserved) == 6);
static_assert (sizeof (RAM_BACKUP_INFO) == 23, "RamBackupInfo is 23 bytes");

// Bytes covered by TotalCrc: everything before it.
#define RAM_BACKUP_TOTAL_CRC_LENGTH 0x4042Cu

// One row of the NvLocation table both drivers derive from the two PCDs.
typedef struct {
  UINT64 StartAddr;
  UINT64 Length;
  UINT64 NvLocation;
} RAM_BACKUP_NV_LOCATION;

// {7A4CA160-69E2-49E5-BF0D-B5D668C83939}
extern EFI_GUID gRamBackupInfoVariableGuid;
// {A04A27F4-DF00-4D42-B552-39511302113D}
extern EFI_GUID gZelSetupVariableGuid;
// {95888ADD-4FCD-4421-9E10-69CCF96F3B28}
extern EFI_GUID gEfiForceRestoreProtocolGuid;

#define RAM_BACKUP_INFO_VARIABLE_NAME  u"RamBackupInfo"
#define RAM_BACKUP_SETUP_VARIABLE_NAME u"Setup"

/**
  Splits the NV memory into its NvLocations: NvLocation i covers [StartAddr + i * Size / 2,
  + Size / 2).

  @param[in]  NvMemStartAddr  First byte of the NV memory.
  @param[in]  NvMemSize       Bytes of NV memory.
  @param[out] Table           One row per NvLocation, in NvLocation order.
**/
VOID EFIAPI RamBackupGetNvLocationTable (IN UINT64                  NvMemStartAddr,
                                         IN UINT64                  NvMemSize,
                                         OUT RAM_BACKUP_NV_LOCATION Table[RAM_BACKUP_NV_LOCATION_COUNT]);

/**
  Sectors one NvLocation takes on a disk: half the NV memory in 512-byte sectors (Size / 1024).

  @param[in] NvMemSize  Bytes of NV memory.

  @return  The sector count.
**/
UINT64 EFIAPI RamBackupNvLocationSizeInLba (IN UINT64 NvMemSize);

/**
  First sector of an entry's data on a disk: the entries follow each other from
  RAM_BACKUP_DATA_START_LBA.

  @param[in] EntryIndex  The entry on the disk (0 or 1).
  @param[in] NvMemSize   Bytes of NV memory.

  @return  The entry's first sector.
**/
UINT64 EFIAPI RamBackupEntryStartLba (IN UINT32 EntryIndex, IN UINT64 NvMemSize);

/**
  Says where an NvLocation is stored: two disks (HddExist 3) put NvLocation i on port i as entry 0;
  one disk holds both NvLocations as entries 0 and 1 on the present port (bit 0 of HddExist set:
  port 0, else port 1).

  @param[in]  HddExist    The present disks, bit n for port n.
  @param[in]  NvLocation  The NvLocation to place.
  @param[out] Port        The port of the disk that stores it.
  @param[out] EntryIndex  The entry it is on that disk.
**/
VOID EFIAPI RamBackupEntryPlacement (IN UINT32   HddExist,
                                     IN UINT32   NvLocation,
                                     OUT UINT32 *Port,
                                     OUT UINT32 *EntryIndex);

/**
  Slot of OneMbCrc holding the checksum of one MiB of the NvLocation stored as an entry.

  @param[in] EntryIndex       The entry on the disk.
  @param[in] MbPerNvLocation  MiB per NvLocation.
  @param[in] MbIndex          The MiB within the NvLocation.

  @return  EntryIndex * MbPerNvLocation + MbIndex.
**/
UINT64 EFIAPI RamBackupOneMbCrcSlot (IN UINT32 EntryIndex, IN UINT64 MbPerNvLocation, IN UINT64 MbIndex);

/**
  Computes the record's TotalCrc: the word-wise CRC-32 of every byte before the TotalCrc field.

  @param[in] Cfg  The configuration record.

  @return  The checksum.
**/
UINT32 EFIAPI RamBackupCalcTotalCrc (IN CONST RAM_BACKUP_CONFIG_DATA *Cfg);

/**
  Checks the record's TotalCrc against its contents.

  @param[in] Cfg  The configuration record.

  @retval TRUE   The stored TotalCrc matches.
  @retval FALSE  The record is damaged or was never written.
**/
BOOLEAN EFIAPI RamBackupTotalCrcMatches (IN CONST RAM_BACKUP_CONFIG_DATA *Cfg);

/**
  The larger BackupVersion of the two disks' records, taken before either header is updated.

  @param[in] Cfg0  The record of port 0.
  @param[in] Cfg1  The record of port 1.

  @return  The larger BackupVersion.
**/
UINT32 EFIAPI RamBackupLargerVersion (IN CONST RAM_BACKUP_CONFIG_DATA *Cfg0, IN CONST RAM_BACKUP_CONFIG_DATA *Cfg1);

/**
  Updates the header of a port whose data write succeeded: BackupVersion (raised to LargerVersion
  first when the other port's write succeeded too, then incremented), HddExistLast, PortNum,
  RestoreSuccessFlag 0, then TotalCrc.

  @param[in, out] Cfg               The port's record.
  @param[in]      OtherPortWritten  TRUE when the other port's data write succeeded too.
  @param[in]      LargerVersion     RamBackupLargerVersion of the two records.
  @param[in]      HddExist          The disks present at the backup, bit n for port n.
  @param[in]      PortNum           The port of this record's disk.
**/
VOID EFIAPI UpdateRamBackupConfigHeader (IN OUT RAM_BACKUP_CONFIG_DATA *Cfg,
                                         IN BOOLEAN                     OtherPortWritten,
                                         IN UINT32                      LargerVersion,
                                         IN UINT32                      HddExist,
                                         IN UINT16                      PortNum);

// The debug level of the RAM backup's progress lines.
#define RAM_BACKUP_PROGRESS_LEVEL 0x00800000u

/**
  Sends a formatted line to the BMC's event log (through the image's OEM IPMI library) and writes
  it to the debug log at RAM_BACKUP_PROGRESS_LEVEL. The line is cut at 255 characters (and the
  BMC's copy as IpmiLibSendBbuOperationLog cuts it).

  @param[in] Format  The PrintLib format string.
  @param[in] ...     The format's arguments.
**/
VOID EFIAPI RamBackupBmcLine (IN CONST CHAR8 *Format, ...);

/**
  Converts Setup byte 982 (0..3 = 8..64 GiB) into the NV memory size.

  @param[in] SetupNvSize  The Setup byte.

  @return  The size in bytes, or 0 for any other value.
**/
UINT64 EFIAPI RamBackupNvSizeFromSetup (IN UINT8 SetupNvSize);

#endif
