// Driver binding for the onboard I210: looks at the controller through PCI I/O only (it never owns
// it, so the network driver still binds) and replaces the factory placeholder address.
#include "ZelEepromMacUpdate.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/RngLib.h>
#include <Library/UefiBootServicesTableLib.h>

// Locally administered OUI of the generated addresses.
STATIC CONST UINT8 mMacOui[3] = { 0x02, 0x5A, 0x3C };

STATIC EFI_DRIVER_BINDING_PROTOCOL mEepromDriverBinding = {
  EepromDriverSupported, EepromDriverStart, EepromDriverStop, EEPROM_DRIVER_VERSION, NULL, NULL,
};

STATIC EFI_STATUS
OpenPciIo (IN EFI_DRIVER_BINDING_PROTOCOL *This, IN EFI_HANDLE Controller, OUT EFI_PCI_IO_PROTOCOL **PciIo)
{
  return gBS->OpenProtocol (Controller, &gEfiPciIoProtocolGuid, (VOID **)PciIo, This->DriverBindingHandle, Controller,
                            EFI_OPEN_PROTOCOL_GET_PROTOCOL);
}

EFI_STATUS EFIAPI
EepromDriverSupported (IN EFI_DRIVER_BINDING_PROTOCOL *This,
                       IN EFI_HANDLE                   Controller,
                       IN EFI_DEVICE_PATH_PROTOCOL    *RemainingDevicePath)
{
  (VOID) RemainingDevicePath;
  EFI_PCI_IO_PROTOCOL *PciIo = NULL;
  EFI_STATUS           Status = OpenPciIo (This, Controller, &PciIo);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  UINT16 VendorId = 0;
  UINT16 DeviceId = 0;
  Status = PciIo->Pci.Read (PciIo, EfiPciIoWidthUint16, 0, 1, &VendorId);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  Status = PciIo->Pci.Read (PciIo, EfiPciIoWidthUint16, 2, 1, &DeviceId);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  return VendorId == I210_VENDOR_ID && DeviceId == I210_DEVICE_ID ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

STATIC VOID
EnablePciCfgMemAccess (IN EFI_PCI_IO_PROTOCOL *PciIo)
{
  UINT64     Supports = 0;
  EFI_STATUS Status = PciIo->Attributes (PciIo, EfiPciIoAttributeOperationSupported, 0, &Supports);
  DEBUG ((DEBUG_INFO, "[%a][%dL] Supports = 0x%llX, Status = %r \n", __FUNCTION__, __LINE__, Supports, Status));
  if (!EFI_ERROR (Status)) {
    PciIo->Attributes (PciIo, EfiPciIoAttributeOperationEnable, Supports & EFI_PCI_DEVICE_ENABLE, NULL);
  }
}

STATIC VOID
GetNicMacFromPci (IN EFI_PCI_IO_PROTOCOL *PciIo, OUT UINT32 *Ral, OUT UINT32 *Rah)
{
  *Ral = NicReadReg32 (PciIo, I210_RAL0);
  *Rah = NicReadReg32 (PciIo, I210_RAH0);
  DEBUG ((DEBUG_INFO, "GetNicMacFromPci RalVal = 0x%x, RahVal = 0x%x \n", *Ral, *Rah));
}

// The three address words of a generated address, low byte first. Fails when the random-number
// instruction gives nothing: an address made of undefined bytes must not reach the NVM.
STATIC EFI_STATUS
BuildRandomMac (OUT UINT16 *Mac)
{
  UINT16 First = 0;
  UINT16 Second = 0;
  if (!GetRandomNumber16 (&First) || !GetRandomNumber16 (&Second)) {
    DEBUG ((DEBUG_ERROR, "BuildRandomMac GetRandomNumber16 failed, the address is kept\n"));
    return EFI_NOT_READY;
  }
  UINT8 Bytes[6] = { mMacOui[0], mMacOui[1], mMacOui[2], (UINT8)(First >> 8), (UINT8)Second, (UINT8)(Second >> 8) };
  for (UINTN Index = 0; Index < NVM_MAC_WORDS; Index++) {
    Mac[Index] = (UINT16)(Bytes[2 * Index] | (Bytes[2 * Index + 1] << 8));
  }
  return EFI_SUCCESS;
}

STATIC VOID
SetNicMacToRal (IN EFI_PCI_IO_PROTOCOL *PciIo, IN CONST UINT16 *Mac)
{
  NicWriteReg32 (PciIo, I210_RAL0, (UINT32)Mac[0] | ((UINT32)Mac[1] << 16));
  NicWriteReg32 (PciIo, I210_RAH0, (NicReadReg32 (PciIo, I210_RAH0) & 0xFFFF0000) | Mac[2]);
}

// The new words and the checksum go to the shadow while the NVM is ours; the flash update commits
// them only when both were written, so a failure leaves the flash as it was (never half an address
// or an address under a stale checksum).
STATIC VOID
WriteMacToNvm (IN EFI_PCI_IO_PROTOCOL *PciIo, IN CONST UINT16 *Mac)
{
  EFI_STATUS Status = AcquireSwFwSync (PciIo, I210_SW_FW_SYNC_NVM);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "AcquireSwFwSync Status = %r \n", Status));
    return;
  }
  Status = WriteNvmSrwr (PciIo, 0, NVM_MAC_WORDS, Mac);
  if (!EFI_ERROR (Status)) {
    Status = UpdateNvmChecksum (PciIo);
  }
  if (!EFI_ERROR (Status)) {
    UpdateNvmFlash (PciIo);
  }
  ReleaseSwFwSync (PciIo, I210_SW_FW_SYNC_NVM);
}

