// NvLocation table, disk placement and checksum slots of the RAM backup.
#include <Library/RamBackupLib.h>

// Computes where the two halves of the NV memory range lie in memory and on disk, with plain
// arithmetic and no stored state.
VOID EFIAPI
RamBackupGetNvLocationTable (IN UINT64                  NvMemStartAddr,
                             IN UINT64                  NvMemSize,
                             OUT RAM_BACKUP_NV_LOCATION Table[RAM_BACKUP_NV_LOCATION_COUNT])
{
  UINT64 Half = NvMemSize / 2;
  for (UINT32 Index = 0; Index < RAM_BACKUP_NV_LOCATION_COUNT; Index++) {
    Table[Index].StartAddr = NvMemStartAddr + Index * Half;
    Table[Index].Length = Half;
    Table[Index].NvLocation = Index;
  }
}

UINT64 EFIAPI
RamBackupNvLocationSizeInLba (IN UINT64 NvMemSize)
{
  // Half the range in 512-byte blocks: (NvMemSize / 2) / 512. For 16 GiB that is 16777216.
  return NvMemSize / 1024;
}

UINT64 EFIAPI
RamBackupEntryStartLba (IN UINT32 EntryIndex, IN UINT64 NvMemSize)
{
  return RAM_BACKUP_DATA_START_LBA + (UINT64)EntryIndex * RamBackupNvLocationSizeInLba (NvMemSize);
}

VOID EFIAPI
RamBackupEntryPlacement (IN UINT32 HddExist, IN UINT32 NvLocation, OUT UINT32 *Port, OUT UINT32 *EntryIndex)
{
  // With both disk bits set, location 1 goes to port 1, entry 0. With one disk both locations
  // share it: HddExist 2 puts location 1 on port 1, entry 1.
  if (HddExist == 3) {
    *Port = NvLocation;
    *EntryIndex = 0;
  } else {
    *Port = (HddExist & 1) != 0 ? 0 : 1;
    *EntryIndex = NvLocation;
  }
}

UINT64 EFIAPI
RamBackupOneMbCrcSlot (IN UINT32 EntryIndex, IN UINT64 MbPerNvLocation, IN UINT64 MbIndex)
{
  return (UINT64)EntryIndex * MbPerNvLocation + MbIndex;
}

UINT64 EFIAPI
RamBackupNvSizeFromSetup (IN UINT8 SetupNvSize)
{
  if (SetupNvSize > 3) {
    return 0;
  }
  // Values 0 to 3 give 8, 16, 32 and 64 GiB.
  return (8ull << 30) << SetupNvSize;
}
