// Commands on slot 0: the register FIS, the command table and header, and the three transfer kinds.
#include "AhciRamBackup.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/TimerLib.h>

// Turns an ATA command block into a register FIS, places it with its PRD list and header in slot
// 0, runs it and polls for the end. Each transfer follows the same path: BuildCommandFis,
// BuildCommand, StartCommand, a wait, then FinishCommand, which runs even if the start failed. The
// port's receive area, command table and header are shared by all commands, so only one can be in
// flight. GetAtaDeviceInfo uses the PIO path to identify the disk and fill in its addressing mode,
// block size and last LBA.
VOID
BuildCommandFis (IN AHCI_PORT_CONTEXT *Port, IN EFI_ATA_COMMAND_BLOCK *Block, OUT AHCI_H2D_FIS *Fis)
{
  ZeroMem (Fis, sizeof (*Fis));
  Fis->Type = AHCI_FIS_REGISTER_H2D;
  // Bit 7 marks the FIS as carrying a command; without it the device would take it as a device
  // control update. The low four bits select the port multiplier port.
  Fis->PmpC = (UINT8)(0x80 | (Port->PortMultiplier & 0x0F));
  Fis->Command = Block->AtaCommand;
  Fis->Features = Block->AtaFeatures;
  Fis->FeaturesExp = Block->AtaFeaturesExp;
  Fis->Lba0 = Block->AtaSectorNumber;
  Fis->Lba1 = Block->AtaCylinderLow;
  Fis->Lba2 = Block->AtaCylinderHigh;
  Fis->Lba3 = Block->AtaSectorNumberExp;
  Fis->Lba4 = Block->AtaCylinderLowExp;
  Fis->Lba5 = Block->AtaCylinderHighExp;
  // Forces bit 6, LBA addressing, along with the legacy bits 7 and 5, whatever the caller put into
  // the head field.
  Fis->Device = (UINT8)(Block->AtaDeviceHead | 0xE0);
  Fis->Count0 = Block->AtaSectorCount;
  Fis->Count1 = Block->AtaSectorCountExp;
}

// Lays out slot 0 for a buffer that is contiguous in memory. With Bytes 0 no PRD is written and
// the header announces none, which is the form non-data commands need.
VOID
BuildCommand (IN AHCI_PORT_CONTEXT *Port, IN AHCI_H2D_FIS *Fis, IN BOOLEAN DmaWrite, IN UINT64 Data, IN UINT64 Bytes)
{
  AHCI_REGISTERS_AREA *Registers = Port->Registers;
  UINT8               *Table = (UINT8 *)(UINTN)Registers->CmdTable;
  // The waits recognise a FIS by its type byte, so the area must be cleared before each command; a
  // leftover FIS would look like the answer to the new one.
  ZeroMem ((VOID *)(UINTN)Registers->RFis, AHCI_RFIS_SIZE);
  ZeroMem (Table, AHCI_COMMAND_TABLE_CLEAR);
  CopyMem (Table, Fis, sizeof (*Fis));
  UINTN Cmd = AhciPortReg (Port, AHCI_PxCMD);
  // Clears the ATAPI bit (24) and its activity LED bit (25), since the commands built here are
  // plain ATA.
  MmioWrite32 (Cmd, MmioRead32 (Cmd) & ~((1u << 24) | (1u << 25)));

  // Rounds up, so a remainder gets an entry of its own: one byte more than AHCI_MAX_PRD_BYTES
  // gives two entries.
  UINT32    PrdCount = (UINT32)((Bytes + AHCI_MAX_PRD_BYTES - 1) / AHCI_MAX_PRD_BYTES);
  AHCI_PRD *Prd = (AHCI_PRD *)(Table + AHCI_PRD_TABLE_OFFSET);
  UINT64    Left = Bytes;
  for (UINT32 Index = 0; Index < PrdCount; Index++) {
    UINT64 Piece = Left < AHCI_MAX_PRD_BYTES ? Left : AHCI_MAX_PRD_BYTES;
    UINT64 Address = Data + (UINT64)Index * AHCI_MAX_PRD_BYTES;
    Prd[Index].Dba = (UINT32)Address;
    Prd[Index].Dbau = (UINT32)(Address >> 32);
    // The byte count field is zero-based and 22 bits wide: a piece of 512 bytes is stored as
    // 0x1FF.
    Prd[Index].Dw3 = (UINT32)(Piece - 1) & 0x3FFFFF;
    Left -= Piece;
  }
  if (PrdCount > 0) {
    // Bit 31 of the last entry requests an interrupt status once its data has been transferred.
    Prd[PrdCount - 1].Dw3 |= 0x80000000u;
  }

  AHCI_COMMAND_HEADER *Header = (AHCI_COMMAND_HEADER *)(UINTN)Registers->CmdList;
  // Also resets the transferred-byte count, which PioTransfer compares with the expected length.
  ZeroMem (Header, sizeof (*Header));
  // The FIS length is counted in dwords, so 5 means 20 bytes. Bit 6 is the write direction and the
  // PRD count starts at bit 16: a read with one PRD gives 0x00010005, a write 0x00010045.
  Header->Dw0 = 5u | (DmaWrite ? (1u << 6) : 0) | ((UINT32)(Port->PortMultiplier & 0x0F) << 12) | (PrdCount << 16);
  Header->Ctba = (UINT32)Registers->CmdTable;
  Header->Ctbau = (UINT32)(Registers->CmdTable >> 32);
}