STATIC VOID
GenerateRandomMacAddr (IN EFI_PCI_IO_PROTOCOL *PciIo)
{
  UINT16 Mac[NVM_MAC_WORDS];
  ZeroMem (Mac, sizeof (Mac));
  if (EFI_ERROR (BuildRandomMac (Mac))) {
    return;
  }
  DEBUG ((DEBUG_INFO, "GenerateRandomMacAddr Mac[0]:0x%x Mac[1]:0x%x Mac[2]:0x%x\n", Mac[0], Mac[1], Mac[2]));
  SetNicMacToRal (PciIo, Mac);
  WriteMacToNvm (PciIo, Mac);
}

EFI_STATUS EFIAPI
EepromDriverStart (IN EFI_DRIVER_BINDING_PROTOCOL *This,
                   IN EFI_HANDLE                   Controller,
                   IN EFI_DEVICE_PATH_PROTOCOL    *RemainingDevicePath)
{
  (VOID) RemainingDevicePath;
  EFI_PCI_IO_PROTOCOL *PciIo = NULL;
  EFI_STATUS           Status = OpenPciIo (This, Controller, &PciIo);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  EnablePciCfgMemAccess (PciIo);
  UINT32 Eec = NicReadReg32 (PciIo, I210_EEC);
  if (Eec == 0xFFFFFFFF) {
    DEBUG (
      (DEBUG_ERROR, "[%a][%dL] Read EEPROM/Flash Control Register Error, EEC = 0x%x\n", __FUNCTION__, __LINE__, Eec));
    return EFI_UNSUPPORTED;
  }
  UINT32 Ral = 0;
  UINT32 Rah = 0;
  GetNicMacFromPci (PciIo, &Ral, &Rah);
  if (Ral == I210_PLACEHOLDER_RAL) {
    GenerateRandomMacAddr (PciIo);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
EepromDriverStop (IN EFI_DRIVER_BINDING_PROTOCOL *This,
                  IN EFI_HANDLE                   Controller,
                  IN UINTN                        NumberOfChildren,
                  IN EFI_HANDLE                  *ChildHandleBuffer)
{
  (VOID) This;
  (VOID) Controller;
  (VOID) NumberOfChildren;
  (VOID) ChildHandleBuffer;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
ZelEepromMacUpdateEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) SystemTable;
  mEepromDriverBinding.ImageHandle = ImageHandle;
  mEepromDriverBinding.DriverBindingHandle = ImageHandle;
  return gBS->InstallMultipleProtocolInterfaces (&mEepromDriverBinding.DriverBindingHandle,
                                                 &gEfiDriverBindingProtocolGuid, &mEepromDriverBinding, NULL);
}
