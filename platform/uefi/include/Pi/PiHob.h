// Hand-off blocks (PI standard, volume 3).
#ifndef UEFI_HOST_PI_HOB_H
#define UEFI_HOST_PI_HOB_H

#include <Pi/PiBootMode.h>
#include <Uefi/UefiServices.h>

// Describes records laid end to end in memory, each opened by an 8-byte header that holds its type
// and total length. A reader holds the address of one record, tests END_OF_HOB_LIST, picks the
// struct that fits the type, and moves on with GET_NEXT_HOB, which adds the record's own length to
// its address. The asserts stop the build if a field type or padding shifts these layouts.
#define EFI_HOB_TYPE_HANDOFF 0x0001
#define EFI_HOB_TYPE_MEMORY_ALLOCATION 0x0002
#define EFI_HOB_TYPE_RESOURCE_DESCRIPTOR 0x0003
#define EFI_HOB_TYPE_GUID_EXTENSION 0x0004
#define EFI_HOB_TYPE_FV 0x0005
#define EFI_HOB_TYPE_CPU 0x0006
#define EFI_HOB_TYPE_MEMORY_POOL 0x0007
#define EFI_HOB_TYPE_FV2 0x0009
#define EFI_HOB_TYPE_UNUSED 0xFFFE
#define EFI_HOB_TYPE_END_OF_HOB_LIST 0xFFFF

typedef struct {
    UINT16 HobType;
    UINT16 HobLength;
    UINT32 Reserved;
} EFI_HOB_GENERIC_HEADER;
static_assert(sizeof(EFI_HOB_GENERIC_HEADER) == 8, "HOB header is 8 bytes");

#define EFI_HOB_HANDOFF_TABLE_VERSION 0x0009

typedef struct {
    EFI_HOB_GENERIC_HEADER Header;
    UINT32 Version;
    EFI_BOOT_MODE BootMode;
    EFI_PHYSICAL_ADDRESS EfiMemoryTop;
    EFI_PHYSICAL_ADDRESS EfiMemoryBottom;
    EFI_PHYSICAL_ADDRESS EfiFreeMemoryTop;
    EFI_PHYSICAL_ADDRESS EfiFreeMemoryBottom;
    EFI_PHYSICAL_ADDRESS EfiEndOfHobList;
} EFI_HOB_HANDOFF_INFO_TABLE;
static_assert(offsetof(EFI_HOB_HANDOFF_INFO_TABLE, Version) == 8, "PHIT layout");
static_assert(offsetof(EFI_HOB_HANDOFF_INFO_TABLE, EfiMemoryTop) == 16, "PHIT layout");
static_assert(offsetof(EFI_HOB_HANDOFF_INFO_TABLE, EfiEndOfHobList) == 48, "PHIT layout");
static_assert(sizeof(EFI_HOB_HANDOFF_INFO_TABLE) == 56, "PHIT is 56 bytes");

typedef struct {
    EFI_HOB_GENERIC_HEADER Header;
    EFI_GUID Name;
} EFI_HOB_GUID_TYPE;
static_assert(offsetof(EFI_HOB_GUID_TYPE, Name) == 8, "GUID HOB layout");
static_assert(sizeof(EFI_HOB_GUID_TYPE) == 24, "GUID HOB header is 24 bytes");

typedef union {
    EFI_HOB_GENERIC_HEADER *Header;
    EFI_HOB_HANDOFF_INFO_TABLE *HandoffInformationTable;
    EFI_HOB_GUID_TYPE *Guid;
    UINT8 *Raw;
} EFI_PEI_HOB_POINTERS;

// These macros reread the argument's own storage as a pointer, so it must be an lvalue: a pointer
// variable or an EFI_PEI_HOB_POINTERS works, while an expression such as p + 1 does not compile.
#define GET_HOB_TYPE(HobStart) ((*(EFI_HOB_GENERIC_HEADER **)&(HobStart))->HobType)
#define GET_HOB_LENGTH(HobStart) ((*(EFI_HOB_GENERIC_HEADER **)&(HobStart))->HobLength)
#define GET_NEXT_HOB(HobStart) (VOID *)(*(UINT8 **)&(HobStart) + GET_HOB_LENGTH(HobStart))
#define END_OF_HOB_LIST(HobStart) (GET_HOB_TYPE(HobStart) == (UINT16)EFI_HOB_TYPE_END_OF_HOB_LIST)
#define GET_GUID_HOB_DATA(HobStart) (VOID *)(*(UINT8 **)&(HobStart) + sizeof(EFI_HOB_GUID_TYPE))
// HobLength includes the 24 bytes of header and GUID, so a length of 40 gives 16 data bytes. A
// length under 24 wraps: 20 gives 65532.
#define GET_GUID_HOB_DATA_SIZE(HobStart) (UINT16)(GET_HOB_LENGTH(HobStart) - sizeof(EFI_HOB_GUID_TYPE))

#endif
