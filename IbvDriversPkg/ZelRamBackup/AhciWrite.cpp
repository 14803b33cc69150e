// Data writes: chunked WRITE DMA (EXT) with retries after port recovery; the port set-up on its
// first command; STANDBY IMMEDIATE; the write path's start.
#include "AhciRamBackup.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/PcdLib.h>
#include <ZelPlatformPcd.h>

// Writes a range of memory to one backup disk and puts a disk into standby. AhciWriteToPort sets
// the port's arena up if needed, AhciBlockWrite checks the range and owns the retries, AccessHdd
// cuts it into chunks, and PassThru turns each chunk into one DMA command. An error travels back
// up to AhciBlockWrite, which recovers the port and starts the range again. AhciInitRamBackupDisks
// has to run first, and the flags in mRamBackupDisks link a running write with the rest of the
// driver.
#define AHCI_MAX_BLOCKS_48   0xF000u
// Fits the 8-bit sector count of a 28-bit command, as 0xF000 above fits the 16-bit count of an EXT
// command.
#define AHCI_MAX_BLOCKS_28   240u
// A multiple of both chunk sizes, 32 * 0xF000 and 8192 * 240, so the progress test in AccessHdd
// can hit it exactly.
#define AHCI_PROGRESS_BLOCKS 0x1E0000u
// These come after the first attempt, so a range is tried up to four times.
#define AHCI_WRITE_RETRIES   3
#define AHCI_IO_ALIGN        8u

// [Ultra DMA][48-bit][read, write]
STATIC CONST UINT8 mAtaCommands[2][2][2] = {
  { { 0x20, 0x30 }, { 0x24, 0x34 } },
  { { 0xC8, 0xCA }, { 0x25, 0x35 } },
};

EFI_STATUS
PassThru (IN AHCI_PORT_CONTEXT *Port, IN UINT64 Lba, IN UINT64 Buffer, IN UINT64 Blocks)
{
  EFI_ATA_COMMAND_BLOCK Block;
  ZeroMem (&Block, sizeof (Block));
  // The last index is 1 for a write. Ultra DMA with 48-bit addressing gives 0x35, and Ultra DMA
  // without it gives 0xCA.
  Block.AtaCommand = mAtaCommands[Port->Udma ? 1 : 0][Port->Lba48 ? 1 : 0][1];
  // The address is spread bytewise: 0x12345678 puts 0x78, 0x56 and 0x34 here, and 0x12 into
  // AtaSectorNumberExp, or its low nibble 2 into AtaDeviceHead with 28-bit addressing.
  Block.AtaSectorNumber = (UINT8)Lba;
  Block.AtaCylinderLow = (UINT8)(Lba >> 8);
  Block.AtaCylinderHigh = (UINT8)(Lba >> 16);
  if (Port->Lba48) {
    Block.AtaSectorNumberExp = (UINT8)(Lba >> 24);
    Block.AtaCylinderLowExp = (UINT8)(Lba >> 32);
    Block.AtaCylinderHighExp = (UINT8)(Lba >> 40);
    Block.AtaSectorCountExp = (UINT8)(Blocks >> 8);
  } else {
    Block.AtaDeviceHead = (UINT8)((Lba >> 24) & 0x0F);
  }
  Block.AtaSectorCount = (UINT8)Blocks;
  // Combined by OR to keep the address nibble set above. Bit 6 selects LBA addressing.
  Block.AtaDeviceHead |= 0xE0;
  if (!Port->Udma) {
    DEBUG ((DEBUG_ERROR, "Error: not support DMA transfer.\n"));
    return EFI_UNSUPPORTED;
  }
  UINT64 Bytes = Blocks * Port->DevInfo.BlockSize;
  // The limit grows with the size: 0xF000 blocks of 512 bytes are 31457280 bytes, which gives 14 +
  // 31 = 45 times 10000000.
  return DmaTransfer (Port, &Block, Buffer, Bytes, (Bytes / 2100000 + 31) * 10000000);
}