STATIC BOOLEAN
FisArrived (IN AHCI_PORT_CONTEXT *Port, IN UINT32 Offset, IN UINT8 Type)
{
  // The controller writes this memory by DMA, so volatile forces a fresh read on every poll.
  return *(volatile UINT8 *)(UINTN)(Port->Registers->RFis + Offset) == Type;
}

// The engine stopped and FIS reception off after every command.
STATIC VOID
FinishCommand (IN AHCI_PORT_CONTEXT *Port, IN UINT64 Timeout)
{
  AhciStopCommand (Port, Timeout);
  EFI_STATUS Status = DisableFisReceive (Port, Timeout);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "DisableFisReceive Status = 0x%x.\n", Status));
  }
}

// Reads from the device only, as the header is built without the write bit. Success needs a FIS,
// no ERR in the task file and the full byte count; a short transfer keeps polling until it ends as
// EFI_TIMEOUT.
EFI_STATUS
PioTransfer (IN AHCI_PORT_CONTEXT     *Port,
             IN EFI_ATA_COMMAND_BLOCK *Block,
             IN VOID                  *Buffer,
             IN UINT32                 Bytes,
             IN UINT64                 Timeout)
{
  AHCI_H2D_FIS Fis;
  BuildCommandFis (Port, Block, &Fis);
  BuildCommand (Port, &Fis, FALSE, (UINT64)(UINTN)Buffer, Bytes);
  EFI_STATUS Status = StartCommand (Port, Timeout);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, " [%a]StartCommand failed:%r\n", __FUNCTION__, Status));
  } else {
    // PioRead: a PIO setup or register FIS, then the whole count transferred.
    volatile AHCI_COMMAND_HEADER *Header = (AHCI_COMMAND_HEADER *)(UINTN)Port->Registers->CmdList;
    // A Timeout of 1,000,000 gives 1000 polls. Below 1000 there are none, and the result is
    // EFI_TIMEOUT without a look at the port.
    UINT64                        Polls = Timeout / 1000;
    Status = EFI_TIMEOUT;
    for (UINT64 Poll = 0; Poll < Polls; Poll++) {
      if (FisArrived (Port, AHCI_PIO_FIS_OFFSET, AHCI_FIS_PIO_SETUP)
          || FisArrived (Port, AHCI_D2H_FIS_OFFSET, AHCI_FIS_REGISTER_D2H)) {
        if ((MmioRead32 (AhciPortReg (Port, AHCI_PxTFD)) & AHCI_TFD_ERR) != 0) {
          Status = EFI_DEVICE_ERROR;
          break;
        }
        if (Header->Prdbc == Bytes) {
          DEBUG ((DEBUG_INFO, "DataCount=%0x PrdCount=%0x\n", Bytes, Header->Prdbc));
          Status = EFI_SUCCESS;
          break;
        }
      }
      MicroSecondDelay (AHCI_POLL_US);
    }
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, " [%a]PioRead Status:%r\n", __FUNCTION__, Status));
    }
  }
  FinishCommand (Port, Timeout);
  return Status;
}

// Waits for the device-to-host register FIS: ERR in the task file is the device's refusal.
STATIC EFI_STATUS
WaitRegisterFis (IN AHCI_PORT_CONTEXT *Port, IN UINT64 Polls)
{
  for (UINT64 Poll = 1; Poll <= Polls; Poll++) {
    if (FisArrived (Port, AHCI_D2H_FIS_OFFSET, AHCI_FIS_REGISTER_D2H)) {
      return (MmioRead32 (AhciPortReg (Port, AHCI_PxTFD)) & AHCI_TFD_ERR) != 0 ? EFI_DEVICE_ERROR : EFI_SUCCESS;
    }
    if (Poll == Polls) {
      break;
    }
    MicroSecondDelay (AHCI_POLL_US);
  }
  return EFI_TIMEOUT;
}

// Success means that the device answered with its register FIS and ERR clear; there is no byte
// count to check.
EFI_STATUS
NonDataTransfer (IN AHCI_PORT_CONTEXT *Port, IN EFI_ATA_COMMAND_BLOCK *Block, IN UINT64 Timeout)
{
  AHCI_H2D_FIS Fis;
  BuildCommandFis (Port, Block, &Fis);
  BuildCommand (Port, &Fis, FALSE, 0, 0);
  EFI_STATUS Status = StartCommand (Port, Timeout);
  if (!EFI_ERROR (Status)) {
    Status = WaitRegisterFis (Port, Timeout / 1000);
  }
  FinishCommand (Port, Timeout);
  return Status;
}

