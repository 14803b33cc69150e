// MAC programming of the onboard I210: a controller still carrying the factory placeholder address
// gets a generated one in its receive-address registers and in NVM words 0 to 2.
#ifndef ZEL_EEPROM_MAC_UPDATE_H
#define ZEL_EEPROM_MAC_UPDATE_H

#include <Uefi.h>
#include <Protocol/DriverBinding.h>
#include <Protocol/PciIo.h>

#define I210_VENDOR_ID        0x8086
#define I210_DEVICE_ID        0x1533
// ConnectController tries bindings with a higher version first, so this driver is asked about the
// controller before drivers with ordinary version numbers.
#define EEPROM_DRIVER_VERSION 0xFFFFFFF0

#define I210_RAL0       0x05400
#define I210_RAH0       0x05404
#define I210_SWSM       0x05B50
#define I210_SW_FW_SYNC 0x05B5C
#define I210_EEC        0x12010
#define I210_EERD       0x12014
#define I210_SRWR       0x12018

#define I210_SWSM_SMBI      BIT0
#define I210_SWSM_SWESMBI   BIT1
#define I210_NVM_START      BIT0
#define I210_NVM_DONE       BIT1
#define I210_EEC_FLUPD      (1u << 23)
#define I210_EEC_FLUDONE    (1u << 26)
// AcquireSwFwSync and ReleaseSwFwSync must be given the same mask, or the claim on the NVM stays
// held.
#define I210_SW_FW_SYNC_NVM 0x1

// RAL0 holds the first four address bytes with the lowest byte first, so this value is an address
// starting 00:A0:C9:00. Start compares RAL0 alone, so the last two bytes, kept in RAH0, do not
// matter. A generated address starts with 02 and can never match again.
#define I210_PLACEHOLDER_RAL 0x00C9A000
// Counts 16-bit words, not bytes: three words hold the six address bytes. Buffers passed as Mac
// must be this long.
#define NVM_MAC_WORDS        3
#define NVM_CHECKSUM_WORD    0x3F
#define NVM_CHECKSUM_SUM     0xBABA

EFI_STATUS EFIAPI ZelEepromMacUpdateEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI EepromDriverSupported (IN EFI_DRIVER_BINDING_PROTOCOL *This,
                                         IN EFI_HANDLE                   Controller,
                                         IN EFI_DEVICE_PATH_PROTOCOL    *RemainingDevicePath);
EFI_STATUS EFIAPI EepromDriverStart (IN EFI_DRIVER_BINDING_PROTOCOL *This,
                                     IN EFI_HANDLE                   Controller,
                                     IN EFI_DEVICE_PATH_PROTOCOL    *RemainingDevicePath);
// Start opens PCI I/O with GET_PROTOCOL and installs nothing, so there is nothing to close or undo
// here.
EFI_STATUS EFIAPI EepromDriverStop (IN EFI_DRIVER_BINDING_PROTOCOL *This,
                                    IN EFI_HANDLE                   Controller,
                                    IN UINTN                        NumberOfChildren,
                                    IN EFI_HANDLE                  *ChildHandleBuffer);

// Register and NVM access (I210Nvm.cpp).
UINT32     NicReadReg32 (IN EFI_PCI_IO_PROTOCOL *PciIo, IN UINT32 Offset);
VOID       NicWriteReg32 (IN EFI_PCI_IO_PROTOCOL *PciIo, IN UINT32 Offset, IN UINT32 Value);
EFI_STATUS GetSwsmSemaphore (IN EFI_PCI_IO_PROTOCOL *PciIo);
VOID       ReleaseSwsmSemaphore (IN EFI_PCI_IO_PROTOCOL *PciIo);
EFI_STATUS AcquireSwFwSync (IN EFI_PCI_IO_PROTOCOL *PciIo, IN UINT16 Mask);
EFI_STATUS ReleaseSwFwSync (IN EFI_PCI_IO_PROTOCOL *PciIo, IN UINT16 Mask);
EFI_STATUS WaitEerdDone (IN EFI_PCI_IO_PROTOCOL *PciIo);
EFI_STATUS ReadNvmEerd (IN EFI_PCI_IO_PROTOCOL *PciIo, IN UINT16 Address, IN UINT16 Count, OUT UINT16 *Words);
EFI_STATUS WriteNvmSrwr (IN EFI_PCI_IO_PROTOCOL *PciIo, IN UINT16 Address, IN UINT16 Count, IN CONST UINT16 *Words);
// Must run after the address words are written and before UpdateNvmFlash, with the NVM claim still
// held.
EFI_STATUS UpdateNvmChecksum (IN EFI_PCI_IO_PROTOCOL *PciIo);
EFI_STATUS WaitFlashUpdateDone (IN EFI_PCI_IO_PROTOCOL *PciIo);
EFI_STATUS UpdateNvmFlash (IN EFI_PCI_IO_PROTOCOL *PciIo);

#endif