EFI_STATUS
AccessHdd (IN AHCI_PORT_CONTEXT *Port, IN UINT8 PortIndex, IN UINT64 Buffer, IN UINT64 Lba, IN UINT64 Blocks)
{
  UINT64 MaxBlocks = Port->Lba48 ? AHCI_MAX_BLOCKS_48 : AHCI_MAX_BLOCKS_28;
  DEBUG ((DEBUG_INFO, "PassThru: MaxTransferBlockNumber = 0x%llx\n", MaxBlocks));
  UINT64 Done = 0;
  while (Done < Blocks) {
    UINT64 Chunk = Blocks - Done < MaxBlocks ? Blocks - Done : MaxBlocks;
    // True once less than half of the range will remain after this chunk. With 150000 blocks in
    // chunks of 61440, the first leaves 88560 and does not count, the second leaves 27120 and
    // does. A range that fits one chunk sets the flag at once.
    if ((Blocks - Done - Chunk) * 2 < Blocks) {
      mRamBackupDisks.HalfWritten[PortIndex] = TRUE;
    }
    if (mRamBackupDisks.Abort[PortIndex]) {
      return EFI_ABORTED;
    }
    if (Done % AHCI_PROGRESS_BLOCKS == 0) {
      DEBUG ((DEBUG_INFO, "PassThru: StartLba:0x%llx, NumberOfBlocks = 0x%llx\n", Lba, Blocks - Done));
    }
    EFI_STATUS Status = PassThru (Port, Lba, Buffer, Chunk);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "AccessHdd failed: StartLba:0x%llx, TransferBlockNumber=0x%llx \n", Lba, Chunk));
      return Status;
    }
    // Done, Lba and Buffer must move together. They are local, so a retry by the caller begins at
    // the first block again.
    Done += Chunk;
    Lba += Chunk;
    Buffer += Chunk * Port->DevInfo.BlockSize;
  }
  return EFI_SUCCESS;
}

EFI_STATUS
AhciBlockWrite (IN AHCI_PORT_CONTEXT *Port, IN UINT8 PortIndex, IN UINT64 Lba, IN UINT64 Buffer, IN UINT64 Bytes)
{
  if (Buffer == 0) {
    return EFI_INVALID_PARAMETER;
  }
  // Tested after the null check, so a zero length succeeds only with a nonzero buffer address.
  if (Bytes == 0) {
    return EFI_SUCCESS;
  }
  UINT32 BlockSize = Port->DevInfo.BlockSize;
  // Must come before the modulo and the division below, which would divide by zero.
  if (BlockSize == 0) {
    DEBUG ((DEBUG_ERROR, "[%a]Error: AtaDevInfo->BlockSize == 0!\n", __FUNCTION__));
    return EFI_BAD_BUFFER_SIZE;
  }
  if (Bytes % BlockSize != 0) {
    DEBUG ((DEBUG_ERROR, "[%a]Error: the size must be align with block size.\n", __FUNCTION__));
    return EFI_BAD_BUFFER_SIZE;
  }
  // At least 1, because Bytes is a nonzero multiple of BlockSize; the Blocks - 1 below therefore
  // cannot wrap.
  UINT64 Blocks = Bytes / BlockSize;
  // Compared without adding, so an LBA near the top of the range cannot wrap past the check.
  if (Lba > Port->DevInfo.LastLba || Blocks - 1 > Port->DevInfo.LastLba - Lba) {
    DEBUG ((DEBUG_ERROR, "[%a]Error: the size over the LastBlock.\n", __FUNCTION__));
    return EFI_INVALID_PARAMETER;
  }
  if (Buffer % AHCI_IO_ALIGN != 0) {
    DEBUG (
      (DEBUG_ERROR, "[%a]Error: the Buffer must be align with IoAlign 0x%llx.\n", __FUNCTION__, (UINT64)AHCI_IO_ALIGN));
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS Status = AccessHdd (Port, PortIndex, Buffer, Lba, Blocks);
  // A device without Ultra DMA refuses every write: no recovery can change that.
  if (Status == EFI_SUCCESS || Status == EFI_ABORTED || Status == EFI_UNSUPPORTED) {
    return Status;
  }
  DEBUG ((DEBUG_ERROR, "AccessHdd Status:%r\n", Status));
  // Each retry repeats the whole range after a recovery. An abort ends the loop early, and when
  // the retries are used up the caller gets EFI_TIMEOUT instead of the last error.
  for (UINTN Retry = 0; Retry < AHCI_WRITE_RETRIES; Retry++) {
    AhciCheckErrorAndRecover (Port);
    Status = AccessHdd (Port, PortIndex, Buffer, Lba, Blocks);
    if (Status == EFI_SUCCESS || Status == EFI_ABORTED) {
      return Status;
    }
  }
  return EFI_TIMEOUT;
}

// The port's arena, set up on its first command of the boot.
STATIC EFI_STATUS
PreparePort (IN UINT32 Controller, IN UINT8 PortIndex)
{
  // Index 0 has its marker at the pool base, index 1 at the base + 0x12C000.
  volatile UINT32 *Marker = (volatile UINT32 *)(UINTN)(mInitEndAddr + (UINT64)PortIndex * AHCI_ARENA_SIZE);
  if (*Marker == AHCI_PORT_MARKER) {
    return EFI_SUCCESS;
  }
  // The marker follows only on success, so a failed set-up is tried again by the next command for
  // this port.
  EFI_STATUS Status = AhciInitPort (Controller, PortIndex);
  if (!EFI_ERROR (Status)) {
    *Marker = AHCI_PORT_MARKER;
  }
  return Status;
}

EFI_STATUS
AhciWriteToPort (IN UINT32 Controller, IN UINT8 PortIndex, IN UINT64 Lba, IN UINT64 Address, IN UINT64 Bytes)
{
  // No pool (the restore driver could not reserve it): nothing may be set up at address 0.
  if (mInitEndAddr == 0) {
    return EFI_NOT_READY;
  }
  // Has to precede the log line below, which already uses the index on PortNum.
  if (PortIndex >= RAM_BACKUP_PORT_COUNT) {
    return EFI_INVALID_PARAMETER;
  }
  DEBUG ((DEBUG_INFO, "BDF=0x%X PortNum = %d\n", Controller, mRamBackupDisks.PortNum[PortIndex]));
  EFI_STATUS Status = PreparePort (Controller, PortIndex);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  Status = AhciBlockWrite (AhciPortContext (PortIndex), PortIndex, Lba, Address, Bytes);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "AhciBlockWrite Status = 0x%x \n", Status));
  }
  return Status;
}