// Writes memory to the disk, never the other way, because the write bit is always set. Timeout
// bounds only the start and the shutdown of the engine.
EFI_STATUS
DmaTransfer (IN AHCI_PORT_CONTEXT     *Port,
             IN EFI_ATA_COMMAND_BLOCK *Block,
             IN UINT64                 Data,
             IN UINT64                 Bytes,
             IN UINT64                 Timeout)
{
  AHCI_H2D_FIS Fis;
  BuildCommandFis (Port, Block, &Fis);
  BuildCommand (Port, &Fis, TRUE, Data, Bytes);
  EFI_STATUS Status = StartCommand (Port, Timeout);
  if (!EFI_ERROR (Status)) {
    // 5 s whatever the caller's timeout.
    Status = WaitRegisterFis (Port, AHCI_DMA_POLLS);
    if (Status == EFI_TIMEOUT) {
      DEBUG ((DEBUG_ERROR, "[%a][%d] CheckValue Offset: 0x%X fail\n", __FUNCTION__, __LINE__, AHCI_D2H_FIS_OFFSET));
    }
  }
  FinishCommand (Port, Timeout);
  return Status;
}

EFI_STATUS
GetAtaDeviceInfo (IN AHCI_PORT_CONTEXT *Port)
{
  EFI_ATA_COMMAND_BLOCK Block;
  ZeroMem (&Block, sizeof (Block));
  Block.AtaCommand = ATA_CMD_IDENTIFY;
  Block.AtaDeviceHead = 0xE0;
  EFI_STATUS Status = PioTransfer (Port, &Block, Port->IdentifyData, 512, AHCI_TIMEOUT_30S);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "IdentifyPassThru Status = 0x%x.\n", Status));
    // Must come before the retry, since StartCommand clears the error bits that this call
    // inspects. Its result is not used: the one retry runs either way.
    AhciCheckErrorAndRecover (Port);
    Status = PioTransfer (Port, &Block, Port->IdentifyData, 512, AHCI_TIMEOUT_30S);
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }
  CONST volatile UINT16 *Id = Port->IdentifyData;
  // Bit 15 of word 0 is set for devices that are not ATA; 0x848A is the CompactFlash signature and
  // is let through.
  if ((Id[0] & 0x8000) != 0 && Id[0] != 0x848A) {
    DEBUG ((DEBUG_ERROR, "this is not HDD\n"));
    return EFI_UNSUPPORTED;
  }
  Port->DevInfo.BlockSize = ATA_BLOCK_SIZE;
  DEBUG ((DEBUG_INFO, "Field_Validity: 0x%X\n", Id[53]));
  DEBUG ((DEBUG_INFO, "UdmaMode: 0x%X\n", Id[88]));
  // Word 88 is valid only if bit 2 of word 53 is set; its low seven bits are the supported UDMA
  // modes.
  Port->Udma = (Id[53] & 0x4) != 0 && (Id[88] & 0x7F) != 0;
  UINT64 Capacity = 0;
  if ((Id[83] & 0x400) != 0) {
    Capacity = (UINT64)Id[100] | (UINT64)Id[101] << 16 | (UINT64)Id[102] << 32 | (UINT64)Id[103] << 48;
  }
  DEBUG ((DEBUG_INFO, "Capacity: 0x%X\n", Capacity));
  // 0x0FFFFFFF is the 28-bit limit. A smaller disk uses words 60 and 61 and 28-bit commands even
  // if it supports LBA48.
  if (Capacity > 0x0FFFFFFF) {
    Port->Lba48 = TRUE;
  } else {
    Capacity = (UINT64)Id[60] | (UINT64)Id[61] << 16;
    Port->Lba48 = FALSE;
  }
  // Words 117 and 118 give the sector size in 16-bit words: 2048 becomes 4096 bytes, which the
  // check below refuses.
  if ((Id[106] & 0x1000) != 0) {
    Port->DevInfo.BlockSize = ((UINT32)Id[117] | (UINT32)Id[118] << 16) * 2;
  }
  // The backup lays the disk out in 512-byte sectors; an empty disk has no last LBA.
  if (Capacity == 0 || Port->DevInfo.BlockSize != ATA_BLOCK_SIZE) {
    DEBUG ((DEBUG_ERROR, "[%a] Capacity 0x%llx BlockSize 0x%x not usable\n", __FUNCTION__, Capacity,
            Port->DevInfo.BlockSize));
    return EFI_UNSUPPORTED;
  }
  Port->DevInfo.LastLba = Capacity - 1;
  return EFI_SUCCESS;
}
