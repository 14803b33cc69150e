// Firmware volume and firmware file layouts (PI 1.7 volume 3, chapters 3 and 2).
#ifndef UEFI_HOST_PI_FIRMWARE_VOLUME_H
#define UEFI_HOST_PI_FIRMWARE_VOLUME_H

#include <Uefi/UefiBaseType.h>

#include <stddef.h>

// Describes the bytes of a firmware volume as they lie in flash: a volume header with its block
// map, then files, whose contents may be split into sections. The structures are packed and their
// offsets asserted, because code overlays them on raw images.
typedef UINT8 EFI_FV_FILETYPE;
typedef UINT8 EFI_SECTION_TYPE;
typedef UINT32 EFI_FV_FILE_ATTRIBUTES;
typedef UINT64 EFI_FV_ATTRIBUTES;

#define EFI_FVH_SIGNATURE 0x4856465FU  // "_FVH"
#define EFI_FVH_REVISION 0x02
#define EFI_FVB2_ERASE_POLARITY 0x00000800U

#define EFI_FV_FILETYPE_RAW 0x01
#define EFI_FV_FILETYPE_FREEFORM 0x02
#define EFI_FV_FILETYPE_FFS_PAD 0xF0

#define EFI_SECTION_RAW 0x19

// State bits are set one after another as a file is written, so the highest one set tells how far
// it got. With erase polarity 1 they are stored inverted: 0x01, 0x02 and 0x04 set reads as 0xF8.
#define EFI_FILE_HEADER_CONSTRUCTION 0x01
#define EFI_FILE_HEADER_VALID 0x02
#define EFI_FILE_DATA_VALID 0x04
#define EFI_FILE_MARKED_FOR_UPDATE 0x08
#define EFI_FILE_DELETED 0x10
#define EFI_FILE_HEADER_INVALID 0x20

#define FFS_ATTRIB_CHECKSUM 0x40
// Stands in FileChecksum when the file's FFS_ATTRIB_CHECKSUM bit is clear.
#define FFS_FIXED_CHECKSUM 0xAA

#pragma pack(push, 1)
typedef struct {
    UINT32 NumBlocks;
    UINT32 Length;
} EFI_FV_BLOCK_MAP_ENTRY;

typedef struct {
    UINT8 ZeroVector[16];
    EFI_GUID FileSystemGuid;
    UINT64 FvLength;
    UINT32 Signature;
    UINT32 Attributes;
    UINT16 HeaderLength;
    UINT16 Checksum;
    UINT16 ExtHeaderOffset;
    UINT8 Reserved[1];
    UINT8 Revision;
    // First entry of a list ended by an all-zero entry. One real entry plus the terminator makes
    // HeaderLength 56 + 2 * 8 = 72, more than the structure's sizeof of 64.
    EFI_FV_BLOCK_MAP_ENTRY BlockMap[1];
} EFI_FIRMWARE_VOLUME_HEADER;

typedef struct {
    EFI_GUID Name;
    UINT8 HeaderChecksum;
    UINT8 FileChecksum;
    EFI_FV_FILETYPE Type;
    UINT8 Attributes;
    // 24-bit little-endian length, this header included: bytes 20 01 00 mean 0x120 = 288, so 264
    // bytes follow the 24-byte header.
    UINT8 Size[3];
    UINT8 State;
} EFI_FFS_FILE_HEADER;

typedef struct {
    UINT8 Size[3];
    EFI_SECTION_TYPE Type;
} EFI_COMMON_SECTION_HEADER;
#pragma pack(pop)

static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, FileSystemGuid) == 16, "FV header layout");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, FvLength) == 32, "FV header layout");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, Signature) == 40, "FV header layout");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, HeaderLength) == 48, "FV header layout");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, Checksum) == 50, "FV header layout");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, Revision) == 55, "FV header layout");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, BlockMap) == 56, "FV header layout");
static_assert(sizeof(EFI_FIRMWARE_VOLUME_HEADER) == 64, "FV header layout");
static_assert(offsetof(EFI_FFS_FILE_HEADER, Type) == 18, "FFS header layout");
static_assert(offsetof(EFI_FFS_FILE_HEADER, Size) == 20, "FFS header layout");
static_assert(sizeof(EFI_FFS_FILE_HEADER) == 24, "FFS header layout");
static_assert(sizeof(EFI_COMMON_SECTION_HEADER) == 4, "section header layout");

// {8C8CE578-8A3D-4F1C-9935-896185C32DD3}
extern EFI_GUID gEfiFirmwareFileSystem2Guid;

#endif