EFI_STATUS
AhciStandbyImmediate (IN UINT8 PortIndex)
{
  if (mInitEndAddr == 0) {
    return EFI_NOT_READY;
  }
  if (PortIndex >= RAM_BACKUP_PORT_COUNT) {
    return EFI_INVALID_PARAMETER;
  }
  // A disk that has received no write yet is set up here, so standby does not depend on an earlier
  // write.
  EFI_STATUS Status = PreparePort (RAM_BACKUP_SATA_CONTROLLER, PortIndex);
  if (!EFI_ERROR (Status)) {
    EFI_ATA_COMMAND_BLOCK Block;
    ZeroMem (&Block, sizeof (Block));
    Block.AtaCommand = ATA_CMD_STANDBY_IMMEDIATE;
    Block.AtaDeviceHead = 0xE0;
    Status = NonDataTransfer (AhciPortContext (PortIndex), &Block, AHCI_TIMEOUT_30S);
  }
  mRamBackupDisks.StandbyStatus[PortIndex] = Status;
  return Status;
}

EFI_STATUS
AhciInitRamBackupDisks (VOID)
{
  // Comes first: without a disk the pool address is not loaded, and mInitEndAddr keeps its earlier
  // value.
  EFI_STATUS Status = EnumerateRamBackupPorts ();
  if (EFI_ERROR (Status)) {
    return Status;
  }
  mInitEndAddr = PcdGet64 (PcdRamBackupAhciPoolAddr);
  DEBUG ((DEBUG_INFO, "mInitEndAddr:0x%llx \n", mInitEndAddr));
  // Without the pool no port can be set up: the backup stops here instead of checksumming the
  // whole NV memory for writes that cannot happen.
  if (mInitEndAddr == 0) {
    return EFI_NOT_READY;
  }
  return EFI_SUCCESS;
}
