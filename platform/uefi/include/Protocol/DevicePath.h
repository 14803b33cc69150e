// Device path nodes (UEFI standard, chapter 10) used on this platform.
#ifndef UEFI_HOST_PROTOCOL_DEVICE_PATH_H
#define UEFI_HOST_PROTOCOL_DEVICE_PATH_H

#include <Uefi.h>

// Gives the packed binary layout of device path nodes and the type and subtype values that tell
// them apart. A path is a run of nodes laid back to back, each opening with the common header,
// whose length leads to the next node, until an end node closes the path. Code walking a path
// matches both type and subtype in the header before it casts to one of these structs, since a
// subtype such as 0x01 recurs under several types.
#define HARDWARE_DEVICE_PATH 0x01
#define HW_PCI_DP 0x01
#define HW_VENDOR_DP 0x04
#define ACPI_DEVICE_PATH 0x02
#define ACPI_DP 0x01
#define MESSAGING_DEVICE_PATH 0x03
#define MSG_SATA_DP 0x12
#define MEDIA_DEVICE_PATH 0x04
#define MEDIA_HARDDRIVE_DP 0x01
#define MEDIA_FILEPATH_DP 0x04
#define END_DEVICE_PATH_TYPE 0x7F
#define END_ENTIRE_DEVICE_PATH_SUBTYPE 0xFF
#define END_INSTANCE_DEVICE_PATH_SUBTYPE 0x01

// EISA id of a PNP device: compressed "PNP" in the low word, the product id in the high word.
#define EISA_PNP_ID(Id) ((UINT32)(((Id) << 16) | 0x41D0))

#define MBR_TYPE_PCAT 0x01
#define MBR_TYPE_EFI_PARTITION_TABLE_HEADER 0x02
#define SIGNATURE_TYPE_MBR 0x01
#define SIGNATURE_TYPE_GUID 0x02

#pragma pack(push, 1)
typedef struct {
    EFI_DEVICE_PATH_PROTOCOL Header;
    // Compressed id in the form EISA_PNP_ID builds: 0x0A03 becomes 0x0A0341D0.
    UINT32 HID;
    UINT32 UID;
} ACPI_HID_DEVICE_PATH;

typedef struct {
    EFI_DEVICE_PATH_PROTOCOL Header;
    UINT8 Function;
    UINT8 Device;
} PCI_DEVICE_PATH;

typedef struct {
    EFI_DEVICE_PATH_PROTOCOL Header;
    UINT16 HBAPortNumber;
    UINT16 PortMultiplierPortNumber;
    UINT16 Lun;
} SATA_DEVICE_PATH;

typedef struct {
    EFI_DEVICE_PATH_PROTOCOL Header;
    UINT32 PartitionNumber;
    UINT64 PartitionStart;
    UINT64 PartitionSize;
    UINT8 Signature[16];
    UINT8 MBRType;
    UINT8 SignatureType;
} HARDDRIVE_DEVICE_PATH;

typedef struct {
    EFI_DEVICE_PATH_PROTOCOL Header;
    EFI_GUID Guid;
} VENDOR_DEVICE_PATH;

typedef struct {
    EFI_DEVICE_PATH_PROTOCOL Header;
    // First character of a null-terminated name that runs on past the struct, so the header's
    // length gives the node's real size, not sizeof.
    CHAR16 PathName[1];
} FILEPATH_DEVICE_PATH;
#pragma pack(pop)

static_assert(sizeof(VENDOR_DEVICE_PATH) == 20);
static_assert(sizeof(ACPI_HID_DEVICE_PATH) == 12);
static_assert(sizeof(PCI_DEVICE_PATH) == 6);
static_assert(sizeof(SATA_DEVICE_PATH) == 10);
// Packed: 4 + 4 + 8 + 8 + 16 + 1 + 1 = 42; natural alignment would pad the end to 48.
static_assert(sizeof(HARDDRIVE_DEVICE_PATH) == 42);

extern EFI_GUID gEfiDevicePathProtocolGuid;

#endif
