// Super-I/O PEIM: debug COM port, LPC decode, UART and KCS logical devices, watchdog set-up.
#ifndef SIO_K7_PEI_H
#define SIO_K7_PEI_H

#include <PiPei.h>

#pragma pack(push, 1)
// One row of the compiled-in device table; a row with bytes 0 and 1 both 0 ends it.
typedef struct {
  UINT8  ChipId;       // configuration row: register 0x20 value
  UINT8  ChipRevision; // configuration row: register 0x21 value, 0 = not compared
  UINT8  ChipInstance;
  UINT8  Kind;
  UINT8  DeviceInstance;
  UINT8  Enable;
  UINT16 Base; // configuration row: the configuration port
  UINT8  Reserved8;
  UINT8  Ldn;
  UINT8  Irq;
  UINT8  Reserved11;
} SIO_DEVICE_ENTRY;
#pragma pack(pop)
static_assert (sizeof (SIO_DEVICE_ENTRY) == 12, "SIO_DEVICE_ENTRY is 12 bytes");
static_assert (OFFSET_OF (SIO_DEVICE_ENTRY, Kind) == 3, "kind at 3");
static_assert (OFFSET_OF (SIO_DEVICE_ENTRY, Enable) == 5, "enable at 5");
static_assert (OFFSET_OF (SIO_DEVICE_ENTRY, Base) == 6, "base at 6");
static_assert (OFFSET_OF (SIO_DEVICE_ENTRY, Ldn) == 9, "logical device at 9");
static_assert (OFFSET_OF (SIO_DEVICE_ENTRY, Irq) == 10, "IRQ at 10");

#define SIO_KIND_UART     0x01
#define SIO_KIND_WATCHDOG 0x12
#define SIO_KIND_CONFIG   0x7F

// Logical-device registers of the configuration port, and the debug COM port's two bases.
#define SIO_REG_LDN       0x07
#define SIO_REG_ACTIVATE  0x30
#define SIO_REG_BASE_HIGH 0x60
#define SIO_REG_BASE_LOW  0x61
#define COM_BASE_3F8      0x03F8
#define COM_BASE_2F8      0x02F8

// Logical devices: the two UARTs (the second is the debug COM port) and the watchdog.
#define SIO_UART0_LDN 0x04
#define SIO_UART1_LDN 0x05
#define SIO_WDT_LDN   0x03

#define SIO_SETUP_MAX_ENTRIES 4
#pragma pack(push, 1)
// The SioK7Setup00 variable as this module reads it (71 bytes).
typedef struct {
  SIO_DEVICE_ENTRY Entry[SIO_SETUP_MAX_ENTRIES];
  UINT8            EntryCount;
  UINT8            Reserved49[17];
  UINT16           WdtTimeout;
  UINT8            Reserved68[2];
  UINT8            Valid;
} SIO_K7_SETUP;
#pragma pack(pop)
static_assert (OFFSET_OF (SIO_K7_SETUP, EntryCount) == 48, "entry count at 48");
static_assert (OFFSET_OF (SIO_K7_SETUP, WdtTimeout) == 66, "watchdog timeout at 66");
static_assert (OFFSET_OF (SIO_K7_SETUP, Valid) == 70, "valid byte at 70");
static_assert (sizeof (SIO_K7_SETUP) == 71, "SioK7Setup00 is read as 71 bytes");

// Configuration-port access as the register writer takes it; BootScript 0 is a plain write.
typedef struct {
  UINT16  ConfigPort;
  BOOLEAN BootScript;
} SIO_CONFIG_ACCESS;

// "$SIO" records: kind byte, whole-record length byte, then the kind's bytes.
#define SIO_PCD_RECORD_DEVICE      0x00
#define SIO_PCD_RECORD_WDT_TIMEOUT 0x10
#define SIO_PCD_END_MARK           SIGNATURE_32 ('$', 'S', 'I', 'O')

extern CONST SIO_DEVICE_ENTRY mSioDeviceTable[];
extern EFI_GUID               gSioK7SetupVariableGuid;
extern EFI_GUID               gSioK7PeiSignalPpiGuid;
extern EFI_GUID               gSioTokenSpaceGuid;
extern EFI_GUID               gOemDefaultSettingsHobGuid;

// Boot mode.
EFI_STATUS EFIAPI GetOemBootMode (OUT EFI_BOOT_MODE *BootMode);
UINT8 EFIAPI      GetBmcRecoveryBootMode (VOID);

// Configuration port and logical devices.
VOID EFIAPI       SioEnterConfigMode (IN UINT16 ConfigPort);
VOID EFIAPI       SioExitConfigMode (IN UINT16 ConfigPort);
VOID EFIAPI       SioWriteReg (IN UINT8 Register, IN UINT8 Value, IN CONST SIO_CONFIG_ACCESS *Access);
UINT8 EFIAPI      SioReadReg (IN UINT16 ConfigPort, IN UINT8 Register);
BOOLEAN EFIAPI    SioProbeConfigPort (IN CONST SIO_DEVICE_ENTRY *Row, OUT UINT16 *ConfigPort);
UINT16 EFIAPI     SioFindConfigPort (IN OUT UINT8 *ChipInstance);
VOID EFIAPI       SetLpcComDecode (IN UINT16 ComBase);
VOID EFIAPI       SioInitUartLdn (IN UINT16 ConfigPort, IN UINT16 ComBase);
VOID EFIAPI       UartEnableFifo (IN UINT16 ComBase);
EFI_STATUS EFIAPI SioBoardHook (VOID);

// Watchdog.
VOID EFIAPI WdtSetEnable (IN UINT16 ConfigPort, IN UINT8 Ldn, IN BOOLEAN Enable);
VOID EFIAPI WdtSetTimeout (IN UINT16 WdtBase, IN UINT16 Timeout);
// Finds the device header of (Kind, Instance) in the "$SIO" records from Cursor on, never reading at
// or past End; NULL when there is none.
CONST UINT8 *EFIAPI FindSioPcdTableEntry (IN CONST UINT8 *Cursor,
                                          IN CONST UINT8 *End,
                                          IN UINT8        Kind,
                                          IN UINT8        Instance);
// Programs the watchdog of one table row from the record (when SetupValid) or the "$SIO" table;
// FALSE when neither has a setting for it.
BOOLEAN EFIAPI    WdtProgramRow (IN UINT16                  ConfigPort,
                                 IN CONST SIO_DEVICE_ENTRY *Row,
                                 IN BOOLEAN                 SetupValid,
                                 IN CONST SIO_K7_SETUP     *Setup);
EFI_STATUS EFIAPI WdtPeiNotify (IN EFI_PEI_SERVICES         **PeiServices,
                                IN EFI_PEI_NOTIFY_DESCRIPTOR *NotifyDescriptor,
                                IN VOID                      *Ppi);

EFI_STATUS EFIAPI SioK7PeiEntry (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices);

#endif
