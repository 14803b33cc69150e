// I210 NVM access: the SWSM semaphore, SW_FW_SYNC ownership of the NVM, word reads (EERD), word
// writes into the shadow (SRWR), the checksum word and the flash update.
#include "ZelEepromMacUpdate.h"

#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>

// Gives access to the NIC's NVM words through memory-mapped registers, with each wait bounded by a
// try count. The SWSM semaphore guards only the short read-modify-write of SW_FW_SYNC, and the bit
// set there is what holds the NVM for longer. The word, checksum and flash functions take no
// ownership themselves. A change goes in order: write the words, recompute the checksum word, then
// start the flash update that makes it permanent.
#define SEMAPHORE_TRIES   200
#define SEMAPHORE_WAIT_US 50
#define SYNC_TRIES        200
#define SYNC_WAIT_US      5
// 100000 polls of 5 microseconds allow about half a second for each word.
#define NVM_POLLS         100000
#define NVM_POLL_US       5
#define FLASH_POLLS       20000
#define FLASH_POLL_US     5

UINT32
NicReadReg32 (IN EFI_PCI_IO_PROTOCOL *PciIo, IN UINT32 Offset)
{
  // A read that leaves Value untouched gives all ones, so GetSwsmSemaphore sees SMBI as taken and
  // times out.
  UINT32 Value = 0xFFFFFFFF;
  PciIo->Mem.Read (PciIo, EfiPciIoWidthUint32, 0, Offset, 1, &Value);
  return Value;
}

VOID
NicWriteReg32 (IN EFI_PCI_IO_PROTOCOL *PciIo, IN UINT32 Offset, IN UINT32 Value)
{
  PciIo->Mem.Write (PciIo, EfiPciIoWidthUint32, 0, Offset, 1, &Value);
}

EFI_STATUS
GetSwsmSemaphore (IN EFI_PCI_IO_PROTOCOL *PciIo)
{
  UINTN Try;
  for (Try = 0; Try < SEMAPHORE_TRIES; Try++) {
    // The hardware sets SMBI when it is read, so reading 0 both finds the semaphore free and takes
    // it; no write follows.
    if ((NicReadReg32 (PciIo, I210_SWSM) & I210_SWSM_SMBI) == 0) {
      break;
    }
    gBS->Stall (SEMAPHORE_WAIT_US);
  }
  if (Try == SEMAPHORE_TRIES) {
    DEBUG ((DEBUG_ERROR, "Driver can't access device \n"));
    return EFI_DEVICE_ERROR;
  }
  for (Try = 0; Try < SEMAPHORE_TRIES; Try++) {
    NicWriteReg32 (PciIo, I210_SWSM, NicReadReg32 (PciIo, I210_SWSM) | I210_SWSM_SWESMBI);
    // The bit is read back because the write only sticks when firmware does not hold the
    // semaphore.
    if ((NicReadReg32 (PciIo, I210_SWSM) & I210_SWSM_SWESMBI) != 0) {
      return EFI_SUCCESS;
    }
    gBS->Stall (SEMAPHORE_WAIT_US);
  }
  DEBUG ((DEBUG_ERROR, "Driver can't access the NVM \n"));
  return EFI_DEVICE_ERROR;
}

VOID
ReleaseSwsmSemaphore (IN EFI_PCI_IO_PROTOCOL *PciIo)
{
  NicWriteReg32 (PciIo, I210_SWSM, NicReadReg32 (PciIo, I210_SWSM) & ~(UINT32)(I210_SWSM_SMBI | I210_SWSM_SWESMBI));
}

EFI_STATUS
AcquireSwFwSync (IN EFI_PCI_IO_PROTOCOL *PciIo, IN UINT16 Mask)
{
  CONST UINT32 SwMask = Mask;
  // The firmware's bits sit 16 above the software's: mask 0x0001 gives 0x00010000, and both must
  // be clear.
  CONST UINT32 FwMask = (UINT32)Mask << 16;
  for (UINTN Try = 0; Try < SYNC_TRIES; Try++) {
    EFI_STATUS Status = GetSwsmSemaphore (PciIo);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "AcquireSwFwSync Status = %r \n", Status));
      return Status;
    }
    UINT32 Sync = NicReadReg32 (PciIo, I210_SW_FW_SYNC);
    if ((Sync & (SwMask | FwMask)) == 0) {
      NicWriteReg32 (PciIo, I210_SW_FW_SYNC, Sync | SwMask);
      ReleaseSwsmSemaphore (PciIo);
      return EFI_SUCCESS;
    }
    // Released before the wait, so that the present owner can get the semaphore to clear its bit.
    ReleaseSwsmSemaphore (PciIo);
    gBS->Stall (SYNC_WAIT_US);
  }
  DEBUG ((DEBUG_ERROR, "Driver can't access resource, SW_FW_SYNC timeout \n"));
  return EFI_TIMEOUT;
}

