// The board's super-I/O device table and the GUIDs the module uses.
#include "SioK7Pei.h"

// Describes the board's devices as constant rows that users pick by Kind and walk until ChipId and
// ChipRevision are both 0, so a new row needs a nonzero ChipId or ChipRevision and must stand
// before the empty one. The configuration row differs from the others: its ChipId, 0x57, is
// compared with chip register 0x20, and its Base, 0x2E, is the port to use. The watchdog row has
// Enable 0 and Base 0, so WdtProgramRow writes a zero base, switches the watchdog off and consults
// neither the setup variable nor the "$SIO" records.
CONST SIO_DEVICE_ENTRY mSioDeviceTable[] = {
  {
    .ChipId = 0x03,
    .ChipRevision = 0x00,
    .ChipInstance = 0,
    .Kind = SIO_KIND_UART,
    .DeviceInstance = 0,
    .Enable = 0,
    .Base = COM_BASE_2F8,
    .Reserved8 = 0,
    .Ldn = SIO_UART0_LDN,
    .Irq = 4,
    .Reserved11 = 0,
  },
  {
    .ChipId = 0x03,
    .ChipRevision = 0x00,
    .ChipInstance = 0,
    .Kind = SIO_KIND_UART,
    .DeviceInstance = 1,
    .Enable = 1,
    .Base = COM_BASE_3F8,
    .Reserved8 = 0,
    .Ldn = SIO_UART1_LDN,
    .Irq = 3,
    .Reserved11 = 0,
  },
  {
    .ChipId = 0x03,
    .ChipRevision = 0x00,
    .ChipInstance = 0,
    .Kind = SIO_KIND_WATCHDOG,
    .DeviceInstance = 0,
    .Enable = 0,
    .Base = 0x0000,
    .Reserved8 = 0,
    .Ldn = SIO_WDT_LDN,
    .Irq = 0,
    .Reserved11 = 0,
  },
  {
    .ChipId = 0x57,
    .ChipRevision = 0x00,
    .ChipInstance = 0,
    .Kind = SIO_KIND_CONFIG,
    .DeviceInstance = 0,
    .Enable = 1,
    .Base = 0x002E,
    .Reserved8 = 0,
    .Ldn = 0,
    .Irq = 0,
    .Reserved11 = 0,
  },
  {}, // ends the table: ChipId and ChipRevision 0
};

// {96ACCF0A-3DC8-4703-8245-3AE343DF8FE3}
EFI_GUID gSioK7SetupVariableGuid = { 0x96ACCF0A, 0x3DC8, 0x4703, { 0x82, 0x45, 0x3A, 0xE3, 0x43, 0xDF, 0x8F, 0xE3 } };
// {6F3BDEE2-6FCF-492E-80AC-7C786D9FC397}
EFI_GUID gSioK7PeiSignalPpiGuid = { 0x6F3BDEE2, 0x6FCF, 0x492E, { 0x80, 0xAC, 0x7C, 0x78, 0x6D, 0x9F, 0xC3, 0x97 } };
// {E3F0F623-0AB3-41D3-8FBE-2A3220AE89B5}
EFI_GUID gSioTokenSpaceGuid = { 0xE3F0F623, 0x0AB3, 0x41D3, { 0x8F, 0xBE, 0x2A, 0x32, 0x20, 0xAE, 0x89, 0xB5 } };
// {56EE1230-93B6-444D-A6D4-B91BCA045A91}
EFI_GUID gOemDefaultSettingsHobGuid = { 0x56EE1230,
                                        0x93B6,
                                        0x444D,
                                        { 0xA6, 0xD4, 0xB9, 0x1B, 0xCA, 0x04, 0x5A, 0x91 } };
