// Configuration port, probing, the LPC decode of the COM port and the UART logical device.
#include "SioK7Pei.h"

#include <Library/IoLib.h>

// Reaches the Super I/O chip through an index and data port pair and prepares a serial port behind
// it. SioFindConfigPort walks the device table and tries the possible ports until chip id and
// revision fit. SetLpcComDecode routes the COM addresses to the LPC bus, SioInitUartLdn sets up
// the UART's logical device, and UartEnableFifo then works on the UART's own registers. The chip's
// registers can be reached only in configuration mode.
#define SIO_ENTER_KEY         0x55
#define SIO_EXIT_KEY          0xAA
#define SIO_REG_CHIP_ID       0x20
#define SIO_REG_CHIP_REVISION 0x21
#define SIO_REG_IRQ           0x70
#define SIO_UART_IRQ          0x03

#define PCI_CONFIG_ADDRESS_PORT          0xCF8
#define PCI_CONFIG_DATA_PORT             0xCFC
#define LPC_IO_DECODE_CONFIG_ADDRESS     0x8000F880u // bus 0, device 31, function 0, register 0x80
#define DMI_LPC_IO_DECODE_RANGES         0xFDEF2770u
#define DMI_LPC_IO_DECODE_ENABLES        0xFDEF2774u
#define LPC_IO_ENABLES                   0x3C03u
#define LPC_COM_RANGES_COMA_2F8          0x0001u
#define LPC_COM_RANGES_COMA_3F8_COMB_2F8 0x0010u

#define UART_FCR             2
#define UART_LCR             3
#define UART_LCR_DLAB        0x80
#define UART_FCR_FIFO_ENABLE 0x01

STATIC CONST UINT16 mSioConfigPorts[] = { 0x002E, 0x004E, 0x162E, 0x164E };

VOID EFIAPI
SioEnterConfigMode (IN UINT16 ConfigPort)
{
  IoWrite8 (ConfigPort, SIO_ENTER_KEY);
  IoWrite8 (ConfigPort, 0x00);
}

VOID EFIAPI
SioExitConfigMode (IN UINT16 ConfigPort)
{
  IoWrite8 (ConfigPort, SIO_EXIT_KEY);
  IoWrite8 (ConfigPort, 0x00);
}

VOID EFIAPI
SioWriteReg (IN UINT8 Register, IN UINT8 Value, IN CONST SIO_CONFIG_ACCESS *Access)
{
  // No boot script in PEI: a plain byte write through the index and data ports.
  IoWrite8 (Access->ConfigPort, Register);
  IoWrite8 ((UINTN)Access->ConfigPort + 1, Value);
}

// The index is written to the port and the value read from the next one: for 0x2E the data comes
// from 0x2F.
UINT8 EFIAPI
SioReadReg (IN UINT16 ConfigPort, IN UINT8 Register)
{
  IoWrite8 (ConfigPort, Register);
  return IoRead8 ((UINTN)ConfigPort + 1);
}

// A match leaves the port in configuration mode, so registers can be accessed right away.
STATIC BOOLEAN
TryConfigPort (IN CONST SIO_DEVICE_ENTRY *Row, IN UINT16 Port)
{
  SioEnterConfigMode (Port);
  if (SioReadReg (Port, SIO_REG_CHIP_ID) != Row->ChipId) {
    return FALSE;
  }
  // A revision of 0 in the row accepts any revision, and the register is then not read.
  return Row->ChipRevision == 0 || SioReadReg (Port, SIO_REG_CHIP_REVISION) == Row->ChipRevision;
}

BOOLEAN EFIAPI
SioProbeConfigPort (IN CONST SIO_DEVICE_ENTRY *Row, OUT UINT16 *ConfigPort)
{
  *ConfigPort = 0;
  // The row's own port is tried ahead of the common list; a base of 0 means the row names none.
  if (Row->Base != 0 && TryConfigPort (Row, Row->Base)) {
    *ConfigPort = Row->Base;
    return TRUE;
  }
  for (UINTN Index = 0; Index < ARRAY_SIZE (mSioConfigPorts); Index++) {
    if (TryConfigPort (Row, mSioConfigPorts[Index])) {
      *ConfigPort = mSioConfigPorts[Index];
      return TRUE;
    }
  }
  return FALSE;
}

