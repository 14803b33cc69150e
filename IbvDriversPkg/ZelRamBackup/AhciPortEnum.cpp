// The backup ports, as the SMM ATA pass-through of the secondary SATA controller lists them.
#include "AhciRamBackup.h"

#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/DevicePath.h>

// Finds the disks a RAM backup can go to and records them for the writers. EnumerateRamBackupPorts
// asks SMM for the handles that carry the ATA pass-through, keeps those whose device path matches
// the secondary controller, and walks their ports into the two slots of mRamBackupDisks.
// AhciInitRamBackupDisks runs it before reading the pool address. The write path then looks a disk
// up by slot index, not by AHCI port number.
RAM_BACKUP_DISKS mRamBackupDisks;

// Every write goes to the secondary controller, so only its instance counts.
STATIC BOOLEAN
IsSecondarySataController (IN EFI_HANDLE Handle)
{
  EFI_DEVICE_PATH_PROTOCOL *Node = NULL;
  if (EFI_ERROR (gSmst->SmmHandleProtocol (Handle, &gEfiDevicePathProtocolGuid, (VOID **)&Node)) || Node == NULL) {
    return FALSE;
  }
  for (; !IsDevicePathEnd (Node); Node = (EFI_DEVICE_PATH_PROTOCOL *)NextDevicePathNode (Node)) {
    // The first PCI node decides, and the bus is not compared. 0x1105 splits into device 0x11 and
    // function 5, so a path that starts with a bridge at another device number does not match.
    if (DevicePathType (Node) == HARDWARE_DEVICE_PATH && DevicePathSubType (Node) == HW_PCI_DP) {
      PCI_DEVICE_PATH *Pci = (PCI_DEVICE_PATH *)Node;
      return Pci->Device == ((RAM_BACKUP_SATA_CONTROLLER >> 8) & 0xFF)
             && Pci->Function == (RAM_BACKUP_SATA_CONTROLLER & 0xFF);
    }
  }
  return FALSE;
}

EFI_STATUS
EnumerateRamBackupPorts (VOID)
{
  UINTN       BufferSize = 0;
  EFI_HANDLE *Handles = NULL;
  // With a size of zero the call can only report the bytes needed, so EFI_BUFFER_TOO_SMALL is the
  // good answer here.
  EFI_STATUS  Status = gSmst->SmmLocateHandle (ByProtocol, &gEfiAtaPassThruProtocolGuid, NULL, &BufferSize, NULL);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    IpmiLibSendBbuOperationLog ("Smm LocateHandle gEfiAtaPassThruProtocolGuid failed [%r]\n", Status);
    return Status;
  }
  Status = gSmst->SmmAllocatePool (EfiRuntimeServicesData, BufferSize, (VOID **)&Handles);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  Status = gSmst->SmmLocateHandle (ByProtocol, &gEfiAtaPassThruProtocolGuid, NULL, &BufferSize, Handles);
  if (EFI_ERROR (Status)) {
    gSmst->SmmFreePool (Handles);
    DEBUG ((DEBUG_ERROR, "SmmLocateHandle again gEfiAtaPassThruProtocolGuid failed![%r]\n", Status));
    return Status;
  }
  UINTN NumberOfHandles = BufferSize / sizeof (EFI_HANDLE);
  // Cleared so that a repeated run starts empty. PortNum keeps its old values, so a slot is valid
  // only while its HddExist bit is set.
  mRamBackupDisks.HddExist = 0;
  mRamBackupDisks.HddCount = 0;
  for (UINTN HandleIdx = 0; HandleIdx < NumberOfHandles; HandleIdx++) {
    DEBUG ((DEBUG_INFO, "NumberOfHandles of gEfiAtaPassThruProtocolGuid [%d]\n", NumberOfHandles));
    EFI_ATA_PASS_THRU_PROTOCOL *AtaPassThru = NULL;
    Status = gSmst->SmmHandleProtocol (Handles[HandleIdx], &gEfiAtaPassThruProtocolGuid, (VOID **)&AtaPassThru);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "SmmHandleProtocol gEfiAtaPassThruProtocolGuid failed![%r]\n", Status));
      continue;
    }
    if (!IsSecondarySataController (Handles[HandleIdx])) {
      continue;
    }
    UINT8  PortIdx = 0;
    UINT16 Port = 0xFFFF;
    while (!EFI_ERROR (AtaPassThru->GetNextPort (AtaPassThru, &Port))) {
      UINT16 PortMultiplierPort = 0xFFFF;
      // Each call overwrites the value, so the loop leaves the last device reported, or 0xFFFF if
      // the first call fails.
      while (!EFI_ERROR (AtaPassThru->GetNextDevice (AtaPassThru, Port, &PortMultiplierPort))) {
      }
      // Index 0 belongs to AHCI port 0 alone.
      if (PortIdx == 0 && Port != 0) {
        PortIdx = 1;
      }
      mRamBackupDisks.PortNum[PortIdx] = Port;
      mRamBackupDisks.PortMultiplierPort[PortIdx] = PortMultiplierPort;
      // Ports 0 and 3 fill slots 0 and 1 and give 3. Port 3 alone fills slot 1 and gives 2, with a
      // count of 1. The count is derived from the bits, so a slot filled twice is counted once.
      mRamBackupDisks.HddExist |= (UINT8)(1u << PortIdx);
      mRamBackupDisks.HddCount = (UINT8)((mRamBackupDisks.HddExist & 1) + ((mRamBackupDisks.HddExist >> 1) & 1));
      DEBUG ((DEBUG_INFO, "Handle[%d] PortIdx:%d PortNum%d PortMultiplierPort:%d\n", HandleIdx, PortIdx, Port,
              PortMultiplierPort));
      if (PortIdx >= 1) {
        break;
      }
      PortIdx++;
    }
  }
  gSmst->SmmFreePool (Handles);
  if (mRamBackupDisks.HddCount == 0) {
    IpmiLibSendBbuOperationLog ("No valid HDD for RAM Backup\n");
    return EFI_NOT_FOUND;
  }
  return EFI_SUCCESS;
}
