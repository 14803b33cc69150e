// What the AArch64 server's firmware and board hand SocAcpiFixup: the board configuration
// variables, the memory-map HOB, the PCDs it reads and the table storage file. The machine that
// produces them includes this header too.
#ifndef SOC_ACPI_FIXUP_PLATFORM_H
#define SOC_ACPI_FIXUP_PLATFORM_H

#include <Uefi/UefiBaseType.h>

#define OEM_CONFIG_VARIABLE_GUID                     \
  {                                                  \
    0x42927B59, 0x58FC, 0x41BE,                      \
    {                                                \
      0x8F, 0x59, 0xD1, 0x7C, 0x02, 0x1A, 0x70, 0x13 \
    }                                                \
  }
#define OEM_CONFIG1_VARIABLE_GUID                    \
  {                                                  \
    0x65363759, 0x86F3, 0x48D2,                      \
    {                                                \
      0xA3, 0xB0, 0x8A, 0x70, 0x29, 0x23, 0x13, 0xB0 \
    }                                                \
  }
#define ZORV_EFI_MEMORY_MAP_GUID                     \
  {                                                  \
    0xF8870015, 0x6994, 0x4B98,                      \
    {                                                \
      0x95, 0xA2, 0xBD, 0x56, 0xDA, 0x91, 0xC0, 0x7F \
    }                                                \
  }
#define GNVS_PROTOCOL_GUID                           \
  {                                                  \
    0x5A725B2B, 0x831E, 0x43F8,                      \
    {                                                \
      0x9A, 0x47, 0xA5, 0x55, 0xF2, 0x99, 0x59, 0x03 \
    }                                                \
  }
#define ACPI_TABLE_STORAGE_GUID                      \
  {                                                  \
    0x7E374E25, 0x8E01, 0x4FEE,                      \
    {                                                \
      0x87, 0xF2, 0x39, 0x0C, 0x23, 0xC6, 0x06, 0xCD \
    }                                                \
  }
// The platform's dynamic PCD token space (gArmPlatformTokenSpaceGuid).
#define ARM_PLATFORM_TOKEN_SPACE_GUID                \
  {                                                  \
    0x1C6A7C6E, 0x3D52, 0x4B7E,                      \
    {                                                \
      0x9A, 0x0E, 0x5F, 0x51, 0x8C, 0x2B, 0x64, 0x11 \
    }                                                \
  }

#define OEM_CONFIG_VARIABLE_NAME  u"OemConfig"
#define OEM_CONFIG1_VARIABLE_NAME u"OemConfig1"
#define OEM_CONFIG_SIZE           1023
#define OEM_CONFIG1_SIZE          1024

// OemConfig bytes.
#define OEM_CONFIG_NUMA          13
#define OEM_CONFIG_ENABLE_SMMU   158
#define OEM_CONFIG_SPCR          181
#define OEM_CONFIG_CORE_LABELING 939
#define OEM_CONFIG_CORES_OFF     943
#define OEM_CONFIG_SOCKET_NUMA   960
// The values the board ships OemConfig with (other bytes 0); the driver falls back on them when the
// variable cannot be read.
typedef struct {
  UINT16 Offset;
  UINT8  Value;
} OEM_CONFIG_DEFAULT;

STATIC CONST OEM_CONFIG_DEFAULT mOemConfigDefaults[] = {
  { .Offset = OEM_CONFIG_NUMA, .Value = 1 },          // NUMA on
  { .Offset = OEM_CONFIG_ENABLE_SMMU, .Value = 0 },   // SMMU off
  { .Offset = OEM_CONFIG_SPCR, .Value = 1 },          // SPCR installed
  { .Offset = OEM_CONFIG_CORE_LABELING, .Value = 0 }, // cores labelled packed
  { .Offset = OEM_CONFIG_CORES_OFF, .Value = 0 },     // no core switched off
  { .Offset = OEM_CONFIG_SOCKET_NUMA, .Value = 0 },   // socket NUMA off
};

// OemConfig1 byte.
#define OEM_CONFIG1_SMMU_WORKAROUND_BYPASS 93

// Boolean dynamic PCDs of the platform's token space, read with PcdGetBool (Name): the SMMU
// workaround, and three that each set the TPM presence the DSDT sees (25 to 2, 27 to 0, 24 to 3).
extern EFI_GUID gArmPlatformTokenSpaceGuid;

#define _PCD_TOKEN_PcdSmmuWorkaround 12
#define _PCD_GUID_PcdSmmuWorkaround  gArmPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdTpmPresence24  24
#define _PCD_GUID_PcdTpmPresence24   gArmPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdTpmPresence25  25
#define _PCD_GUID_PcdTpmPresence25   gArmPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdTpmPresence27  27
#define _PCD_GUID_PcdTpmPresence27   gArmPlatformTokenSpaceGuid

// Memory-map HOB (offsets from the start of the HOB, its header included): per socket a block of
// 8 entries {NodeId u8 at 0, Base u64 at 8, Size u64 at 16} of 32 bytes at 0xD30 + 256 * socket;
// ScclInterleaveEn of a socket is the u32 at 0xD48 + 256 * socket.
#define MEMORY_MAP_SOCKET_BLOCK     0xD30
#define MEMORY_MAP_SOCKET_STRIDE    256
#define MEMORY_MAP_ENTRY_SIZE       32
#define MEMORY_MAP_ENTRIES          8
#define MEMORY_MAP_ENTRY_NODE       0
#define MEMORY_MAP_ENTRY_BASE       8
#define MEMORY_MAP_ENTRY_SIZE_FIELD 16
#define MEMORY_MAP_INTERLEAVE       0xD48

#endif