UINT16 EFIAPI
SioFindConfigPort (IN OUT UINT8 *ChipInstance)
{
  // The table ends at a row where id and revision are both 0. Without that row the walk would run
  // past the end.
  for (CONST SIO_DEVICE_ENTRY *Row = mSioDeviceTable; Row->ChipId != 0 || Row->ChipRevision != 0; Row++) {
    if (Row->Kind != SIO_KIND_CONFIG) {
      continue;
    }
    UINT16 Port = 0;
    if (SioProbeConfigPort (Row, &Port)) {
      *ChipInstance = Row->ChipInstance;
      return Port;
    }
  }
  // Port 0 means that no chip was found; ChipInstance then keeps the caller's value.
  return 0;
}

VOID EFIAPI
SetLpcComDecode (IN UINT16 ComBase)
{
  // Any base other than COM_BASE_2F8 gets the second setting, so an unexpected value is treated
  // like 3F8.
  UINT32 Ranges = ComBase == COM_BASE_2F8 ? LPC_COM_RANGES_COMA_2F8 : LPC_COM_RANGES_COMA_3F8_COMB_2F8;
  IoWrite32 (PCI_CONFIG_ADDRESS_PORT, LPC_IO_DECODE_CONFIG_ADDRESS);
  // One 32-bit write covers two 16-bit registers, ranges in the low half and enables in the high
  // half: for 2F8 the value is 0x3C030001. The same two values are then written to the DMI
  // registers.
  IoWrite32 (PCI_CONFIG_DATA_PORT, (LPC_IO_ENABLES << 16) | Ranges);
  MmioWrite32 (DMI_LPC_IO_DECODE_RANGES, Ranges);
  MmioWrite32 (DMI_LPC_IO_DECODE_ENABLES, LPC_IO_ENABLES);
}

// Expects the port to be in configuration mode already.
VOID EFIAPI
SioInitUartLdn (IN UINT16 ConfigPort, IN UINT16 ComBase)
{
  SIO_CONFIG_ACCESS Access = { ConfigPort, FALSE };
  // The logical device must be selected first, because the register writes that follow apply to
  // the selected device.
  SioWriteReg (SIO_REG_LDN, SIO_UART1_LDN, &Access);
  // The base is split over two registers: 0x3F8 is written as 0x03 and 0xF8.
  SioWriteReg (SIO_REG_BASE_HIGH, (UINT8)(ComBase >> 8), &Access);
  SioWriteReg (SIO_REG_BASE_LOW, (UINT8)(ComBase & 0xFF), &Access);
  SioWriteReg (SIO_REG_IRQ, SIO_UART_IRQ, &Access);
  // Activated last, so the UART does not start decoding with an old base address or interrupt.
  SioWriteReg (SIO_REG_ACTIVATE, 0x01, &Access);
}

VOID EFIAPI
UartEnableFifo (IN UINT16 ComBase)
{
  UINT8 Lcr = IoRead8 ((UINTN)ComBase + UART_LCR);
  // Clears just the divisor latch bit and keeps the line format: 0x83 becomes 0x03.
  IoWrite8 ((UINTN)ComBase + UART_LCR, (UINT8)(Lcr & ~UART_LCR_DLAB));
  UINT8 Fcr = IoRead8 ((UINTN)ComBase + UART_FCR);
  IoWrite8 ((UINTN)ComBase + UART_FCR, (UINT8)(Fcr | UART_FCR_FIFO_ENABLE));
}

EFI_STATUS EFIAPI
SioBoardHook (VOID)
{
  return EFI_UNSUPPORTED;
}