EFI_STATUS
ReleaseSwFwSync (IN EFI_PCI_IO_PROTOCOL *PciIo, IN UINT16 Mask)
{
  UINTN Try;
  for (Try = 0; Try < SYNC_TRIES; Try++) {
    if (!EFI_ERROR (GetSwsmSemaphore (PciIo))) {
      break;
    }
    gBS->Stall (SYNC_WAIT_US);
  }
  if (Try == SYNC_TRIES) {
    DEBUG ((DEBUG_ERROR, "Driver can't access resource, SW_FW_SYNC timeout \n"));
    return EFI_TIMEOUT;
  }
  // Clears just the software bits in Mask and keeps the bits of firmware and other owners.
  NicWriteReg32 (PciIo, I210_SW_FW_SYNC, NicReadReg32 (PciIo, I210_SW_FW_SYNC) & ~(UINT32)Mask);
  ReleaseSwsmSemaphore (PciIo);
  return EFI_SUCCESS;
}

EFI_STATUS
WaitEerdDone (IN EFI_PCI_IO_PROTOCOL *PciIo)
{
  for (UINTN Poll = 0; Poll < NVM_POLLS; Poll++) {
    if ((NicReadReg32 (PciIo, I210_EERD) & I210_NVM_DONE) != 0) {
      return EFI_SUCCESS;
    }
    gBS->Stall (NVM_POLL_US);
  }
  return EFI_DEVICE_ERROR;
}

EFI_STATUS
ReadNvmEerd (IN EFI_PCI_IO_PROTOCOL *PciIo, IN UINT16 Address, IN UINT16 Count, OUT UINT16 *Words)
{
  for (UINT16 Index = 0; Index < Count; Index++) {
    // The word address starts at bit 2: word 0x10 gives 0x40, plus the start bit. The data comes
    // back in the upper 16 bits.
    NicWriteReg32 (PciIo, I210_EERD, ((UINT32)(Address + Index) << 2) | I210_NVM_START);
    EFI_STATUS Status = WaitEerdDone (PciIo);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "ReadNvmEerd device error\n"));
      return Status;
    }
    Words[Index] = (UINT16)(NicReadReg32 (PciIo, I210_EERD) >> 16);
  }
  return EFI_SUCCESS;
}

EFI_STATUS
WriteNvmSrwr (IN EFI_PCI_IO_PROTOCOL *PciIo, IN UINT16 Address, IN UINT16 Count, IN CONST UINT16 *Words)
{
  for (UINT16 Index = 0; Index < Count; Index++) {
    // Value 0x1234 for word 1 gives 0x12340004, plus the start bit.
    NicWriteReg32 (PciIo, I210_SRWR, ((UINT32)(Address + Index) << 2) | ((UINT32)Words[Index] << 16) | I210_NVM_START);
    UINTN Poll;
    for (Poll = 0; Poll < NVM_POLLS; Poll++) {
      if ((NicReadReg32 (PciIo, I210_SRWR) & I210_NVM_DONE) != 0) {
        break;
      }
      gBS->Stall (NVM_POLL_US);
    }
    if (Poll == NVM_POLLS) {
      DEBUG ((DEBUG_ERROR, "WriteNvmSrwr time out\n"));
      return EFI_TIMEOUT;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS
UpdateNvmChecksum (IN EFI_PCI_IO_PROTOCOL *PciIo)
{
  UINT16 Sum = 0;
  for (UINT16 Address = 0; Address < NVM_CHECKSUM_WORD; Address++) {
    UINT16     Word = 0;
    EFI_STATUS Status = ReadNvmEerd (PciIo, Address, 1, &Word);
    if (EFI_ERROR (Status)) {
      return Status;
    }
    Sum = (UINT16)(Sum + Word);
  }
  // Makes the words up to and including the checksum word add up to NVM_CHECKSUM_SUM modulo
  // 0x10000. Sums wrap: 0xFFF0 + 0x0020 counts as 0x0010.
  UINT16 Checksum = (UINT16)(NVM_CHECKSUM_SUM - Sum);
  return WriteNvmSrwr (PciIo, NVM_CHECKSUM_WORD, 1, &Checksum);
}

EFI_STATUS
WaitFlashUpdateDone (IN EFI_PCI_IO_PROTOCOL *PciIo)
{
  for (UINTN Poll = 0; Poll < FLASH_POLLS; Poll++) {
    if ((NicReadReg32 (PciIo, I210_EEC) & I210_EEC_FLUDONE) != 0) {
      return EFI_SUCCESS;
    }
    gBS->Stall (FLASH_POLL_US);
  }
  return EFI_TIMEOUT;
}

EFI_STATUS
UpdateNvmFlash (IN EFI_PCI_IO_PROTOCOL *PciIo)
{
  // FLUDONE must be set before a new update is requested; the same bit is then polled for the new
  // one.
  EFI_STATUS Status = WaitFlashUpdateDone (PciIo);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Flash update time out\n"));
    return Status;
  }
  NicWriteReg32 (PciIo, I210_EEC, NicReadReg32 (PciIo, I210_EEC) | I210_EEC_FLUPD);
  Status = WaitFlashUpdateDone (PciIo);
  DEBUG ((DEBUG_ERROR, EFI_ERROR (Status) ? "Flash update time out\n" : "Flash update complete\n"));
  return Status;
}
